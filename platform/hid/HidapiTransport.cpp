#include "hid/HidapiTransport.h"

#include <hidapi.h>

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
    if (!initialised_ || path.empty()) return nullptr;
    hid_device* device = hid_open_path(path.c_str()); // always read and write
    if (device == nullptr) return nullptr;
    return std::make_unique<HidapiHandle>(device, path);
}

} // namespace plat
