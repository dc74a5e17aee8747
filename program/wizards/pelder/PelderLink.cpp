#include "PelderLink.h"

#include "model/RuntimeError.h"

namespace tdl {

PelderLink::~PelderLink() { Release(); }

void PelderLink::Bind(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device) {
    Release();
    controller_ = std::move(controller);
    device_ = std::move(device);
    events_ = dynamic_cast<IDeviceEventSource*>(device_.get());
    if (events_) events_->Subscribe(this);
}

void PelderLink::Release() {
    if (events_) events_->Unsubscribe(this);
    events_ = nullptr;
    device_.reset();
    controller_.reset();
}

IConfigController& PelderLink::Controller() const {
    if (!controller_) throw RuntimeError(kErrObjectNotSet);
    return *controller_;
}

IDevice& PelderLink::Device() const {
    if (!device_) throw RuntimeError(kErrObjectNotSet);
    return *device_;
}

std::shared_ptr<RegisterObject> PelderLink::Register(const std::string& name) const {
    auto reg = Controller().GetI2CRegisterByName(name);
    if (!reg) throw RuntimeError(kErrObjectNotSet);
    return reg;
}

int32_t PelderLink::Read(RegisterObject& reg) {
    int16_t connector = -1;
    reg.ReadValue(Device(), connector);
    return reg.value();
}

void PelderLink::Write(RegisterObject& reg) {
    int16_t connector = -1;
    reg.WriteValue(Device(), connector);
}

void PelderLink::Write(RegisterObject& reg, int32_t value) {
    reg.value(value);
    Write(reg);
}

void PelderLink::ReadFailure(int32_t, int32_t) { ++failureCount; }

void PelderLink::WriteFailure(int32_t, int32_t) { ++failureCount; }

void PelderLink::ReadSuccess(int32_t, int32_t) { ++successCount; }

void PelderLink::WriteSuccess(int32_t, int32_t) {
    ++successCount;
    if (written) written();
}

} // namespace tdl
