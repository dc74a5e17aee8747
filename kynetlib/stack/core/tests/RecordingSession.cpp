/*
 * Turns each receive callback into a ReceivedCall and appends it to one list that tests read from
 * their own thread. The callbacks fill the fields their message kind lacks with zero and leave the
 * data to Record, which copies the bytes, appends under the mutex and wakes the waiters. Readers
 * take the same mutex.
 */
#include "stack/core/tests/RecordingSession.h"

#include <chrono>

namespace ky::test {

void RecordingSession::Record(ReceivedCall call, uint8_t dataLength, const uint8_t* data)
{
    // Copies the bytes before taking the lock, so the record does not depend on the caller's
    // buffer afterwards. A zero length or null pointer leaves data empty.
    if (dataLength != 0 && data != nullptr)
        call.data.assign(data, data + dataLength);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(std::move(call));
    }
    // Wakes all waiters, because each may be waiting for a different count.
    cond_.notify_all();
}

void RecordingSession::OnShortMessage(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                      uint8_t service, uint32_t target, uint8_t severity, uint16_t code,
                                      uint8_t dataLength, const uint8_t* data)
{
    // Values go in by position: the two zeros are command and commandSet.
    Record({ReceivedCall::ShortMessage, source, destination, protocolClass, service, target, 0, 0, severity, code,
            {}},
           dataLength, data);
}

void RecordingSession::OnReply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                               uint32_t target, uint8_t severity, uint16_t code, uint8_t dataLength,
                               const uint8_t* data)
{
    Record({ReceivedCall::Reply, source, destination, protocolClass, service, target, 0, 0, severity, code, {}},
           dataLength, data);
}

void RecordingSession::OnRequest(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                                 uint32_t target, uint8_t command, uint8_t commandSet, uint8_t dataLength,
                                 const uint8_t* data)
{
    // Here the two zeros stand for severity and code.
    Record({ReceivedCall::Request, source, destination, protocolClass, service, target, command, commandSet, 0, 0,
            {}},
           dataLength, data);
}

void RecordingSession::OnGroupRequest(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                      uint8_t service, uint32_t target, uint8_t command, uint8_t dataLength,
                                      const uint8_t* data)
{
    Record({ReceivedCall::GroupRequest, source, destination, protocolClass, service, target, command, 0, 0, 0, {}},
           dataLength, data);
}

std::vector<ReceivedCall> RecordingSession::Calls() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The copy is made before the guard unlocks, so the caller's snapshot stays as it is when more
    // calls arrive.
    return calls_;
}

size_t RecordingSession::CallCount() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_.size();
}

bool RecordingSession::WaitCalls(size_t count, uint32_t milliseconds) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Calls recorded before the wait count too, and more than count also satisfies it; false means
    // the time ran out first.
    return cond_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return calls_.size() >= count; });
}

} // namespace ky::test
