#include "netlink/SerialKynet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

#include "CorvaneRegistration.h"
#include "devices/browse/HIDBrowseDialog.h"
#include "com/ClassFactory.h"
#include "error/ProgramError.h"
#include "model/BitConversions.h"
#include "devices/packetlog/PacketLogging.h"
#include "model/Globals.h"
#include "serial/ComPortName.h"
#include "serial/SerialPort.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

namespace tdl {
namespace {

constexpr int32_t kEnclosureClass = corvane::CVProductType_Class_Enclosure;
constexpr int16_t kMaxItems = 31;     // items of a parameter packet
constexpr int32_t kCacheReset = 1;    // settings cache back to flash
constexpr int32_t kCacheRestore = 7;  // restore from flash
constexpr int kConnectAttempts = 3;
constexpr int kRebootPings = 6;
// How often a wait looks at its request and serves the windows.
constexpr std::chrono::milliseconds kServeEvery{20};
constexpr char kWaitForm[] = "QueryProgress";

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

// The wait of one member on the system: the busy pointer, the query-progress
// window once the member has waited long enough, and the operator's Cancel.
// A member that asks several times holds one for all its requests and
// pauses, so that one window and one count of seconds run across them;
// nested members share the outermost one.
struct SerialKynet::WaitState {
    plat::BusyCursor busy;
    std::unique_ptr<plat::WaitWindow> window;
    std::chrono::steady_clock::time_point start;
};

class SerialKynet::Waiting {
public:
    explicit Waiting(SerialKynet& link) : link_(link) {
        if (link_.wait_) return;
        own_ = std::make_unique<WaitState>();
        own_->window = plat::Ui().BeginWait(kWaitForm, link_.hooks_.makeWaitWindow);
        own_->start = link_.hooks_.clock->Now();
        link_.wait_ = own_.get();
    }
    ~Waiting() {
        if (own_) link_.wait_ = nullptr;
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    // Shows what the member waits for once it has waited long enough, serves
    // the windows' events and takes the operator's Cancel.
    void Tick(const std::string& what) {
        WaitState& wait = *link_.wait_;
        plat::UiService& ui = plat::Ui();
        const auto waited = link_.hooks_.clock->Now() - wait.start;
        if (wait.window && waited >= kShowWaitAfter) {
            const int seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(waited).count());
            wait.window->Show(ui.WaitingStopped() ? "Cancelled: the request under way ends at its time-out (" + what + ")"
                                                  : what,
                              seconds);
        }
        if (link_.hooks_.serveEvents) link_.hooks_.serveEvents();
        if (wait.window && wait.window->Cancelled()) ui.StopWaiting();
    }

private:
    SerialKynet& link_;
    std::unique_ptr<WaitState> own_;
};

bool SerialKynet::Ask(const std::string& what, const std::function<void()>& request) {
    Waiting waiting(*this);
    if (plat::Ui().WaitingStopped()) return false;
    if (!hooks_.serveEvents) {
        request();
        waiting.Tick(what);
        return true;
    }
    // The request blocks for as long as the library waits for the system;
    // meanwhile this thread keeps the windows alive.
    std::future<void> done = std::async(std::launch::async, request);
    while (done.wait_for(kServeEvery) != std::future_status::ready) waiting.Tick(what);
    done.get();
    waiting.Tick(what);
    return true;
}

std::string SerialKynet::NodeText(int32_t id) { return "0x" + Hex(id); }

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
        // The port needs a moment before it opens again.
        Pause(3, "Reopening COM" + std::to_string(comPort_));
    }
    zone_ = -1;
    zone_ = system_->OpenSerialZone(comPort_, static_cast<corvane::CVControlBaudRate>(baud_), keepLinkOpen_);
    if (zone_ == -1) ReportPortFailure();
    else reportedPortFailure_.clear();
}

void SerialKynet::ReportPortFailure() {
    const std::string device = plat::ComPortName::Map(static_cast<uint32_t>(comPort_ > 0 ? comPort_ : 0));
    std::string reason;
    if (device.empty()) {
        reason = "no such port";
    } else {
        // The library keeps no system error of its own: the port is tried
        // here, and when it opens the library's code tells the reason.
        plat::SerialPort port;
        const int error = port.Open(device);
        port.Close();
        reason = error != 0 ? std::strerror(error) : system_->TranslateReturnType(system_->lastError());
        if (reason.empty()) reason = "the link did not open";
    }
    const std::string text = "COM" + std::to_string(comPort_) + (device.empty() ? "" : " (" + device + ")") + ": " + reason;
    // Told once: every attempt on the same port meets the same failure until
    // the port opens or another one is chosen.
    if (text == reportedPortFailure_) return;
    reportedPortFailure_ = text;
    try {
        LogError(text, 0, "SerialKynet::OpenZone");
    } catch (...) {
        // A log that cannot be written does not hide the message.
    }
    plat::Ui().Message("Unable to open the serial port " + text);
}

