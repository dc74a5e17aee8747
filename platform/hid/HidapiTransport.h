#pragma once
// HID access for operators: hidapi over the kernel's hidraw devices. Device
// paths are the /dev/hidrawN nodes.
#include "hid/HidTransport.h"

namespace plat {

class HidapiTransport : public IHidTransport {
public:
    HidapiTransport();
    ~HidapiTransport() override;

    bool Enumerate(std::vector<std::string>& paths) override;
    std::unique_ptr<IHidHandle> Open(const std::string& path) override;
    int LastOpenError() const override { return lastOpenError_; }

private:
    bool initialised_ = false;
    int lastOpenError_ = 0;
};

} // namespace plat
