#include "netlink/SerialKynet.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "CorvaneRegistration.h"
#include "devices/browse/HIDBrowseDialog.h"
#include "com/ClassFactory.h"
#include "error/ProgramError.h"
#include "model/BitConversions.h"
#include "devices/packet/I2CPacket.h"
#include "devices/packetlog/PacketLogging.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

namespace tdl {
namespace {

constexpr int32_t kEnclosureClass = corvane::CVProductType_Class_Enclosure;
constexpr uint8_t kWidthCode = 0x20;  // one byte per item
constexpr int32_t kCacheReset = 1;    // settings cache back to flash
constexpr int32_t kCacheRestore = 7;  // restore from flash
constexpr int kConnectAttempts = 3;
constexpr int kRebootPings = 6;

class SteadyClock : public SerialKynet::Clock {
public:
    std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

std::string Hex(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(value));
    return text;
}

[[noreturn]] void Fail(int32_t number, const char* source, const std::string& description) {
    throw plat::ProgramError(number, source, description);
}

} // namespace

std::shared_ptr<SerialKynet> SerialKynet::Create(Hooks hooks) {
    std::shared_ptr<corvane::ISystem> system;
    try {
        system = plat::ComCast<corvane::ISystem>(plat::ClassFactory::CreateObject(corvane::kSystemClassName));
    } catch (const plat::ProgramError&) {
        // Reported below as the link's own error.
    }
    if (!system) Fail(304, "SerialKynet::Initialize", "Unable to get handle to Corvane.System.");
    return std::make_shared<SerialKynet>(std::move(system), std::move(hooks));
}

SerialKynet::SerialKynet(std::shared_ptr<corvane::ISystem> system, Hooks hooks)
    : system_(std::move(system)), hooks_(std::move(hooks)) {
    if (!system_) Fail(304, "SerialKynet::Initialize", "Unable to get handle to Corvane.System.");
    if (!hooks_.clock) hooks_.clock = std::make_shared<SteadyClock>();
    // The library's own refusals (capture-log settings) reach the operator.
    system_->SetMessageHook([](const std::string& text) { plat::Ui().Message(text); });
    libraryVersionText_ = "Library version: " + system_->Version() + " (KynetLib.dll-CorvaneSystem.dll)";
    if (hooks_.settings && hooks_.settings->settingType == corvane::CVCommSetting_SerialPort) {
        ApplySerialSettings(*hooks_.settings);
    }
    OpenZone();
}

SerialKynet::~SerialKynet() {
    // A link that holds no zone closes none: the zone number -1 would stand
    // for another link's zone in the System's table.
    if (zone_ == -1) return;
    try {
        system_->CloseZone(zone_);
    } catch (...) {
    }
    zone_ = -1;
}

void SerialKynet::OpenZone() {
    if (zone_ != -1) {
        system_->CloseZone(zone_);
        Pause(3); // the port needs a moment before it opens again
    }
    zone_ = -1;
    zone_ = system_->OpenSerialZone(comPort_, static_cast<corvane::CVControlBaudRate>(baud_), keepLinkOpen_);
}

void SerialKynet::Pause(int seconds) {
    // A steady clock: a pause never ends early or late because the wall
    // clock moved or a minute turned over.
    const auto end = hooks_.clock->Now() + std::chrono::seconds(seconds);
    for (auto now = hooks_.clock->Now(); now < end; now = hooks_.clock->Now()) {
        if (hooks_.repaint) hooks_.repaint();
        hooks_.clock->Sleep(std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(50), std::chrono::duration_cast<std::chrono::milliseconds>(end - now) +
                                               std::chrono::milliseconds(1)));
    }
}

// --- IDevice ----------------------------------------------------------------

int32_t SerialKynet::ProductID() { return connected_ ? node_.kynetID : 0; }

int32_t SerialKynet::ProductVendorID() { return connected_ ? kVendorID : 0; }

std::string SerialKynet::productName() { return connected_ ? BrowseString(node_) : std::string(); }

