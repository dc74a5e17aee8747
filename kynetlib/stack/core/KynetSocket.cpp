/*
 * Turns a session's calls into packets for one peer, and each packet from that peer into one
 * callback per session. The send calls meet in SendWithHeader, which checks the size, chains
 * header, body and caller data on the stack and passes the chain to Transmit. Received packets
 * come through OnReceive, which flattens and parses them, settles answer debts and then walks the
 * sessions. The session list, the debts and the answer hook share sessionLock_, so a change made
 * on another thread falls before or after a whole dispatch, not inside it.
 */
#include "stack/core/KynetSocket.h"

#include "stack/core/IKynetRxProtocol.h"
#include "stack/core/KynetPacket.h"
#include "stack/core/PktBuffer.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace ky {

KynetSocket::KynetSocket(uint32_t peerAddress, uint32_t libraryAddress, KynetAnswerDebts::Clock::duration debtBound)
    : peerAddress_(peerAddress), libraryAddress_(libraryAddress), debts_(peerAddress, debtBound)
{
}

KynetSocket::~KynetSocket() = default;

uint32_t KynetSocket::SendWithHeader(uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t kind,
                                     uint32_t target, const uint8_t* body, uint32_t bodyLength, PktBuffer* data)
{
    // TotalLength adds up in 64 bits, so a chain of very long segments cannot wrap round to a
    // small number and pass the size check.
    const uint64_t dataLength = data == nullptr ? 0 : data->TotalLength();
    if (KynetPacket::kHeaderSize + bodyLength + dataLength > KynetPacket::kMaxSize)
        return kBadValue;

    uint8_t header[KynetPacket::kHeaderSize];
    // Destination 0 stands for the socket's own peer. Both request calls pass 0; replies and short
    // messages pass on the destination their caller names.
    KynetPacket::WriteHeader(header, libraryAddress_, destination != 0 ? destination : peerAddress_, protocolClass,
                             service, kind, target);
    // The chain is linked from back to front: data, then body, then header. With no body, as for a
    // short message, the header points straight at the data. Both segments and the header bytes
    // live in this stack frame, so nothing further down may keep a pointer to them after Transmit
    // returns.
    PktBuffer bodySegment(body, bodyLength, data);
    PktBuffer headerSegment(header, sizeof header, bodyLength != 0 ? &bodySegment : data);
    PktBuffer* packet = &headerSegment;
    return Transmit(&packet);
}

uint32_t KynetSocket::SendExtendedRequest(uint8_t protocolClass, uint8_t service, uint8_t command,
                                          uint8_t commandSet, uint32_t target, PktBuffer* data)
{
    const uint8_t body[2] = {command, commandSet};
    return SendWithHeader(0, protocolClass, service, KynetPacket::Request, target, body, sizeof body, data);
}

uint32_t KynetSocket::SendBasicRequest(uint8_t protocolClass, uint8_t service, uint8_t command, uint32_t target,
                                       PktBuffer* data)
{
    const uint8_t body[1] = {command};
    return SendWithHeader(0, protocolClass, service, KynetPacket::Request, target, body, sizeof body, data);
}

uint32_t KynetSocket::SendShortMessage(uint32_t destination, uint8_t protocolClass, uint8_t service,
                                       uint32_t target, PktBuffer* data)
{
    return SendWithHeader(destination, protocolClass, service, KynetPacket::ShortMessage, target, nullptr, 0, data);
}

uint32_t KynetSocket::SendReply(uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t severity,
                                uint16_t code, uint32_t target, PktBuffer* data)
{
    const uint64_t dataLength = data == nullptr ? 0 : data->TotalLength();
    // Keeps the length small enough for the single byte it gets below, where a value such as 256
    // would turn into 0. SendWithHeader then checks the packet as a whole.
    if (dataLength > KynetPacket::kMaxSize - KynetPacket::kStatusHeaderSize)
        return kBadValue;
    // Byte 0 is the severity, bytes 1 and 2 the code (filled in by WriteU16) and byte 3 the length
    // of the data that follows.
    uint8_t body[4] = {severity, 0, 0, uint8_t(dataLength)};
    KynetPacket::WriteU16(body + 1, code);
    return SendWithHeader(destination, protocolClass, service, KynetPacket::Reply, target, body, sizeof body, data);
}

void KynetSocket::AddSession(IKynetRxProtocol* session)
{
    if (session == nullptr)
        return;
    std::lock_guard<CriticalSection> guard(sessionLock_);
    // A session listed twice would get every packet twice, so a repeated add changes nothing.
    if (std::find(sessions_.begin(), sessions_.end(), session) == sessions_.end())
        sessions_.push_back(session);
}

// When called from another thread than the receive thread, this returns only after a running
// dispatch has ended, so the session gets no further call from this socket. Removing a session
// that is not in the list does nothing.
void KynetSocket::RemoveSession(IKynetRxProtocol* session)
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
}

