#pragma once
// What the windows of the serial-linked boards (their wizards, and the
// start-up window's serial settings) use of the serial network link beyond
// IDevice. The serial link (SerialKynet) implements it next to IDevice; the
// windows reach it by casting the current device when its DeviceType is
// "SerialKynet". Every call runs on the GUI thread and returns when its
// exchange with the system is over.
#include "CorvaneTypes.h"
#include "model/IDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

// Events of the serial link beyond the transfer events of DeviceEventSink
// (ReadSuccess/ReadFailure/WriteSuccess/WriteFailure, Disconnected). Raised
// synchronously inside the call that caused them.
class SerialLinkEventSink : public DeviceEventSink {
public:
    virtual void Connected() {}
    // The no-communication dialog of the link reported new settings.
    virtual void SerialSettingChanged(const corvane::CVCommMethod& /*settings*/) {}
};

class ISerialLink {
public:
    virtual ~ISerialLink() = default;

    // Writes the link's capture log into the folder (extension ".acp").
    virtual bool StartLogging(const std::string& folder) = 0;
    // settingType other than 1 raises error 902; reopens the link only when
    // the settings differ from those in force.
    virtual void SetCommParameters(corvane::CVCommMethod& settings) = 0;
    // One board ID per I/O slot of the current target; count 0: nothing found.
    virtual void GetIOSlotPops(std::vector<int32_t>& boardIds, int16_t& count) = 0;
    virtual bool ResetCache() = 0;
    virtual bool RestoreCache() = 0;
    // Reboots the target and pings it until it answers (a few tries).
    virtual bool Reboot() = 0;
    // The node that the last Browse found under the browse string's KynetID.
    virtual void CreateNode(const std::string& browseString, corvane::CVNode& node) = 0;

    virtual void SubscribeSerial(SerialLinkEventSink* sink) = 0;
    virtual void UnsubscribeSerial(SerialLinkEventSink* sink) = 0;
};

} // namespace tdl