std::string SerialKynet::FirmwareVersion() { return connected_ ? node_.Version : std::string("unknown"); }

void SerialKynet::WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data,
                          int16_t byteCount, int16_t& connector) {
    const char* source = "KynetSerial::WriteTo";
    if (!connected_) Fail(303, source, "Cannot write packet to " + DeviceType() + " because not connected.");
    if (connector == -1) Fail(305, source, "ASPI required parameter");
    if (byteCount < 0 || byteCount > 255) Fail(plat::kErrOverflow, source, "Overflow");
    I2CPacket packet;
    packet.Init(processorId, parameterId, data, static_cast<uint8_t>(byteCount), kWidthCode); // range checks only
    if (byteCount == 4 && (data[3] & 0x80) != 0) {
        Fail(plat::kErrOverflow, source,
              "The value 0x" + Hex(BytesToLong(data, 4)) + " does not fit the link's signed 32-bit value.");
    }
    const int32_t value = BytesToLong(data, byteCount);
    const bool written = system_->ConfigSigProcParam(target_, 0, connector, processorId, parameterId, value, 1, zone_);
    Raise(written ? Event::WriteSuccess : Event::WriteFailure, processorId, parameterId);
}

std::vector<uint8_t> SerialKynet::ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                           int16_t& connector) {
    const char* source = "KynetSerial::ReadFrom";
    if (!connected_) Fail(303, source, "Cannot read packet from " + DeviceType() + " because not connected.");
    if (connector == -1) Fail(305, source, "ASPI required parameter");
    int32_t value = 0;
    if (!system_->GetSigProcParam(target_, 0, connector, processorId, parameterId, value, 1, zone_)) {
        Raise(Event::ReadFailure, processorId, parameterId);
        byteCount = 0;
        return {};
    }
    std::vector<uint8_t> bytes;
    const int16_t significant = LongToBytes(value, bytes);
    // Never more than the caller asked for; the count says how many came.
    const int16_t returned = std::max<int16_t>(0, std::min(significant, byteCount));
    bytes.resize(static_cast<size_t>(returned));
    byteCount = returned;
    Raise(Event::ReadSuccess, processorId, parameterId);
    return bytes;
}

bool SerialKynet::connect(int32_t& productId, int32_t& vendorId) {
    if (connected_ && productId == target_ && target_ != 0 && vendorId != 0 && zone_ != -1) return true;
    if (zone_ == -1) OpenZone();
    if (zone_ != -1 && productId >= 1 && vendorId > 0) {
        const bool answered = productId == target_ ? system_->PingDevice(target_, zone_)
                                                   : system_->GetSingleNode(productId, node_, zone_);
        if (answered) {
            target_ = productId;
            connected_ = true;
            Raise(Event::Connected);
            return true;
        }
    }
    connected_ = false;
    target_ = 0;
    return false;
}

bool SerialKynet::ConnectToPath(const std::string& path) {
    int32_t id = 0;
    try {
        id = ExtractKynetID(path);
    } catch (const plat::ProgramError&) {
        return false;
    }
    if (connected_ && id == target_) return true;
    if (connected_) Disconnect();
    int32_t vendor = kVendorID;
    if (connect(id, vendor)) return true;
    std::unique_ptr<ProgressWindow> window;
    plat::Ui().ReportStatus("QueryProgress", "Looking for hardware...");
    if (hooks_.showProgress) window = hooks_.showProgress();
    Pause(1);
    bool connectedNow = false;
    for (int attempt = 1; attempt < kConnectAttempts && !connectedNow; ++attempt) connectedNow = connect(id, vendor);
    // connect() raised Connected and set the target when an attempt succeeded.
    return connectedNow;
}

void SerialKynet::Disconnect() {
    if (connected_) {
        node_.deviceType = corvane::CVProductType_Class_All;
        connected_ = false;
        if (zone_ != -1) system_->CloseZone(zone_);
        zone_ = -1;
    }
    Raise(Event::Disconnected);
}

