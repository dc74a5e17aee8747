/*
 * Runs a login as blocking request-and-reply steps over a byte stream. Authenticate drives it:
 * Exchange transmits a request down the chain and waits, Receive gathers bytes from below until
 * MessageLength is met and signals, and Evaluate, which uses no object state, judges the reply.
 * The first step that times out or yields anything but Continue ends the run, and SetOutcome keeps
 * its result. The mutex covers only the reply buffers; the result fields have no lock, so read
 * them after Authenticate returns.
 */
#include "stack/link/PlainTextAuthenticator.h"

#include "stack/core/KySystemError.h"
#include "stack/core/KynetPacket.h"
#include "stack/core/PktBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace ky {

namespace {

constexpr uint8_t kNegotiation = 0;
constexpr uint8_t kPlainText = 1;
constexpr uint8_t kVersion = 1;
// The meaning of a code depends on the protocol byte and the step: 2 ends a negotiation without a
// login, but in a plain-text reply it accepts the password.
constexpr uint16_t kCodeRefused = 0;
constexpr uint16_t kCodeUserNameAccepted = 1;
constexpr uint16_t kCodeNoAuthentication = 2;
constexpr uint16_t kCodePasswordAccepted = 2;
constexpr uint16_t kCodeProtocolList = 6;
constexpr uint16_t kRequestNegotiate = 3;
constexpr uint16_t kRequestUserName = 4;
constexpr uint16_t kRequestPassword = 5;
constexpr size_t kEntrySize = 4;
// A reply never needs more than a header and a full message text.
constexpr size_t kMaxReply = PlainTextAuthenticator::kHeaderSize + 4 + PlainTextAuthenticator::kMessageSize;

using Outcome = PlainTextAuthenticator::Outcome;

Outcome Fail(uint32_t result, const char* message)
{
    Outcome o;
    o.kind = Outcome::Failed;
    o.result = result;
    o.message = message;
    return o;
}

// A server's refusal: its result code and text, both inside the reply.
Outcome Refusal(const uint8_t* reply, size_t length, const char* unexpected)
{
    // Both callers have checked that the 6 header bytes are present. The data is a 4-byte result
    // code and then text: a data length of 9 needs a 15-byte reply, with the code at 6 to 9 and 5
    // text bytes from 10.
    const size_t dataLength = KynetPacket::ReadU16(reply + 4);
    if (dataLength < 4 || PlainTextAuthenticator::kHeaderSize + dataLength > length)
        return Fail(PlainTextAuthenticator::kUnexpectedContents, unexpected);
    Outcome o;
    o.kind = Outcome::Failed;
    o.result = KynetPacket::ReadU32(reply + 6);
    const size_t textLength = std::min(dataLength - 4, PlainTextAuthenticator::kMessageSize - 1);
    o.message.assign(reinterpret_cast<const char*>(reply + 10), textLength);
    // The text ends at its first NUL, as a C string would.
    o.message.resize(std::strlen(o.message.c_str()));
    return o;
}

} // namespace

PlainTextAuthenticator::PlainTextAuthenticator(PktHandlerChain* lower, const AuthenticationSettings& authentication,
                                               uint32_t stepTimeoutMs)
    : lower_(lower), authentication_(authentication), stepTimeoutMs_(stepTimeoutMs)
{
    if (lower == nullptr)
        throw KySystemError("Null PktHandlerChain pointer passed to CTOR of PlainTextAuthenticator!", EINVAL);
    // Links both ways: through the first call replies reach Receive, through the second Transmit
    // reaches the lower link.
    lower_->SetUpper(this);
    SetLower(lower_);
}

PlainTextAuthenticator::~PlainTextAuthenticator()
{
    // The lower link is used here, so it must outlive this object; the owner may delete it only
    // afterwards.
    lower_->ClearUpper();
    ClearLower();
    ::explicit_bzero(&authentication_, sizeof authentication_);
}

const char* PlainTextAuthenticator::ResultName(uint32_t result)
{
    switch (result) {
    case kInvalidUserName: return "AUTH_ERRCODE_INVALID_USERNAME";
    case kInvalidPassword: return "AUTH_ERRCODE_INVALID_PASSWORD";
    case kInvalidSettings: return "AUTH_ERRCODE_INVALID_SETTINGS";
    case kNegotiationTimeout: return "AUTH_ERRCODE_NEGOTIATION_TIMEOUT";
    case kNegotiationRejected: return "AUTH_ERRCODE_NEGOTIATION_REJECTED";
    case kAuthenticationTimeout: return "AUTH_ERRCODE_AUTHENTICATION_TIMEOUT";
    case kUnexpectedContents: return "AUTH_ERRCODE_UNEXPECTED_PACKET_CONTENTS";
    case kUnsupportedProtocol: return "AUTH_ERRCODE_UNSUPPORTED_PROTOCOL";
    case kUnrecognizedProtocol: return "AUTH_ERRCODE_UNRECOGNIZED_PROTOCOL";
    case kUnknownError: return "AUTH_ERRCODE_UNKNOWN_ERROR";
    case kSuccess: return "AUTH_ERRCODE_SUCCESS";
    default: return "Unrecognized Authentication Return Code";
    }
}

