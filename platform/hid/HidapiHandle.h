#pragma once
// One hidraw device opened through hidapi.
#include <string>

#include "hid/HidTransport.h"

struct hid_device_;

namespace plat {

class HidapiHandle : public IHidHandle {
public:
    HidapiHandle(hid_device_* device, std::string path);
    ~HidapiHandle() override;
    HidapiHandle(const HidapiHandle&) = delete;
    HidapiHandle& operator=(const HidapiHandle&) = delete;

    int Write(const uint8_t* data, size_t length) override;
    int Read(uint8_t* data, size_t length, int timeoutMs) override;
    bool GetAttributes(HidAttributes& attributes) override;
    // Read from sysfs: the hidapi version of this system has no call for it.
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor) override;
    bool GetProductString(std::wstring& text, size_t maxChars) override;
    int LastError() const override { return lastError_; }

private:
    int Fail();

    hid_device_* device_;
    std::string path_;
    int lastError_ = 0;
};

} // namespace plat