std::string SerialKynet::Browse() {
    HIDBrowseDialog chooser;
    std::vector<std::string> entries;
    for (const auto& entry : DiscoverEnclosures()) {
        if (!entry.empty()) {
            chooser.AddDeviceName(entry);
            entries.push_back(entry);
        }
    }
    if (entries.empty()) return "";
    if (entries.size() == 1) {
        plat::Ui().Message("Discovered a single enclosure: " + entries.front());
        return entries.front();
    }
    chooser.Show();
    return chooser.CancelPressed() ? std::string() : chooser.SelectedDevice();
}

std::vector<std::string> SerialKynet::DiscoverEnclosures() {
    plat::BusyCursor busy;
    if (zone_ == -1) OpenZone();
    if (zone_ == -1) return {""};
    std::vector<int32_t> addresses;
    int16_t count = 0;
    {
        plat::Ui().ReportStatus("QueryProgress", "Looking for hardware...");
        std::unique_ptr<ProgressWindow> window = hooks_.showProgress ? hooks_.showProgress() : nullptr;
        count = system_->GetNodeAddresses(static_cast<corvane::CVProductType>(kEnclosureClass), addresses, zone_);
    }
    if (count <= 0) return {""};
    std::vector<std::string> list;
    for (int i = 0; i < count && i < static_cast<int>(addresses.size()); ++i) {
        corvane::CVNode record;
        if (system_->GetSingleNode(addresses[i], record, zone_)) {
            list.push_back(BrowseString(record));
            nodeCache_.emplace(std::to_string(record.kynetID), record);
        } else {
            list.push_back("no response from 0x" + Hex(addresses[i]));
        }
    }
    return list;
}

bool SerialKynet::PingTarget() { return system_->PingDevice(target_, zone_); }

void SerialKynet::WriteLogLine(const std::string& text) {
    if (PacketLogging::IsPacketLogging()) PacketLogging::WriteLine(text);
}

bool SerialKynet::VerifyCommunications(int32_t, int32_t) {
    if (target_ == 0) {
        WriteLogLine("ERROR: query all ping failed");
        return false;
    }
    WriteLogLine("SerialKynet: Verifying Communications to 0x" + Hex(target_));
    const bool answered = PingTarget();
    if (answered) {
        WriteLogLine("Communications verified with ping to 0x" + Hex(target_));
        connected_ = true;
    } else {
        WriteLogLine("ERROR: ping failed to 0x" + Hex(target_));
    }
    return answered;
}

// --- events -----------------------------------------------------------------