std::string PlainTextAuthenticator::GetMessage() const
{
    // Success and wrong settings set no text, and a server may refuse with an empty one; these
    // fall back to the name of the code.
    return message_.empty() ? ResultName(result_) : message_;
}

std::vector<uint8_t> PlainTextAuthenticator::Request(Step step, const char* text)
{
    if (step == Step::Negotiate)
        return {kNegotiation, kVersion, 0x00, kRequestNegotiate, 0x00, 0x00};
    // The cut keeps the length within the single byte written below, the high byte being fixed at
    // 0. The text goes out without its ending zero: "admin" as user name gives 1, 1, 0, 4, 0, 5
    // and five characters. Null text gives length 0.
    const size_t length = text != nullptr ? strnlen(text, AuthenticationSettings::kTextSize - 1) : 0;
    std::vector<uint8_t> request = {kPlainText, kVersion, 0x00,
                                    step == Step::UserName ? uint8_t(kRequestUserName) : uint8_t(kRequestPassword),
                                    0x00, static_cast<uint8_t>(length)};
    request.insert(request.end(), text, text + length);
    return request;
}

size_t PlainTextAuthenticator::MessageLength(const uint8_t* header)
{
    // In a protocol list the field counts entries, not bytes: 2 entries make 6 + 2 * 4 = 14 bytes,
    // while a value of 2 in any other message makes 8. The result can exceed what Receive stores,
    // so the caller must cap it.
    const size_t count = KynetPacket::ReadU16(header + 4);
    const bool list = header[0] == kNegotiation && KynetPacket::ReadU16(header + 2) == kCodeProtocolList;
    return kHeaderSize + (list ? count * kEntrySize : count);
}

PlainTextAuthenticator::Outcome PlainTextAuthenticator::Evaluate(Step step, const uint8_t* reply, size_t length)
{
    if (step == Step::Negotiate) {
        const char* unexpected = "Unexpected response from server during negotiation.";
        if (reply == nullptr || length < kHeaderSize || reply[0] != kNegotiation || reply[1] != kVersion)
            return Fail(kUnexpectedContents, unexpected);
        switch (KynetPacket::ReadU16(reply + 2)) {
        case kCodeRefused:
            return Refusal(reply, length, unexpected);
        // Ends the exchange successfully before any user name or password is sent.
        case kCodeNoAuthentication: {
            Outcome o;
            o.kind = Outcome::Succeeded;
            return o;
        }
        case kCodeProtocolList: {
            const size_t entries = KynetPacket::ReadU16(reply + 4);
            for (size_t i = 0; i < entries; ++i) {
                const size_t at = kHeaderSize + i * kEntrySize;
                // The entry count is the server's claim, so the loop also stops at the bytes
                // present. A list cut to the 4106 bytes Receive keeps is searched for its first
                // 1025 entries only.
                if (at + kEntrySize > length)
                    break;
                if (reply[at] == kPlainText && reply[at + 1] == kVersion) {
                    Outcome o;
                    o.kind = Outcome::Continue;
                    return o;
                }
            }
            return Fail(kUnsupportedProtocol, "Server does not support any recognized authentication protocols.");
        }
        // These low codes count as unexpected contents; only codes above 6 reach the default and
        // become an unknown error.
        case 1:
        case 3:
        case 4:
        case 5:
            return Fail(kUnexpectedContents, unexpected);
        default:
            return Fail(kUnknownError,
                        "Unknown error occured while attempting to negotiate authentication with server.");
        }
    }
    const bool user = step == Step::UserName;
    const char* wrongProtocol = user ? "Unexpected protocol specified by server during username authentication."
                                     : "Unexpected protocol specified by server during password authentication.";
    const char* unexpected = user ? "Unexpected response from server during username authentication."
                                  : "Unexpected response from server during password authentication.";
    // Two bytes are enough to tell a wrong protocol, so this is tested before the full header.
    // Both failures share one result code and differ only in their text.
    if (reply == nullptr || length < 2 || reply[0] != kPlainText || reply[1] != kVersion)
        return Fail(kUnexpectedContents, wrongProtocol);
    if (length < kHeaderSize)
        return Fail(kUnexpectedContents, unexpected);
    const uint16_t code = KynetPacket::ReadU16(reply + 2);
    if (code == kCodeRefused)
        return Refusal(reply, length, unexpected);
    // Each step accepts only its own code: 1 for the user name, 2 for the password. A 1 in answer
    // to the password is therefore a failure, not a repeat of the step before.
    if (code == (user ? kCodeUserNameAccepted : kCodePasswordAccepted)) {
        Outcome o;
        o.kind = user ? Outcome::Continue : Outcome::Succeeded;
        return o;
    }
    return Fail(kUnexpectedContents, unexpected);
}

