#include "DeviceChangeMonitor.h"

#include <libudev.h>
#include <poll.h>

namespace tdl {

DeviceChangeMonitor::~DeviceChangeMonitor() { Stop(); }

bool DeviceChangeMonitor::Start() {
    if (monitor_) return true;
    udev_ = udev_new();
    if (!udev_) return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device") >= 0 &&
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor_) >= 0) {
        return true;
    }
    Stop();
    return false;
}

void DeviceChangeMonitor::Stop() {
    if (monitor_) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    if (udev_) udev_unref(udev_);
    udev_ = nullptr;
}

int DeviceChangeMonitor::Fd() const { return monitor_ ? udev_monitor_get_fd(monitor_) : -1; }

int DeviceChangeMonitor::TakeNotices() {
    if (!monitor_) return 0;
    int count = 0;
    pollfd pfd{Fd(), POLLIN, 0};
    while (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) {
        udev_device* device = udev_monitor_receive_device(monitor_);
        if (!device) break;
        udev_device_unref(device);
        ++count;
    }
    return count;
}

} // namespace tdl