void SerialKynet::Subscribe(DeviceEventSink* sink) {
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void SerialKynet::Unsubscribe(DeviceEventSink* sink) { std::erase(sinks_, sink); }

void SerialKynet::SubscribeSerial(SerialLinkEventSink* sink) {
    if (sink && std::find(serialSinks_.begin(), serialSinks_.end(), sink) == serialSinks_.end())
        serialSinks_.push_back(sink);
}

void SerialKynet::UnsubscribeSerial(SerialLinkEventSink* sink) { std::erase(serialSinks_, sink); }

void SerialKynet::Raise(Event event, int32_t processorId, int32_t parameterId) {
    // A sink subscribed both ways hears each event once; copies, because a
    // handler may unsubscribe.
    std::vector<DeviceEventSink*> all(sinks_.begin(), sinks_.end());
    for (auto* s : serialSinks_) {
        if (std::find(all.begin(), all.end(), s) == all.end()) all.push_back(s);
    }
    const std::vector<SerialLinkEventSink*> serial = serialSinks_;
    for (DeviceEventSink* sink : all) {
        switch (event) {
        case Event::WriteSuccess: sink->WriteSuccess(processorId, parameterId); break;
        case Event::WriteFailure: sink->WriteFailure(processorId, parameterId); break;
        case Event::ReadSuccess: sink->ReadSuccess(processorId, parameterId); break;
        case Event::ReadFailure: sink->ReadFailure(processorId, parameterId); break;
        case Event::Disconnected: sink->Disconnected(); break;
        case Event::Connected: break;
        }
    }
    if (event == Event::Connected) {
        for (SerialLinkEventSink* sink : serial) sink->Connected();
    }
}

// --- serial link members ----------------------------------------------------

bool SerialKynet::StartLogging(const std::string& folder) { return system_->SetLogFilePath(folder, true, ".acp"); }

corvane::CVCommMethod SerialKynet::CommSettings() const {
    corvane::CVCommMethod settings;
    settings.settingType = corvane::CVCommSetting_SerialPort;
    settings.baud = static_cast<corvane::CVControlBaudRate>(baud_);
    settings.keepLinkOpen = keepLinkOpen_;
    settings.comID = comPort_;
    return settings;
}

bool SerialKynet::ApplySerialSettings(const corvane::CVCommMethod& settings) {
    const bool changed =
        settings.comID != comPort_ || settings.baud != baud_ || settings.keepLinkOpen != keepLinkOpen_;
    comPort_ = settings.comID;
    baud_ = settings.baud;
    keepLinkOpen_ = settings.keepLinkOpen;
    return changed;
}

void SerialKynet::SetCommParameters(corvane::CVCommMethod& settings) {
    if (settings.settingType != corvane::CVCommSetting_SerialPort) {
        Fail(902, "SerialKynet::SetCommParameters", "Must be CVCommSetting_SerialPort.");
    }
    if (!ApplySerialSettings(settings)) return;
    try {
        OpenZone();
        if (zone_ != -1 && connected_) {
            if (!system_->GetSingleNode(target_, node_, zone_)) Disconnect();
        }
    } catch (...) {
        // Run-time errors of the reopening are not the caller's.
    }
}

void SerialKynet::GetIOSlotPops(std::vector<int32_t>& boardIds, int16_t& count) {
    if (!connected_) {
        count = 0;
        return;
    }
    std::vector<int16_t> ids;
    count = system_->GetIOSlotIDs(target_, ids, zone_);
    boardIds.clear();
    for (int16_t id : ids) boardIds.push_back(static_cast<uint16_t>(id)); // board IDs are unsigned
}

bool SerialKynet::ResetCache() { return connected_ && system_->CacheOperation(target_, kCacheReset, 0, zone_); }

bool SerialKynet::RestoreCache() { return connected_ && system_->CacheOperation(target_, kCacheRestore, 0, zone_); }

bool SerialKynet::Reboot() {
    if (!connected_) return false;
    system_->RebootDevice(target_, zone_);
    bool answered = false;
    for (int ping = 0; ping < kRebootPings && !answered; ++ping) answered = system_->PingDevice(target_, zone_);
    return answered;
}

void SerialKynet::CreateNode(const std::string& browseString, corvane::CVNode& node) {
    const int32_t id = ExtractKynetID(browseString);
    const auto it = nodeCache_.find(std::to_string(id));
    if (it == nodeCache_.end()) Fail(901, "SerialKynet:CreateNode", "Cannot find node 0x" + Hex(id));
    node = it->second;
}

// --- browse strings ---------------------------------------------------------

std::string SerialKynet::ProductTypeName(int32_t type) {
    static const char* const kNames[] = {"Sorvik", "Gristan", "Lumeth", "Bay8k", "Daverin"};
    return type >= 0 && type < 5 ? kNames[type] : "";
}

std::string SerialKynet::BrowseString(const corvane::CVNode& node) {
    return ProductTypeName(node.deviceType) + " " + node.name + " (0x" + Hex(node.kynetID) + ")";
}

int32_t SerialKynet::ExtractKynetID(const std::string& browseString) {
    const auto invalid = [] { Fail(900, "SerialKynet::ExtractKynetID", "Invalid Browse string"); };
    const size_t open = browseString.find("(0x");
    if (open == std::string::npos) invalid();
    const size_t start = open + 3;
    const size_t close = browseString.find(')', start);
    if (close == std::string::npos) invalid();
    const std::string digits = browseString.substr(start, close - start);
    if (digits.empty() || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        invalid();
    }
    return static_cast<int32_t>(std::stoul(digits, nullptr, 16));
}

} // namespace tdl