bool SerialKynet::Pause(int seconds, const std::string& what) {
    // A steady clock: a pause never ends early or late because the wall
    // clock moved or a minute turned over.
    Waiting waiting(*this);
    const auto end = hooks_.clock->Now() + std::chrono::seconds(seconds);
    for (auto now = hooks_.clock->Now(); now < end; now = hooks_.clock->Now()) {
        waiting.Tick(what);
        if (plat::Ui().WaitingStopped()) return false;
        hooks_.clock->Sleep(std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(50), std::chrono::duration_cast<std::chrono::milliseconds>(end - now) +
                                               std::chrono::milliseconds(1)));
    }
    return !plat::Ui().WaitingStopped();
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
    // The ranges of a parameter packet of one-byte items, with its numbers and texts.
    if (parameterId < 0 || parameterId > 0xFFFF)
        Fail(700, source, "Parameter ID of " + std::to_string(parameterId) + " out of range.  Range is 0 to 0xffff");
    if (processorId < 0 || processorId > 0xFFFF)
        Fail(701, source,
             "Signal Processor ID of " + std::to_string(processorId) + " out of range.  Range is 0 to 0xffff");
    if (byteCount > kMaxItems)
        Fail(702, source,
             "Number of data bytes of " + std::to_string(byteCount) +
                 " too big for width of 1.  Max number of bytes is width * 31");
    if (data.size() < static_cast<std::size_t>(byteCount)) Fail(plat::kErrSubscript, source, "Subscript out of range");
    if (byteCount == 4 && (data[3] & 0x80) != 0) {
        Fail(plat::kErrOverflow, source,
              "The value 0x" + Hex(BytesToLong(data, 4)) + " does not fit the link's signed 32-bit value.");
    }
    const int32_t value = BytesToLong(data, byteCount);
    const int32_t target = target_, aspi = connector, processor = processorId, parameter = parameterId;
    const int16_t zone = zone_;
    bool written = false;
    // Refused after the operator's Cancel: nothing sent, a failed write.
    Ask("Writing parameter " + std::to_string(parameter) + " of " + NodeText(target), [&] {
        written = system_->ConfigSigProcParam(target, 0, aspi, processor, parameter, value, 1, zone);
    });
    Raise(written ? Event::WriteSuccess : Event::WriteFailure, processorId, parameterId);
}