uint32_t PlainTextAuthenticator::Receive(PktBuffer** packet)
{
    const PktBuffer* first = packet != nullptr ? *packet : nullptr;
    if (first == nullptr)
        return pkt::RxPass;
    bool whole = false;
    {
        std::lock_guard<std::mutex> guard(replyMutex_);
        for (const PktBuffer* b = first; b != nullptr; b = b->GetNext()) {
            if (b->GetData() == nullptr)
                continue;
            // Limits what a peer can make this object store to kMaxReply, 6 + 4 + 4096 = 4106
            // bytes. With 4100 gathered there is room for 6, so a 10-byte segment loses its last
            // 4. The inner min keeps the unsigned subtraction from wrapping.
            const size_t room = kMaxReply - std::min(kMaxReply, gathered_.size());
            const size_t take = std::min<size_t>(room, b->GetLength());
            gathered_.insert(gathered_.end(), b->GetData(), b->GetData() + take);
        }
        // A reply is whole when its header and all the data it announces have
        // arrived; one announcing more than any reply may hold is judged as
        // it stands once the limit is reached.
        if (!replyWhole_ && gathered_.size() >= kHeaderSize) {
            // Without the cap, a message announcing more than 4106 bytes would never be complete,
            // since gathering stops there, and the step would run into its time-out.
            const size_t needed = std::min(MessageLength(gathered_.data()), kMaxReply);
            if (gathered_.size() >= needed) {
                // Bytes beyond the announced length are dropped, not kept as the start of another
                // reply. replyWhole_ then blocks any further reply until Exchange clears it.
                reply_.assign(gathered_.begin(), gathered_.begin() + static_cast<std::ptrdiff_t>(needed));
                gathered_.clear();
                replyWhole_ = true;
                whole = true;
            }
        }
    }
    if (whole)
        replyReady_.signal();
    return pkt::RxPass;
}

bool PlainTextAuthenticator::Exchange(Step step, const char* text, std::vector<uint8_t>& reply)
{
    {
        // Whatever came before this request does not answer it.
        std::lock_guard<std::mutex> guard(replyMutex_);
        gathered_.clear();
        reply_.clear();
        replyWhole_ = false;
    }
    // A signal left from an earlier step would end the wait at once with an empty reply. The reset
    // must come before Transmit, because a fast reply can signal before the wait begins.
    replyReady_.reset();
    std::vector<uint8_t> request = Request(step, text);
    PktBuffer segment(request.data(), static_cast<uint32_t>(request.size()));
    PktBuffer* chain = &segment;
    Transmit(&chain);
    ::explicit_bzero(request.data(), request.size());
    // A true return means the time ran out; `reply` is then left as the caller passed it.
    if (replyReady_.timedwait(stepTimeoutMs_))
        return false;
    std::lock_guard<std::mutex> guard(replyMutex_);
    reply = reply_;
    return true;
}

void PlainTextAuthenticator::SetOutcome(const Outcome& outcome)
{
    result_ = outcome.result;
    message_ = outcome.message;
}

bool PlainTextAuthenticator::Authenticate()
{
    // Checked before anything is sent, so other settings cause no traffic.
    if (authentication_.GetType() != AuthenticationSettings::kPlainText) {
        SetOutcome(Fail(kInvalidSettings, ""));
        return false;
    }
    std::vector<uint8_t> reply;
    if (!Exchange(Step::Negotiate, nullptr, reply)) {
        SetOutcome(Fail(kNegotiationTimeout, "Negotiation transaction timed out."));
        return false;
    }
    Outcome outcome = Evaluate(Step::Negotiate, reply.data(), reply.size());
    // Covers both a failure and a server that wants no login, hence the comparison in the return.
    if (outcome.kind != Outcome::Continue) {
        SetOutcome(outcome);
        return outcome.kind == Outcome::Succeeded;
    }
    if (!Exchange(Step::UserName, authentication_.GetUserName(), reply)) {
        SetOutcome(Fail(kAuthenticationTimeout, "Authentication of username with server timed out."));
        return false;
    }
    outcome = Evaluate(Step::UserName, reply.data(), reply.size());
    // For this step Evaluate yields only Continue or Failed, so everything else is a failure.
    if (outcome.kind != Outcome::Continue) {
        SetOutcome(outcome);
        return false;
    }
    if (!Exchange(Step::Password, authentication_.GetPassword(), reply)) {
        SetOutcome(Fail(kAuthenticationTimeout, "Authentication of password with server timed out."));
        return false;
    }
    outcome = Evaluate(Step::Password, reply.data(), reply.size());
    // Stored on success too, which leaves kSuccess and an empty text.
    SetOutcome(outcome);
    return outcome.kind == Outcome::Succeeded;
}

} // namespace ky
