#pragma once
// The HID services the device links need, behind one small interface: list the
// present devices, open one for reading and writing, send output reports, wait
// for input reports. HidapiTransport talks to the kernel's hidraw devices;
// FakeHidTransport stands a scripted board in for tests.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// What the device tells about itself (vendor, product and its release number).
struct HidAttributes {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
};

// One open HID device. Closed when destroyed. Not thread-safe: one caller at a time.
class IHidHandle {
public:
    virtual ~IHidHandle() = default;

    // Sends one output report (report ID in byte 0). Returns the bytes
    // written, or -1 with LastError() set.
    virtual int Write(const uint8_t* data, size_t length) = 0;

    // Waits at most timeoutMs for one input report and copies at most length
    // bytes of it (report ID in byte 0). Returns the bytes copied, 0 when no
    // report came in time, -1 with LastError() set on failure.
    virtual int Read(uint8_t* data, size_t length, int timeoutMs) = 0;

    virtual bool GetAttributes(HidAttributes& attributes) = 0;

    // The raw report descriptor; false when it cannot be read.
    virtual bool GetReportDescriptor(std::vector<uint8_t>& descriptor) = 0;

    // The product string, at most maxChars characters; false when the device gives none.
    virtual bool GetProductString(std::wstring& text, size_t maxChars) = 0;

    // The system error number (errno) of the last failed call.
    virtual int LastError() const = 0;
};

class IHidTransport {
public:
    virtual ~IHidTransport() = default;

    // Fills paths with the path of every present HID device (an entry is empty
    // when a device's path could not be had). False when the device list
    // cannot be reached at all.
    virtual bool Enumerate(std::vector<std::string>& paths) = 0;

    // Opens the device for reading and writing; nullptr when it cannot be
    // opened, with LastOpenError() set.
    virtual std::unique_ptr<IHidHandle> Open(const std::string& path) = 0;

    // The system error number (errno) of the last Open that failed.
    virtual int LastOpenError() const = 0;
};

} // namespace plat
