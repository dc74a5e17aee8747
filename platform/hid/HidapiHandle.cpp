/*
 * Carries out the handle calls on one hidapi device, which it owns from construction and closes on
 * destruction. The calls that report through Fail zero errno first, so that a number left by
 * earlier work is not taken for theirs. The report descriptor takes another way: it is read from a
 * sysfs file found through the device path.
 */
#include "hid/HidapiHandle.h"

#include <hidapi.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace plat {

HidapiHandle::HidapiHandle(hid_device* device, std::string path) : device_(device), path_(std::move(path)) {}

HidapiHandle::~HidapiHandle() { hid_close(device_); }

int HidapiHandle::Fail() {
    // EIO covers a library failure that sets no errno, so a failure is never recorded as 0.
    lastError_ = errno != 0 ? errno : EIO;
    return -1;
}

int HidapiHandle::Write(const uint8_t* data, size_t length) {
    errno = 0;
    const int written = hid_write(device_, data, length);
    return written < 0 ? Fail() : written;
}

int HidapiHandle::Read(uint8_t* data, size_t length, int timeoutMs) {
    errno = 0;
    const int got = hid_read_timeout(device_, data, length, timeoutMs);
    return got < 0 ? Fail() : got;
}

bool HidapiHandle::GetAttributes(HidAttributes& attributes) {
    errno = 0;
    const hid_device_info* info = hid_get_device_info(device_);
    if (info == nullptr) {
        Fail();
        return false;
    }
    attributes.vendorId = info->vendor_id;
    attributes.productId = info->product_id;
    attributes.versionNumber = info->release_number;
    return true;
}

bool HidapiHandle::GetReportDescriptor(std::vector<uint8_t>& descriptor) {
    descriptor.clear();
    // /dev/hidrawN -> /sys/class/hidraw/hidrawN/device/report_descriptor
    const auto slash = path_.find_last_of('/');
    const std::string node = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    // The last path component must name a hidraw node, since it becomes part of the sysfs path:
    // /dev/hidraw3 gives hidraw3, any other kind of name is refused.
    if (node.rfind("hidraw", 0) != 0) return false;
    std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    if (!in) return false;
    descriptor.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !descriptor.empty();
}

bool HidapiHandle::GetProductString(std::wstring& text, size_t maxChars) {
    text.clear();
    // The extra element is for the terminator, as the size passed to the library counts it;
    // assigning from c_str() then drops the unused tail.
    std::wstring buffer(maxChars + 1, L'\0');
    errno = 0;
    if (hid_get_product_string(device_, buffer.data(), buffer.size()) != 0) {
        Fail();
        return false;
    }
    text.assign(buffer.c_str());
    return true;
}

} // namespace plat