size_t KynetSocket::SessionCount()
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    return sessions_.size();
}

void KynetSocket::OweAnswer(uint32_t target)
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    debts_.Open(target);
}

// Ends the debt without an answer having come; the receive path reports a real answer through
// Delivered instead.
void KynetSocket::ForgoAnswer(uint32_t target)
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    debts_.End(target);
}

// The question and the opening of the debt happen in one hold of the lock, so an answer cannot be
// delivered between them. Without that, a debt could be opened just after the answer that should
// have ended it. An empty `answered` counts as not answered.
void KynetSocket::OweAnswerAgainForBound(uint32_t target, const std::function<bool()>& answered)
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    if (answered && answered())
        return;
    debts_.Open(target);
}

void KynetSocket::OweAnswerAgainUntilNextAnswer(uint32_t target, std::chrono::milliseconds atMost,
                                                const std::function<bool()>& answered)
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    // Same check in the same hold as above; only the kind of debt differs, since this one has its
    // own time limit and need not wait for an answer that names `target`.
    if (answered && answered())
        return;
    debts_.OpenForNextAnswer(target, atMost);
}

bool KynetSocket::OwesAnswer(uint32_t localAddress)
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    return debts_.Owes(localAddress);
}

size_t KynetSocket::OwedAnswerCount()
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    return debts_.Count();
}

void KynetSocket::SetAnswerHook(std::function<void(uint32_t target)> hook)
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    answerHook_ = std::move(hook);
}

bool KynetSocket::IsAwaited(uint32_t target)
{
    std::lock_guard<CriticalSection> guard(sessionLock_);
    for (IKynetRxProtocol* session : sessions_)
        if (session->IsAwaiting(target))
            return true;
    return false;
}

uint32_t KynetSocket::OnReceive(PktBuffer** packet)
{
    if (packet == nullptr || *packet == nullptr)
        return pkt::RxTaken;
    uint8_t copy[KynetPacket::kMaxSize];
    // The packet may be spread over several segments, while Parse works on one run of bytes.
    // Anything beyond the buffer's size is left out.
    const size_t length = (*packet)->CopyOut(copy, sizeof copy);
    KynetPacket p;
    // Rejected before the lock is taken, so a malformed packet ends no debt and reaches no
    // session.
    if (!p.Parse(copy, length) || p.dispatch == KynetPacket::Dispatch::None)
        return pkt::RxTaken;

    std::lock_guard<CriticalSection> guard(sessionLock_);
    // Only these two kinds count as answers. A request from the peer leaves the debts as they are,
    // even if it names an address that is owed one.
    if (p.dispatch == KynetPacket::Dispatch::ShortMessage || p.dispatch == KynetPacket::Dispatch::Reply) {
        debts_.Delivered(p.target);
        if (answerHook_)
            answerHook_(p.target);
    }
    // A snapshot, so that a session leaving during the dispatch cannot upset
    // the walk; a session that has left is no longer called.
    IKynetRxProtocol* snapshot[64];
    std::vector<IKynetRxProtocol*> large;
    IKynetRxProtocol** sessions = snapshot;
    const size_t count = sessions_.size();
    // Up to 64 sessions are copied to the stack without a heap allocation; from 65 on the vector
    // holds the copy.
    if (count > std::size(snapshot)) {
        large = sessions_;
        sessions = large.data();
    } else {
        std::copy(sessions_.begin(), sessions_.end(), snapshot);
    }
    for (size_t i = 0; i < count; ++i) {
        IKynetRxProtocol* session = sessions[i];
        // Looked up again because an earlier callback may have removed this session. The first
        // needs no check, as no callback has run since the copy. A session added during the walk
        // is not in the copy and starts with the next packet.
        if (i != 0 && std::find(sessions_.begin(), sessions_.end(), session) == sessions_.end())
            continue;
        switch (p.dispatch) {
        case KynetPacket::Dispatch::GroupRequest:
            session->OnGroupRequest(p.source, p.destination, p.protocolClass, p.service, p.target, p.command,
                                    p.dataLength, p.data);
            break;
        case KynetPacket::Dispatch::Request:
            session->OnRequest(p.source, p.destination, p.protocolClass, p.service, p.target, p.command,
                               p.commandSet, p.dataLength, p.data);
            break;
        case KynetPacket::Dispatch::ShortMessage:
            session->OnShortMessage(p.source, p.destination, p.protocolClass, p.service, p.target, p.severity,
                                    p.code, p.dataLength, p.data);
            break;
        case KynetPacket::Dispatch::Reply:
            session->OnReply(p.source, p.destination, p.protocolClass, p.service, p.target, p.severity, p.code,
                             p.dataLength, p.data);
            break;
        // Already turned away before the lock; listed so that the switch names this value too.
        case KynetPacket::Dispatch::None:
            break;
        }
    }
    return pkt::RxTaken;
}

} // namespace ky