std::vector<uint8_t> SerialKynet::ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                           int16_t& connector) {
    const char* source = "KynetSerial::ReadFrom";
    if (!connected_) Fail(303, source, "Cannot read packet from " + DeviceType() + " because not connected.");
    if (connector == -1) Fail(305, source, "ASPI required parameter");
    int32_t value = 0;
    const int32_t target = target_, aspi = connector, processor = processorId, parameter = parameterId;
    const int16_t zone = zone_;
    bool read = false;
    Ask("Reading parameter " + std::to_string(parameter) + " of " + NodeText(target), [&] {
        read = system_->GetSigProcParam(target, 0, aspi, processor, parameter, value, 1, zone);
    });
    if (!read) {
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
    return Connect(productId, vendorId, "Connecting to " + NodeText(productId));
}

bool SerialKynet::Connect(int32_t productId, int32_t vendorId, const std::string& what) {
    if (connected_ && productId == target_ && target_ != 0 && vendorId != 0 && zone_ != -1) return true;
    Waiting waiting(*this);
    if (zone_ == -1) OpenZone();
    if (zone_ != -1 && productId >= 1 && vendorId > 0) {
        const bool ping = productId == target_;
        const int16_t zone = zone_;
        corvane::CVNode node = node_;
        bool answered = false;
        Ask(what, [&] {
            answered = ping ? system_->PingDevice(productId, zone) : system_->GetSingleNode(productId, node, zone);
        });
        if (answered) {
            node_ = node;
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
    // One window and one count of seconds across the attempts; the operator's
    // Cancel drops the attempts still to come.
    Waiting waiting(*this);
    const std::string node = NodeText(id);
    for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
        const std::string of = std::to_string(attempt) + " of " + std::to_string(kConnectAttempts);
        if (attempt == 2 && !Pause(1, "Connecting to " + node + ": pause before attempt " + of)) return false;
        // Connect raised Connected and set the target when the attempt succeeded.
        if (Connect(id, kVendorID, "Connecting to " + node + ", attempt " + of)) return true;
        if (plat::Ui().WaitingStopped()) return false;
    }
    return false;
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
    Waiting waiting(*this);
    HIDBrowseDialog chooser;
    std::vector<std::string> entries;
    const std::vector<std::string> found = DiscoverEnclosures();
    // The operator cancelled the search: nothing to choose from.
    if (plat::Ui().WaitingStopped()) return "";
    for (const auto& entry : found) {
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
    Waiting waiting(*this);
    if (zone_ == -1) OpenZone();
    if (zone_ == -1) return {""};
    const int16_t zone = zone_;
    std::vector<int32_t> addresses;
    int16_t count = 0;
    Ask("Looking for hardware...", [&] {
        count = system_->GetNodeAddresses(static_cast<corvane::CVProductType>(kEnclosureClass), addresses, zone);
    });
    if (count <= 0) return {""};
    std::vector<std::string> list;
    for (int i = 0; i < count && i < static_cast<int>(addresses.size()); ++i) {
        corvane::CVNode record;
        bool answered = false;
        // After the operator's Cancel the enclosures not yet asked are left out.
        if (!Ask("Looking for hardware: asking " + NodeText(addresses[i]),
                 [&] { answered = system_->GetSingleNode(addresses[i], record, zone); }))
            break;
        if (answered) {
            list.push_back(BrowseString(record));
            nodeCache_.emplace(std::to_string(record.kynetID), record);
        } else {
            list.push_back("no response from 0x" + Hex(addresses[i]));
        }
    }
    return list;
}

bool SerialKynet::PingTarget() {
    const int32_t target = target_;
    const int16_t zone = zone_;
    bool answered = false;
    Ask("Waiting for " + NodeText(target) + " to answer a ping", [&] { answered = system_->PingDevice(target, zone); });
    return answered;
}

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
    // New settings are the operator's fresh start: a Cancel given before no
    // longer holds.
    plat::Ui().NewCommand();
    try {
        Waiting waiting(*this);
        OpenZone();
        if (zone_ != -1 && connected_) {
            const int32_t target = target_;
            const int16_t zone = zone_;
            corvane::CVNode node = node_;
            bool answered = false;
            Ask("Looking for " + NodeText(target) + " on COM" + std::to_string(comPort_),
                [&] { answered = system_->GetSingleNode(target, node, zone); });
            if (answered) node_ = node;
            else Disconnect();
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
    const int32_t target = target_;
    const int16_t zone = zone_;
    count = 0;
    Ask("Reading the slot populations of " + NodeText(target), [&] { count = system_->GetIOSlotIDs(target, ids, zone); });
    boardIds.clear();
    for (int16_t id : ids) boardIds.push_back(static_cast<uint16_t>(id)); // board IDs are unsigned
}

bool SerialKynet::CacheOperation(int32_t operation, const std::string& what) {
    if (!connected_) return false;
    const int32_t target = target_;
    const int16_t zone = zone_;
    bool done = false;
    Ask(what + " " + NodeText(target), [&] { done = system_->CacheOperation(target, operation, 0, zone); });
    return done;
}

bool SerialKynet::ResetCache() { return CacheOperation(kCacheReset, "Keeping the settings in the flash of"); }

bool SerialKynet::RestoreCache() { return CacheOperation(kCacheRestore, "Restoring the settings from the flash of"); }

bool SerialKynet::Reboot() {
    if (!connected_) return false;
    // One window across the reboot and its polls; after the operator's
    // Cancel no further ping is sent.
    Waiting waiting(*this);
    const int32_t target = target_;
    const int16_t zone = zone_;
    const std::string node = NodeText(target);
    if (!Ask("Rebooting " + node, [&] { system_->RebootDevice(target, zone); })) return false;
    bool answered = false;
    for (int ping = 1; ping <= kRebootPings && !answered; ++ping) {
        // Each poll is a ping: it waits for the ping's answer, no longer.
        if (!Ask("Waiting for " + node + " to answer after its reboot: ping " + std::to_string(ping) + " of " +
                     std::to_string(kRebootPings),
                 [&] { answered = system_->PingDevice(target, zone); }))
            break;
    }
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
    // The node's name comes before the ID and is the node's own: it may hold
    // "(0x" itself, so the ID is read from the end.
    const size_t open = browseString.rfind("(0x");
    if (open == std::string::npos || browseString.back() != ')') invalid();
    const size_t start = open + 3;
    const std::string digits = browseString.substr(start, browseString.size() - 1 - start);
    if (digits.empty() || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        invalid();
    }
    return static_cast<int32_t>(std::stoul(digits, nullptr, 16));
}

} // namespace tdl
