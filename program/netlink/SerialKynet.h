#pragma once
// The device link to boards that sit in an enclosure of the switching system,
// reached through the system's serial control port. It owns one System object
// of CorvaneSystem and turns every register read and write into a
// signal-processing request of that object, addressed to one target node (the
// enclosure) by its KynetID. Besides IDevice it offers what the serial-linked
// board wizards use (ISerialLink): capture logging, serial settings, slot
// populations, the flash cache, reboot and the discovered-node lookup.
//
// GUI thread only. Every member returns when its exchange with the system is
// over; a silent system costs at most the library's time-outs. Events are
// raised synchronously inside the call that caused them.
//
// Waits: with the GUI hooks, each request of the System object runs on a
// worker thread while the calling (GUI) thread serves the windows' events, so
// that they repaint; a member that has waited about a second shows the
// query-progress window with what it waits for and the seconds so far. Its
// Cancel cannot cut the request under way, but nothing more is sent for the
// operator's command: the remaining attempts and polls are dropped and every
// later request of the command fails at once (plat::UiService::StopWaiting).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneTypes.h"
#include "ISystem.h"
#include "model/IDevice.h"
#include "model/ISerialLink.h"
#include "ui/UiService.h"

namespace tdl {

class SerialKynet : public IDevice, public IDeviceEventSource, public ISerialLink {
public:
    // Time as the link's pauses see it; tests give a clock that does not wait.
    class Clock {
    public:
        virtual ~Clock() = default;
        virtual std::chrono::steady_clock::time_point Now() = 0;
        virtual void Sleep(std::chrono::milliseconds duration) = 0;
    };
    struct Hooks {
        std::shared_ptr<Clock> clock;  // null: the steady clock
        // The query-progress window of a long wait; null: nothing is shown.
        std::function<std::unique_ptr<plat::WaitWindow>()> makeWaitWindow;
        // Serves the GUI's pending events while a request runs or a pause
        // lasts: windows repaint and the wait window takes the operator's
        // Cancel; no other input. Null: requests run on the calling thread.
        std::function<void()> serveEvents;
        // The serial settings to open the zone with (the operator's saved
        // ones); unset: COM1 at 9600 baud, link kept open.
        std::optional<corvane::CVCommMethod> settings;
    };

    static constexpr int32_t kVendorID = 0x7A31;
    static constexpr char kDeviceType[] = "SerialKynet";

    // A System object from the class factory ("Corvane.System"); raises 304
    // "Unable to get handle to Corvane.System." when none can be created.
    static std::shared_ptr<SerialKynet> Create(Hooks hooks = {});
    SerialKynet(std::shared_ptr<corvane::ISystem> system, Hooks hooks);
    ~SerialKynet() override;
    SerialKynet(const SerialKynet&) = delete;
    SerialKynet& operator=(const SerialKynet&) = delete;

    // "Library version: <System.Version> (KynetLib.dll-CorvaneSystem.dll)".
    const std::string& LibraryVersionText() const { return libraryVersionText_; }

    // IDevice
    int32_t ProductID() override;
    int32_t ProductVendorID() override;
    std::string productName() override;
    std::string DeviceType() override { return kDeviceType; }
    bool IsConnected() override { return connected_; }
    std::string DevicePath() override { return "foo"; }
    std::string FirmwareVersion() override;
    // Raises 303 (not connected), 305 (connector -1), the packet's range
    // errors, and 6 for a four-byte value with its top bit set (the request
    // carries a signed 32-bit value). The outcome is raised as an event.
    void WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data, int16_t byteCount,
                 int16_t& connector) override;
    // Raises as WriteTo. Returns at most byteCount bytes, least significant
    // first, and sets byteCount to the number returned (0 on a failure).
    std::vector<uint8_t> ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                  int16_t& connector) override;
    bool connect(int32_t& productId, int32_t& vendorId) override;
    // "... (0x<KynetID>)": connects to that enclosure, trying up to three times.
    bool ConnectToPath(const std::string& path) override;
    void Disconnect() override;
    std::string Browse() override;
    bool VerifyCommunications(int32_t processorId, int32_t parameterId) override;

    // IDeviceEventSource
    void Subscribe(DeviceEventSink* sink) override;
    void Unsubscribe(DeviceEventSink* sink) override;

    // ISerialLink
    bool StartLogging(const std::string& folder) override;
    void SetCommParameters(corvane::CVCommMethod& settings) override;
    void GetIOSlotPops(std::vector<int32_t>& boardIds, int16_t& count) override;
    bool ResetCache() override;
    bool RestoreCache() override;
    bool Reboot() override;
    void CreateNode(const std::string& browseString, corvane::CVNode& node) override;
    void SubscribeSerial(SerialLinkEventSink* sink) override;
    void UnsubscribeSerial(SerialLinkEventSink* sink) override;

    // The settings the link opens its zone with.
    corvane::CVCommMethod CommSettings() const;
    int16_t Zone() const { return zone_; }
    int32_t Target() const { return target_; }

    // Browse strings: "<type> <name> (0x<KynetID>)".
    static std::string BrowseString(const corvane::CVNode& node);
    static std::string ProductTypeName(int32_t type);
    // The KynetID at the end of a browse string: the text between its last
    // "(0x" and the ")" that ends it (the node's name before it may hold
    // "(0x" and ")" of its own). Raises 900 "Invalid Browse string" when there
    // is no "(0x", the string does not end with ")" or the text between them
    // is not a hexadecimal KynetID of 1 to 8 digits.
    static int32_t ExtractKynetID(const std::string& browseString);

    // A member waits this long before it shows the query-progress window.
    static constexpr std::chrono::milliseconds kShowWaitAfter{1000};

private:
    class Waiting;
    struct WaitState;

    void OpenZone();
    // connect, with the text the wait window shows.
    bool Connect(int32_t productId, int32_t vendorId, const std::string& what);
    bool CacheOperation(int32_t operation, const std::string& what);
    // False when the operator cancelled before or during the pause.
    bool Pause(int seconds, const std::string& what);
    // Runs one request of the System object (see Waits above). False when the
    // operator had cancelled before it: nothing was sent.
    bool Ask(const std::string& what, const std::function<void()>& request);
    // "0x<id>": how the operator names a node.
    static std::string NodeText(int32_t id);
    // Tells the operator and the error log why the port did not open (once
    // for the same failure).
    void ReportPortFailure();
    std::vector<std::string> DiscoverEnclosures();
    bool PingTarget();
    void WriteLogLine(const std::string& text);
    bool ApplySerialSettings(const corvane::CVCommMethod& settings);

    enum class Event { WriteSuccess, WriteFailure, ReadSuccess, ReadFailure, Connected, Disconnected };
    void Raise(Event event, int32_t processorId = 0, int32_t parameterId = 0);

    std::shared_ptr<corvane::ISystem> system_;
    Hooks hooks_;
    std::string libraryVersionText_;
    bool connected_ = false;
    int32_t target_ = 0;
    int16_t zone_ = -1;
    int16_t comPort_ = 1;
    int32_t baud_ = corvane::CVControlBaudRate_9600;
    bool keepLinkOpen_ = true;
    corvane::CVNode node_;
    std::map<std::string, corvane::CVNode> nodeCache_;
    std::vector<DeviceEventSink*> sinks_;
    std::vector<SerialLinkEventSink*> serialSinks_;
    WaitState* wait_ = nullptr;  // the member's wait under way, if any
    std::string reportedPortFailure_;  // the port's failure the operator was told of
};

} // namespace tdl
