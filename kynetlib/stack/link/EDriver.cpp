/*
 * Sends and receives whole Ethernet frames on one capture adapter. The constructor settles the
 * adapter name, opens the capture, sets the filter and reads the adapter's own address, and throws
 * if one of these steps fails, so the loops only ever run on a complete driver. The receive loop
 * then hands each accepted frame to the client, while Write sends one frame per request. The
 * adapter list behind the name lookup is shared by the whole process under its own mutex.
 */
#include "stack/link/EDriver.h"

#include "stack/core/KySystemError.h"
#include "stack/link/CommDriverClient.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

namespace ky {

namespace {

// The process's adapter list: read on first use, kept for good.
struct AdapterCache {
    std::mutex mutex;
    bool read = false;
    std::vector<plat::CaptureAdapter> adapters;
};

// Returns a copy made under the mutex, so callers can walk the list without holding it.
std::vector<plat::CaptureAdapter> Adapters()
{
    static AdapterCache* cache = new AdapterCache; // outlives every driver and exit-time user
    std::lock_guard<std::mutex> guard(cache->mutex);
    // The flag takes the result of the read, so a failed read is tried again at the next call.
    if (!cache->read)
        cache->read = plat::CaptureAdapterList::Read(cache->adapters);
    return cache->adapters;
}

void FillRows(EDriver::Row* rows, uint32_t count, bool descriptions)
{
    if (rows == nullptr)
        return;
    // Cleared before the list is fetched, so rows beyond its end read as empty strings: with 3
    // adapters and 32 rows, rows 3 to 31 stay empty.
    for (uint32_t i = 0; i < count; ++i)
        rows[i][0] = '\0';
    const std::vector<plat::CaptureAdapter> adapters = Adapters();
    for (uint32_t i = 0; i < count && i < adapters.size(); ++i)
        std::snprintf(rows[i], EDriver::kRowSize, "%s",
                      (descriptions ? adapters[i].description : adapters[i].name).c_str());
}

constexpr uint32_t kDefaultNetmask = 0xFFFFFF00; // 255.255.255.0

} // namespace

EDriver::EDriver(const DriverSettings& settings, CommDriverClient<EDriver>* client)
    : CommDriver(settings), client_(client)
{
    const char* given = settings_.GetAdapterName();
    if (given == nullptr || given[0] == '\0') {
        Row names[kMaxAdapterNames];
        GetAdapterNames(names, kMaxAdapterNames);
        const uint32_t index = settings_.GetCommID();
        // An ID of 32 or more would index past the rows, so it yields an empty name instead.
        const char* chosen = index < kMaxAdapterNames ? names[index] : "";
        // A row holds at most 1023 characters, just what the settings text accepts, so the length
        // is never refused.
        settings_.SetAdapterName(chosen, static_cast<uint32_t>(std::strlen(chosen)));
    }
    // GetText is never null, whereas GetAdapterName is null for other link types and could not
    // initialise a string.
    const std::string adapter = settings_.GetText();
    try {
        rxWake_ = std::make_unique<plat::WakeEvent>();
    } catch (const std::system_error& e) {
        throw KySystemError("", e.code().value());
    }

    if (!capture_.Open(adapter, kSnapshotLength, true, kReadTimeoutMs))
        throw KySystemError(capture_.Error());

    plat::CaptureAdapter entry;
    // The mask comes from the list entry at the comm ID; an ID beyond the list or an entry without
    // a mask gets the default.
    const uint32_t netmask =
        GetAdapterEntry(settings_.GetCommID(), entry) && entry.hasNetmask ? entry.netmask : kDefaultNetmask;
    if (!capture_.SetFilter(kFilter, netmask))
        throw KySystemError(capture_.Error());

    if (!plat::ReadHardwareAddress(adapter, ownAddress_))
        throw KySystemError("Unable to acquire adaptor's MAC address.");
}

EDriver::~EDriver() = default;

void EDriver::GetAdapterNames(Row* rows, uint32_t count)
{
    FillRows(rows, count, false);
}

void EDriver::GetAdapterDescriptions(Row* rows, uint32_t count)
{
    FillRows(rows, count, true);
}

bool EDriver::GetAdapterEntry(uint32_t index, plat::CaptureAdapter& entry)
{
    const std::vector<plat::CaptureAdapter> adapters = Adapters();
    if (index >= adapters.size())
        return false;
    entry = adapters[index];
    return true;
}

void EDriver::GetOwnMAC(uint8_t destination[6]) const
{
    std::memcpy(destination, ownAddress_.data(), ownAddress_.size());
}

uint32_t EDriver::RxLoop()
{
    try {
        while (!stop_.load()) {
            const uint8_t* frame = nullptr;
            size_t length = 0;
            // Waits on the wake descriptor beside the capture, so WakeRx can end the wait early; a
            // time-out just leads back to the stop test.
            const plat::PacketCapture::Read read = capture_.Next(frame, length, rxWake_->Fd());
            if (read == plat::PacketCapture::Read::TimedOut)
                continue;
            if (read == plat::PacketCapture::Read::Failed)
                break;
            // The stop may have come during the wait; a frame read meanwhile is dropped rather
            // than passed to a client that is shutting down.
            if (stop_.load())
                break;
            if (!IsDelivered(frame, length, ownAddress_))
                continue;
            // The frame pointer comes from the capture and is set anew in each round. A standard
            // exception thrown by the client also lands in the handler below and ends reception.
            client_->OnDriverData(frame, static_cast<uint32_t>(length), kBytesReceived);
        }
    } catch (const std::exception&) {
        // Ends the receive loop, as a read error does.
    }
    return 0;
}

bool EDriver::IsDelivered(const uint8_t* frame, size_t length, const plat::MacAddress& own)
{
    // The adapter's own transmissions come back to the capture.
    if (length >= 12 && std::memcmp(frame + 6, own.data(), own.size()) == 0)
        return false;
    // Exactly 178 bytes still pass, 179 do not. Frames under 12 bytes have no complete source
    // address in bytes 6 to 11 and are judged by length alone.
    return length <= static_cast<size_t>(kSnapshotLength);
}

void EDriver::WakeRx()
{
    rxWake_->Signal();
}

void EDriver::Write(TxRequest& request)
{
    try {
        request.status = capture_.SendFrame(request.buffer, request.length) ? TxRequest::kSent : TxRequest::kFailed;
    } catch (...) {
        // Nothing leaves this method as an exception; the sender learns of it through the status.
        request.status = TxRequest::kPartial;
    }
}

} // namespace ky
