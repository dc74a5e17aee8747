/*
 * Turns packets into serial frames and received bytes back into packets. OnTransmit builds a frame
 * in a local buffer and writes it; OnDriverData feeds each byte to receiver_, which keeps its
 * state between calls, and passes up each finished packet. Both directions use the frame mode
 * fixed at construction.
 */
#include "stack/link/KySerialFrame.h"

#include "stack/core/PktBuffer.h"
#include "stack/diag/ResultCode.h"
#include "stack/link/SerialFrameFormat.h"

#include <cstring>

namespace ky {

KySerialFrame::KySerialFrame(const DriverSettings& settings)
    : CommDriverClient<SerialDriver>(settings), frameMode_(settings.GetFrameMode()), receiver_(frameMode_)
{
    // The driver must run before the empty frame can be written. If starting it throws, the
    // destructor does not run and no refusal byte is sent.
    StartDriver();
    PktBuffer empty;
    PktBuffer* packet = &empty;
    OnTransmit(&packet);
}

KySerialFrame::~KySerialFrame()
{
    const uint8_t refusal = SerialFrameFormat::kRefusal;
    // Sent before StopDriver, while the driver can still write.
    Send(&refusal, 1, kWriteTimeoutMs);
    StopDriver();
}

uint32_t KySerialFrame::SetLower(IPktHandler*)
{
    return pkt::RxTaken;
}

uint32_t KySerialFrame::OnTransmit(PktBuffer** packet)
{
    const PktBuffer* first = packet != nullptr ? *packet : nullptr;
    if (first != nullptr && first->TotalLength() > SerialFrameFormat::kMaxPayload)
        return rc::BadValue; // never cut a packet and report it sent
    uint8_t frame[SerialFrameFormat::kMaxFrame];
    std::memset(frame, SerialFrameFormat::kFill, sizeof frame);
    const size_t h = SerialFrameFormat::HeaderLength(frameMode_);
    // The payload goes behind the space left for the header, which is written afterwards because
    // it needs the copied length n. A null packet gives n = 0, the same as an empty one.
    const size_t n = first != nullptr ? first->CopyOut(frame + h, SerialFrameFormat::kMaxPayload) : 0;
    const size_t length = SerialFrameFormat::WriteHeader(frameMode_, frame, n);
    Send(frame, static_cast<uint32_t>(length), kWriteTimeoutMs);
    return pkt::TxTaken;
}

void KySerialFrame::OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind)
{
    if (kind != CommDriver::kBytesReceived)
        return; // a read failure: the frame reads on
    // The line's quiet clock, not the wall clock: bytes that waited in the
    // line while this thread ran late came without a pause between them.
    const auto now = GetDriver()->LineTime();
    // A chunk may hold part of a packet or several packets. Receive is called before the next byte
    // is fed, because the receiver reuses its payload buffer.
    for (uint32_t i = 0; i < length; ++i) {
        switch (receiver_.Feed(bytes[i], now)) {
        case SerialFrameReceiver::Result::kPacket: {
            PktBuffer segment(receiver_.Payload(), receiver_.PayloadLength());
            PktBuffer* packet = &segment;
            Receive(&packet);
            break;
        }
        case SerialFrameReceiver::Result::kBadSum: {
            const uint8_t refusal = SerialFrameFormat::kRefusal;
            Send(&refusal, 1, kWriteTimeoutMs);
            break;
        }
        case SerialFrameReceiver::Result::kNone:
        case SerialFrameReceiver::Result::kDropped:
            break;
        }
    }
}

} // namespace ky
