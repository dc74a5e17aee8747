#pragma once
// The Pelder wizard's hold on the board model and the device link: registers
// by name, one transfer at a time, and the counts of the transfers that the
// device reported as failed or done (the device raises its events inside each
// transfer). Multi-register operations clear the failure count first and look
// at it after each register. GUI thread only.
#include "model/IConfigController.h"
#include "model/IDevice.h"
#include "model/RegisterObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tdl {

class PelderLink : public DeviceEventSink {
public:
    PelderLink() = default;
    ~PelderLink() override;
    PelderLink(const PelderLink&) = delete;
    PelderLink& operator=(const PelderLink&) = delete;

    // Listens to the device's events when it raises any (the USB link does,
    // the demo device does not).
    void Bind(std::shared_ptr<IConfigController> controller, std::shared_ptr<IDevice> device);
    void Release();

    IConfigController& Controller() const;
    IDevice& Device() const;
    bool Bound() const { return controller_ && device_; }
    const std::shared_ptr<IDevice>& DevicePtr() const { return device_; }

    // The register of the current product; error 91 when the product has none.
    std::shared_ptr<RegisterObject> Register(const std::string& name) const;
    // Refreshes the register's model value from the board.
    int32_t Read(RegisterObject& reg);
    // Writes the register's model value to the board.
    void Write(RegisterObject& reg);
    // Sets the model value and writes it.
    void Write(RegisterObject& reg, int32_t value);

    int32_t failureCount = 0;
    int32_t successCount = 0;
    // Called for each write the device reports done (the wizard marks its
    // settings modified).
    std::function<void()> written;

    // DeviceEventSink.
    void ReadFailure(int32_t processorId, int32_t parameterId) override;
    void WriteFailure(int32_t processorId, int32_t parameterId) override;
    void ReadSuccess(int32_t processorId, int32_t parameterId) override;
    void WriteSuccess(int32_t processorId, int32_t parameterId) override;

private:
    std::shared_ptr<IConfigController> controller_;
    std::shared_ptr<IDevice> device_;
    IDeviceEventSource* events_ = nullptr;
};

} // namespace tdl
