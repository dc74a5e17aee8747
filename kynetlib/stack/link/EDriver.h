#pragma once
// Byte driver of the raw Ethernet link (driver type 2), under the Ethernet
// frame: whole Ethernet frames on one adapter through the packet-capture
// library. Only frames sent to the system's multicast address
// 03:7A:3C:00:00:00 are captured; frames whose source is the adapter's own
// address (its own transmissions) are never delivered.
//
// The adapter is the settings' adapter name, or, when that is empty, the
// commId-th (0-based) of the first 32 adapters of the capture library's list.
// The list is read once per process on first use and kept (read again at the
// next use when reading failed); the static list functions serve the
// mediator's adapter listings.
//
// Threads: the receive loop waits for a frame up to 10 ms at a time beside a
// wake descriptor, so StopThreads ends it at once. A frame is sent on the
// sender's thread, or on the transmit thread when sends queue up
// (CommDriver). Frames go to the client one per OnDriverData call (kind 5),
// at most 178 bytes each.
// Errors: the constructor throws KySystemError with the capture library's
// text (adapter, filter) or "Unable to acquire adaptor's MAC address.".
#include "net/CaptureAdapterList.h"
#include "net/HardwareAddress.h"
#include "net/PacketCapture.h"
#include "serial/WakeEvent.h"
#include "stack/link/CommDriver.h"

#include <cstdint>
#include <memory>

namespace ky {

template <class Driver>
class CommDriverClient;

class EDriver : public CommDriver {
public:
    static constexpr uint32_t kStopTimeoutMs = 1000;
    static constexpr int kSnapshotLength = 178;
    static constexpr int kReadTimeoutMs = 10;
    static constexpr uint32_t kMaxAdapterNames = 32;
    static constexpr uint32_t kRowSize = 1024;
    static constexpr char kFilter[] = "( ether dst 03:7A:3C:00:00:00 )";
    using Row = char[kRowSize];

    EDriver(const DriverSettings& settings, CommDriverClient<EDriver>* client);
    ~EDriver() override;

    // Rows of the adapters' names / descriptions in list order, at most
    // count; the first character of every one of the count rows is cleared
    // first. A row holds at most 1023 characters and a NUL.
    static void GetAdapterNames(Row* rows, uint32_t count);
    static void GetAdapterDescriptions(Row* rows, uint32_t count);
    // The list entry at the index, or false beyond the list.
    static bool GetAdapterEntry(uint32_t index, plat::CaptureAdapter& entry);

    void GetOwnMAC(uint8_t destination[6]) const;
    // Whether a captured frame goes up to the client: not one of the
    // adapter's own transmissions, and no longer than the snapshot length.
    static bool IsDelivered(const uint8_t* frame, size_t length, const plat::MacAddress& own);
    const char* AdapterName() const { return settings_.GetAdapterName(); }

protected:
    uint32_t RxLoop() override;
    void Write(TxRequest& request) override;
    void WakeRx() override;

private:
    plat::PacketCapture capture_;
    std::unique_ptr<plat::WakeEvent> rxWake_;
    plat::MacAddress ownAddress_ {};
    CommDriverClient<EDriver>* client_;
};

} // namespace ky
