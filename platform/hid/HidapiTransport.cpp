#include "hid/HidapiTransport.h"

#include <hidapi.h>

#include <cerrno>

#include "hid/HidapiHandle.h"

namespace plat {

HidapiTransport::HidapiTransport() : initialised_(hid_init() == 0) {}

// hid_exit is left alone: other transports of the process may still use hidapi.
HidapiTransport::~HidapiTransport() = default;

bool HidapiTransport::Enumerate(std::vector<std::string>& paths) {
    paths.clear();
    if (!initialised_) return false;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* info = list; info != nullptr; info = info->next)
        paths.emplace_back(info->path != nullptr ? info->path : "");
    hid_free_enumeration(list);
    return true;
}

std::unique_ptr<IHidHandle> HidapiTransport::Open(const std::string& path) {
    if (!initialised_ || path.empty()) {
        lastOpenError_ = initialised_ ? ENOENT : ENODEV;
        return nullptr;
    }
    errno = 0;
    hid_device* device = hid_open_path(path.c_str()); // always read and write
    if (device == nullptr) {
        // The error of the device node's open (EACCES, ENOENT, ...).
        lastOpenError_ = errno != 0 ? errno : EIO;
        return nullptr;
    }
    return std::make_unique<HidapiHandle>(device, path);
}

} // namespace plat
