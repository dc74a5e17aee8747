#pragma once
// Device arrival and removal notices from the kernel's device manager
// (libudev), for USB devices and HID raw nodes. The owner watches Fd() for
// readability (a Qt socket notifier on the GUI thread) and calls
// TakeNotices(), which answers how many notices arrived. Without udev (a
// container, no permission) Start() answers false and no notice ever comes.
#include <string>

struct udev;
struct udev_monitor;

namespace tdl {

class DeviceChangeMonitor {
public:
    DeviceChangeMonitor() = default;
    DeviceChangeMonitor(const DeviceChangeMonitor&) = delete;
    DeviceChangeMonitor& operator=(const DeviceChangeMonitor&) = delete;
    ~DeviceChangeMonitor();

    bool Start();
    void Stop();
    bool IsRunning() const { return monitor_ != nullptr; }
    // The descriptor to watch; -1 when not running.
    int Fd() const;
    // Reads every pending notice without blocking; the number read.
    int TakeNotices();

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

} // namespace tdl
