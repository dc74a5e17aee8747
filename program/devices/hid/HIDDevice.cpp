/*
 * Talks to a board over USB HID: it finds and opens a device, then carries register writes and
 * reads as packets inside fixed-length reports. connect and ConnectToPath both end in Adopt, which
 * stores the handle, the report lengths and the IDs that later calls depend on. WriteTo and
 * ReadFrom throw when a call is not allowed, but report a failed transfer through Fail, which
 * counts it and tells the subscribed sinks. VerifyCommunications builds on these calls and on that
 * count to prove the link with a test write.
 */
#include "devices/hid/HIDDevice.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "devices/browse/HIDBrowseDialog.h"
#include "error/ProgramError.h"
#include "devices/hid/HidReply.h"
#include "devices/hid/SystemErrorText.h"
#include "hid/HidReportDescriptor.h"
#include "hid/HidapiTransport.h"
#include "devices/packet/I2CPacket.h"
#include "devices/packetlog/PacketLogging.h"
#include "ui/Ui.h"

namespace tdl {

namespace {

constexpr const char* kDeviceType = "USB-HID Device";
constexpr uint8_t kWriteReportId = 1;
constexpr uint8_t kReadReportId = 2;
constexpr uint8_t kOneBytePerItem = 0x20;
// These come on top of the first read, so one request waits for at most four reports.
constexpr int kReadRetries = 3;
constexpr int kVerifyTries = 3;
// Input reports still queued from an earlier, timed-out read are dropped
// before a request goes out, at most this many.
constexpr int kMaxStaleReports = 64;

// A negative value prints as its 32-bit pattern, so -1 gives FFFFFFFF; eight digits and the
// terminator fit the buffer.
std::string HexText(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(value));
    return text;
}

// After a read request has gone out, a failing log line must not stop the read.
void LogQuietly(const std::string& line) {
    try {
        PacketLogging::WriteLine(line);
    } catch (const plat::ProgramError&) {
    }
}

// The count is later cast to uint8_t, where 256 would silently become 0. A count of 0 is allowed.
void CheckByteCount(int16_t byteCount, const char* source) {
    if (byteCount < 0 || byteCount > 0xFF) throw plat::ProgramError(plat::kErrOverflow, source, "Overflow");
}

// Takes each wchar_t as one whole code point, as on Linux, and drops values of 0x110000 and above.
// U+00E9 takes the two-byte branch and becomes C3 A9.
std::string Utf8(const std::wstring& text) {
    std::string out;
    for (const wchar_t wc : text) {
        const auto c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

HIDDevice::HIDDevice() : HIDDevice(std::make_shared<plat::HidapiTransport>()) {}

HIDDevice::HIDDevice(std::shared_ptr<plat::IHidTransport> transport) : transport_(std::move(transport)) {}

HIDDevice::~HIDDevice() = default;

// The attributes outlive a disconnect, so the connected flag decides whether they are shown.
int32_t HIDDevice::ProductID() { return connected_ ? attributes_.productId : 0; }

int32_t HIDDevice::ProductVendorID() { return connected_ ? attributes_.vendorId : 0; }

std::string HIDDevice::productName() {
    if (!connected_) return "";
    std::wstring text;
    // The product string fits 126 bytes of UTF-16.
    if (!handle_->GetProductString(text, 63)) return "";
    return Utf8(text);
}

std::string HIDDevice::DeviceType() { return kDeviceType; }

bool HIDDevice::IsConnected() { return connected_; }

std::string HIDDevice::DevicePath() { return connected_ ? path_ : ""; }

std::string HIDDevice::FirmwareVersion() {
    // Disconnect does not reset these numbers, so the version of the last device adopted stays
    // readable.
    if (firmwareMajor_ < 0 || firmwareMinor_ < 0) return "unknown";
    char text[16];
    std::snprintf(text, sizeof text, "v%d.%d", firmwareMajor_, firmwareMinor_);
    return text;
}

// A single empty path fails the whole listing, while a system without HID devices gives an empty
// list and no error.
std::vector<std::string> HIDDevice::QueryForHID() {
    const char* source = "HIDDevice::QueryForHID";
    std::vector<std::string> paths;
    if (!transport_->Enumerate(paths)) throw plat::ProgramError(301, source, "Could not attach to PnP node");
    for (const std::string& path : paths)
        if (path.empty()) throw plat::ProgramError(301, source, "Could not get the name of this HID device");
    return paths;
}

plat::HidAttributes HIDDevice::GetHIDAttributes(plat::IHidHandle& handle) {
    plat::HidAttributes attributes;
    // Thrown rather than returned so that each caller decides: connect skips such a device,
    // ConnectToPath passes the error on.
    if (!handle.GetAttributes(attributes))
        throw plat::ProgramError(301, "HIDDevice::GetHIDAttributes", "Unable to get HID Attributes.");
    return attributes;
}

// A descriptor that cannot be read gives the fallback lengths. A malformed one gives lengths of 0,
// and WriteTo and ReadFrom then refuse every packet with error 302.
plat::HidReportLengths HIDDevice::GetCaps(plat::IHidHandle& handle) {
    std::vector<uint8_t> descriptor;
    if (!handle.GetReportDescriptor(descriptor))
        return {kFallbackReportLength, kFallbackReportLength, 0};
    plat::HidReportLengths lengths;
    plat::HidReportDescriptor::Parse(descriptor.data(), descriptor.size(), lengths); // all 0 when malformed
    return lengths;
}

// An ID of 0 never matches, so a request with an unset ID finds no device, not even one that
// reports 0.
bool HIDDevice::Matches(const plat::HidAttributes& attributes, int32_t productId, int32_t vendorId) const {
    return vendorId != 0 && productId != 0 && attributes.vendorId == vendorId && attributes.productId == productId;
}

void HIDDevice::Adopt(std::unique_ptr<plat::IHidHandle> handle, const std::string& path,
                      const plat::HidAttributes& attributes) {
    lengths_ = GetCaps(*handle);
    handle_ = std::move(handle); // closes the device held before
    path_ = path;
    attributes_ = attributes;
    connected_ = true;
    // The high byte is the major and the low byte the minor number, both printed in decimal:
    // 0x0123 becomes v1.35.
    firmwareMajor_ = static_cast<int16_t>(attributes.versionNumber >> 8);
    firmwareMinor_ = static_cast<int16_t>(attributes.versionNumber & 0xFF);
    // Raised last, so that a sink which queries this object during the event finds the new device
    // complete.
    Raise(Event::ConnectSuccess);
}

// Returns true at once, with no event, when the device held already has these IDs. Otherwise the
// first match in the listing is adopted. A device held before is replaced only on a match, so a
// failed search leaves it connected.
bool HIDDevice::connect(int32_t& productId, int32_t& vendorId) {
    if (connected_ && Matches(attributes_, productId, vendorId)) return true;
    std::vector<std::string> paths;
    try {
        paths = QueryForHID();
    } catch (const plat::ProgramError& e) {
        linkFailure_ = "the list of HID devices cannot be read (" + e.Description() + ")";
        throw;
    }
    // What each device present was found to be, for the reason of a failure.
    std::string seen;
    // A handle that is not adopted is closed at the end of its pass.
    for (const std::string& path : paths) {
        std::unique_ptr<plat::IHidHandle> handle = transport_->Open(path);
        if (!handle) {
            seen += "; " + path + " cannot be opened: " + SystemErrorText(transport_->LastOpenError());
            continue;
        }
        plat::HidAttributes attributes;
        try {
            attributes = GetHIDAttributes(*handle);
        } catch (const plat::ProgramError&) {
            seen += "; " + path + " does not tell its vendor and product IDs";
            continue; // one unreadable device does not stop the search
        }
        if (Matches(attributes, productId, vendorId)) {
            Adopt(std::move(handle), path, attributes);
            linkFailure_.clear();
            return true;
        }
        seen += "; " + path + " is vendor ID 0x" + HexText(attributes.vendorId) + ", product ID 0x" +
                HexText(attributes.productId);
    }
    const std::string wanted = "vendor ID 0x" + HexText(vendorId) + ", product ID 0x" + HexText(productId);
    // Each entry in the collected text starts with "; ", so it can follow this sentence directly.
    linkFailure_ = paths.empty() ? "no HID device is present (looked for " + wanted + ")"
                                 : "no HID device of " + wanted + " was found" + seen;
    return false;
}

// Accepts whatever device the path opens, without comparing IDs. Only a failed open returns false;
// unreadable attributes throw, and the device held before stays in place.
bool HIDDevice::ConnectToPath(const std::string& path) {
    std::unique_ptr<plat::IHidHandle> handle = transport_->Open(path);
    if (!handle) {
        linkFailure_ = path + " cannot be opened: " + SystemErrorText(transport_->LastOpenError());
        return false;
    }
    const plat::HidAttributes attributes = GetHIDAttributes(*handle);
    Adopt(std::move(handle), path, attributes);
    linkFailure_.clear();
    return true;
}

// The path, attributes and report lengths are kept on purpose of later use: VerifyCommunications
// still names the path in its failure text after disconnecting.
void HIDDevice::Disconnect() {
    if (!connected_) return;
    handle_.reset();
    connected_ = false;
}

// Only returns the chosen path; opening it is left to the caller. An empty result means either
// that nothing was found or that the operator cancelled.
std::string HIDDevice::Browse() {
    const std::vector<std::string> paths = QueryForHID();
    HIDBrowseDialog dialog;
    for (const std::string& path : paths)
        if (!path.empty()) dialog.AddDeviceName(path);
    if (dialog.DeviceNames().empty()) {
        plat::Ui().Message("There were no HID devices discovered on this system");
        return "";
    }
    dialog.Show();
    return dialog.CancelPressed() ? "" : dialog.SelectedDevice();
}

// Needs a connected device, a connector of -1 and a count of 0 to 255, else it throws. A transfer
// that fails after these checks does not throw but raises WriteFailure, so a caller must watch the
// events to notice it.
void HIDDevice::WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data, int16_t byteCount,
                        int16_t& connector) {
    const char* source = "HIDDevice::WriteTo";
    if (!connected_)
        throw plat::ProgramError(303, source,
                                 std::string("Cannot write packet to ") + kDeviceType + " because not connected.");
    if (connector != -1) throw plat::ProgramError(305, source, "ASPI is not expected parameter");
    CheckByteCount(byteCount, source);

    I2CPacket packet;
    // The extra 1 in the size check below is the report ID, which travels in front of the packet.
    packet.Init(processorId, parameterId, data, static_cast<uint8_t>(byteCount), kOneBytePerItem);
    // Sending it cut would write a wrong value to the board.
    if (packet.size() + 1 > lengths_.output)
        throw plat::ProgramError(302, source,
                                 "Attempt to write packet with too much data of " + std::to_string(packet.size() + 1) +
                                     " bytes.  Max is " + std::to_string(lengths_.output));

    // The report is sent at full length with zeros behind the packet. With an output length of 64
    // and a packet of 5 bytes, byte 0 holds the ID, bytes 1 to 5 the packet, and 58 zeros follow.
    std::vector<uint8_t> report(lengths_.output, 0);
    report[0] = kWriteReportId;
    const std::vector<uint8_t> bytes = packet.buffer();
    std::copy(bytes.begin(), bytes.begin() + packet.size(), report.begin() + 1);

    const int written = handle_->Write(report.data(), report.size());
    PacketLogging::WriteLine(PacketLogging::PacketLine(PacketLogging::kTxPrefix, report.data(), report.size(),
                                                       std::max(written, 0)));
    // The whole padded report must have gone out, not just the packet's own bytes.
    if (written != static_cast<int>(report.size()))
        Fail(Event::WriteFailure);
    else
        Raise(Event::WriteSuccess);
}

// Without this, a late answer to an earlier request for the same address could pass as the answer
// to the new one. A wait of 0 keeps the loop from blocking, and it stops at the first empty or
// failed read.
void HIDDevice::DropStaleReports() {
    std::vector<uint8_t> report(std::max<size_t>(lengths_.input, 1));
    for (int i = 0; i < kMaxStaleReports; ++i)
        if (handle_->Read(report.data(), report.size(), 0) <= 0) break;
}

int HIDDevice::ReadReport(std::vector<uint8_t>& report) {
    // Clearing keeps bytes of an earlier attempt from showing through when a shorter report
    // arrives. The buffer must hold at least one byte, which the length check in ReadFrom ensures.
    std::fill(report.begin(), report.end(), 0);
    report[0] = kReadReportId;
    const int received = handle_->Read(report.data(), report.size(), kReadWaitMs);
    if (received < 0)
        LogQuietly(std::string(PacketLogging::kRxErrorPrefix) + "Rx Error. Could not read an Input Report " +
                   std::to_string(kWriteReportId) + ". GetLastError code: " + std::to_string(handle_->LastError()));
    return received;
}

// Takes the wanted count in byteCount and returns the received count there. On a failed transfer
// byteCount becomes 0, while the vector is empty or zero-filled depending on the step that failed,
// so callers must test byteCount and not the vector.
std::vector<uint8_t> HIDDevice::ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                         int16_t& connector) {
    const char* source = "HIDDevice::ReadFrom";
    if (!connected_)
        throw plat::ProgramError(303, source,
                                 std::string("Cannot read packet from ") + kDeviceType + " because not connected.");
    if (connector != -1) throw plat::ProgramError(305, source, "ASPI is not expected parameter");
    CheckByteCount(byteCount, source);

    // Used twice: as the data of the request and as the result when no valid reply comes.
    const std::vector<uint8_t> zeros(byteCount, 0);
    I2CPacket request;
    request.Init(processorId, parameterId, zeros, static_cast<uint8_t>(byteCount), kOneBytePerItem);
    // The request goes out in an output report and its answer comes back in an
    // input report: it must fit both.
    for (const uint16_t limit : {lengths_.input, lengths_.output})
        if (request.size() + 1 > limit)
            throw plat::ProgramError(302, source,
                                     "Attempt to write READ Request with too much data of " +
                                         std::to_string(request.size() + 1) + " bytes.  Max is " +
                                         std::to_string(limit));

    DropStaleReports();
    std::vector<uint8_t> sent(lengths_.output, 0);
    sent[0] = kReadReportId;
    const std::vector<uint8_t> bytes = request.buffer();
    std::copy(bytes.begin(), bytes.begin() + request.size(), sent.begin() + 1);
    if (handle_->Write(sent.data(), sent.size()) != static_cast<int>(sent.size())) {
        Fail(Event::ReadFailure);
        byteCount = 0;
        return {};
    }

    // A report that does not answer this request (another address, a time-out
    // with nothing read) is followed by up to three retries.
    std::vector<uint8_t> report(lengths_.input, 0);
    int received = ReadReport(report);
    bool matched = HidReply::AddressMatches(sent, report, received);
    // The request is not sent again; each retry only waits for one more report. A time-out, which
    // reads 0 bytes, is retried, but a negative result is a read error and ends the loop.
    for (int retry = 1; received >= 0 && !matched && retry <= kReadRetries; ++retry) {
        LogQuietly(std::string(PacketLogging::kRxErrorPrefix) + "Read address does not match requested address.");
        LogQuietly(PacketLogging::PacketLine(PacketLogging::kTxPrefix, sent.data(), sent.size(), request.size()));
        LogQuietly("Retrying Rx: try # " + std::to_string(retry));
        received = ReadReport(report);
        matched = HidReply::AddressMatches(sent, report, received);
    }
    if (received >= 0)
        LogQuietly(PacketLogging::PacketLine(PacketLogging::kRxPrefix, report.data(), report.size(), received));

    I2CPacket reply;
    if (!matched || !HidReply::Parse(report, received, byteCount, reply)) {
        Fail(Event::ReadFailure);
        byteCount = 0;
        return zeros;
    }
    // The result covers the whole report without its ID, and the value stands at the front. A
    // report of 64 bytes with 2 data bytes gives a vector of 63 and a byteCount of 2.
    std::vector<uint8_t> result(received - 1, 0);
    if (reply.dataSize() > 0) {
        const std::vector<uint8_t> value = reply.data();
        std::copy(value.begin(), value.end(), result.begin());
    }
    byteCount = reply.dataSize();
    Raise(Event::ReadSuccess);
    return result;
}

// Proves the link by writing a test byte to the register, reading it back and restoring the old
// value. It changes the board for a moment, and a failed try drops the connection so that the next
// one opens the device afresh.
bool HIDDevice::VerifyCommunications(int32_t processorId, int32_t parameterId) {
    PacketLogging::WriteLine("Verifying Communications on sigProc=" + HexText(processorId) +
                             " and param=" + HexText(parameterId));
    if (!connected_) return false;

    auto readByte = [&]() -> std::optional<uint8_t> {
        int16_t count = 1, connector = -1;
        const std::vector<uint8_t> value = ReadFrom(processorId, parameterId, count, connector);
        // An empty result marks a failed read; a register that holds 0 still counts as read.
        if (count != 1 || value.empty()) return std::nullopt;
        return value[0];
    };
    auto writeByte = [&](uint8_t byte) {
        std::vector<uint8_t> value{byte};
        int16_t connector = -1;
        WriteTo(processorId, parameterId, value, 1, connector);
    };

    // The register's value, given back after the test write.
    std::optional<uint8_t> old = readByte();
    // Kept for the reconnects, which look for a device with the same IDs.
    int32_t vendorId = attributes_.vendorId;
    int32_t productId = attributes_.productId;

    bool verified = false;
    int tries = 0;
    while (tries < kVerifyTries && !verified) {
        ++tries;
        // On the first try the device is normally still held and connect returns at once; after a
        // Disconnect it searches again.
        if (!connect(productId, vendorId)) continue;
        if (!old) old = readByte();
        if (!old) { // never overwrite a value that could not be kept
            Disconnect();
            continue;
        }
        // Reset here so that the count covers just the test write and the read that follows it.
        failureCount_ = 0;
        writeByte(0x80);
        const std::optional<uint8_t> back = readByte();
        // Any non-zero byte is accepted, so a register that does not hold 0x80 exactly can still
        // pass.
        const bool answered = failureCount_ == 0 && back && *back != 0;
        // Restored before the outcome is judged, so the old value is sent back even when the test
        // failed.
        writeByte(*old);
        if (!answered) {
            Disconnect();
        } else {
            // The value read here is discarded, and a failure does not change the verdict.
            readByte();
            verified = true;
        }
    }
    if (verified) {
        linkFailure_.clear();
    } else if (linkFailure_.empty()) {
        linkFailure_ = path_ + " did not answer the check of its register after " + std::to_string(tries) + " tries";
    }
    PacketLogging::WriteLine(verified ? "Communications verified after " + std::to_string(tries) + " tries"
                                      : "ERROR: Communication verification failed after " + std::to_string(tries) +
                                            " tries");
    return verified;
}

// A recorded failure comes first even while connected, for instance after ConnectToPath failed
// with another device still held. An empty text means connected with no failure on record.
std::string HIDDevice::LinkFailureReason() {
    if (!linkFailure_.empty()) return linkFailure_;
    return connected_ ? std::string() : std::string("not connected (no connection to a board was asked for)");
}

// Null and repeated sinks are ignored, so each sink hears an event once. The list holds plain
// pointers and owns nothing: a sink must unsubscribe before it is destroyed.
void HIDDevice::Subscribe(DeviceEventSink* sink) {
    if (sink != nullptr && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void HIDDevice::Unsubscribe(DeviceEventSink* sink) {
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

// Transfer failures must pass through here and not straight to Raise, because VerifyCommunications
// relies on the count.
void HIDDevice::Fail(Event event) {
    ++failureCount_;
    Raise(event);
}

// Every event carries 0 for its arguments.
void HIDDevice::Raise(Event event) {
    const std::vector<DeviceEventSink*> sinks = sinks_; // a sink may unsubscribe while called
    for (DeviceEventSink* sink : sinks) {
        // A sink removed by an earlier one during this event may be gone already, so it is
        // skipped. One added during the event is first called for the next.
        if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) continue;
        switch (event) {
        case Event::WriteFailure: sink->WriteFailure(0, 0); break;
        case Event::ReadFailure: sink->ReadFailure(0, 0); break;
        case Event::WriteSuccess: sink->WriteSuccess(0, 0); break;
        case Event::ReadSuccess: sink->ReadSuccess(0, 0); break;
        case Event::ConnectSuccess: sink->ConnectSuccess(0); break;
        }
    }
}

} // namespace tdl
