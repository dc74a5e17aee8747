/*
 * Turns each product callback into one line of text, so that a test can compare a whole sequence
 * of events as strings. The callbacks format their arguments through Join and List and hand the
 * text to Add, which stores it with the calling thread's id and wakes any waiter. Callbacks may
 * come from another thread than the test's, so one mutex guards both vectors. A test typically
 * calls Clear, triggers something, calls WaitFor and then reads Events or Threads.
 */
#pragma once
// Test handler: writes every product event it receives as one text line
// ("MasterStatus 65535 5") and the thread it arrived on.
#include "KynetCVEventHandler.h"

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <chrono>

namespace ky::test {

class RecordingEventHandler : public KynetCVEventHandler {
public:
    // Returns a copy made under the lock, so the caller can go through it while further events
    // arrive.
    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return events_;
    }
    // Entry i belongs to entry i of Events, but the two calls lock separately: an event arriving
    // between them makes the later copy longer.
    std::vector<std::thread::id> Threads() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return threads_;
    }
    // Empties both vectors under one lock to keep their indexes in step.
    void Clear() {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.clear();
        threads_.clear();
    }
    // Counts everything since the last Clear, including events that came before the call, so an
    // early event is not missed. Returns false if fewer than count have arrived when the time is
    // up; more than count also passes.
    bool WaitFor(size_t count, int milliseconds) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return events_.size() >= count; });
    }

    void OnAcknowledge() override { Add("Acknowledge"); }
    // Two matrices 1 and 2 with states 1 and 0 give "VMHeartbeat 2 1:1 2:0". States are cast to
    // int because a stream prints uint8_t as a character.
    void OnVMHeartbeat(uint8_t count, const uint16_t* vms, const uint8_t* states, bool truncated) override {
        std::ostringstream s;
        s << "VMHeartbeat " << int(count);
        for (int i = 0; i < count; ++i) s << " " << vms[i] << ":" << int(states[i]);
        s << (truncated ? " truncated" : "");
        Add(s.str());
    }
    void OnMasterStatus(uint16_t output, uint16_t source) override { Add(Join("MasterStatus", output, source)); }
    void OnSlaveStatus(uint32_t from, uint16_t output, uint16_t source) override {
        Add(Join("SlaveStatus", from, output, source));
    }
    // The trailing pointer is left out of the text, so a test cannot check it through Events.
    void OnMatrixInfo(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e, uint16_t f, uint8_t g, uint32_t h,
                      const uint8_t*) override {
        Add(Join("MatrixInfo", a, b, c, d, e, f, int(g), h));
    }
    // Input 4 with outputs 7 and 9 gives "MasterInputStatus 4 2 [7 9]": the count stands before
    // the list.
    void OnMasterInputStatus(uint16_t input, const uint16_t* outputs, uint16_t count) override {
        Add(List(Join("MasterInputStatus", input, count), outputs, count));
    }
    void OnSlaveInputStatus(uint32_t from, uint16_t input, const uint16_t* outputs, uint16_t count) override {
        Add(List(Join("SlaveInputStatus", from, input, count), outputs, count));
    }
    void OnSlots(uint8_t kind, uint8_t b0, const uint16_t* ids, uint8_t count) override {
        Add(List(Join("Slots", int(kind), int(b0), int(count)), ids, count));
    }
    void OnKeyMapping(uint8_t b0, uint16_t v1, uint16_t v3) override { Add(Join("KeyMapping", int(b0), v1, v3)); }
    void OnLinkTable(uint8_t b0, uint16_t v2, const uint16_t* values, uint16_t count) override {
        Add(List(Join("LinkTable", int(b0), v2, count), values, count));
    }
    void OnTrivantNodeState(uint8_t b0, uint8_t b1, uint16_t v2, uint16_t v4, const uint16_t* values,
                            uint16_t count) override {
        Add(List(Join("TrivantNodeState", int(b0), int(b1), v2, v4, count), values, count));
    }
    void OnTrivantMetrics(uint8_t b0, uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t e) override {
        Add(Join("TrivantMetrics", int(b0), a, b, c, d, e));
    }
    // The text is appended as a C string, so it must be non-null and end in a zero byte. Quotes
    // make an empty text visible as ''.
    void OnNamespaceElement(uint8_t b0, uint16_t v1, uint16_t v3, const char* text) override {
        Add(Join("NamespaceElement", int(b0), v1, v3, std::string("'") + text + "'"));
    }
    void OnGainStatus(uint16_t channel, uint8_t side, int16_t gain) override {
        Add(Join("GainStatus", channel, int(side), gain));
    }
    void OnVMInputOutput(uint8_t direction, uint16_t v0, uint16_t v2, uint16_t count, const uint16_t* values) override {
        Add(List(Join("VMInputOutput", int(direction), v0, v2, count), values, count));
    }
    void OnSPSettings(uint8_t b0, uint16_t v5, uint16_t v1, uint8_t b3, uint8_t b4, uint32_t v7) override {
        Add(Join("SPSettings", int(b0), v5, v1, int(b3), int(b4), v7));
    }
    void OnAvailablePresets(uint8_t b0, uint16_t count, const uint16_t* presets) override {
        Add(List(Join("AvailablePresets", int(b0), count), presets, count));
    }
    // The count is in pairs, so the list has twice as many values: pairs = 2 prints four.
    void OnLocalPreset(uint16_t v0, uint16_t v2, uint16_t pairs, const uint16_t* values) override {
        Add(List(Join("LocalPreset", v0, v2, pairs), values, 2 * pairs));
    }
    void OnReplication(uint16_t a, uint16_t b, uint16_t c, uint16_t d) override { Add(Join("Replication", a, b, c, d)); }
    // The bytes are read as a C string up to the first zero, so they need a terminator.
    void OnElementBinding(uint16_t v0, uint16_t v2, const uint8_t* bytes) override {
        Add(Join("ElementBinding", v0, v2, std::string("'") + reinterpret_cast<const char*>(bytes) + "'"));
    }
    void OnDisconnectAll() override { Add("DisconnectAll"); }
    void OnChangeToAll(uint16_t input) override { Add(Join("ChangeToAll", input)); }
    // From here the text is a fixed word and number per callback, so a test sees which callback
    // ran.
    void OnWarningNoSocket() override { Add("Warning 1"); }
    void OnWarningBadCable() override { Add("Warning 2"); }
    void OnWarningBadCableCount() override { Add("Warning 3"); }
    void OnWarningObsolete() override { Add("Warning 4"); }
    void OnWarningSyncTimeout() override { Add("Warning 5"); }
    void OnErrorTimeout() override { Add("Error 1"); }
    void OnErrorRequestFailed() override { Add("Error 2"); }
    void OnErrorDeviceMismatch() override { Add("Error 3"); }
    void OnErrorUnknownRequest() override { Add("Error 4"); }
    void OnErrorBadPacket() override { Add("Error 5"); }
    void OnErrorInvalidNamespace() override { Add("Error 6"); }
    void OnErrorUnsupportedRequest() override { Add("Error 7"); }
    void OnErrorResourceAllocated() override { Add("Error 8"); }
    void OnErrorSyncTimeout() override { Add("Error 9"); }
    void OnErrorSlaveTimeout() override { Add("Error 10"); }
    void OnErrorBufferOverflow() override { Add("Error 11"); }
    void OnErrorConfigurationError() override { Add("Error 12"); }
    void OnErrorUnnamedElement() override { Add("Error 13"); }
    void OnErrorNetworkTimeout() override { Add("Error 14"); }
    void OnUnhandledEvent(uint8_t severity, uint16_t code) override { Add(Join("Unhandled", int(severity), code)); }

private:
    // Puts a space before each value. Callers cast uint8_t arguments to int first, or they would
    // come out as characters; a gain of -5 on channel 3, side 1 reads "GainStatus 3 1 -5".
    template <typename... T>
    static std::string Join(const char* name, T... values) {
        std::ostringstream s;
        s << name;
        ((s << " " << values), ...);
        return s.str();
    }
    // A count of 0 gives "head []" and does not touch values, so null is fine then.
    static std::string List(std::string head, const uint16_t* values, int count) {
        std::ostringstream s;
        s << head << " [";
        for (int i = 0; i < count; ++i) s << (i ? " " : "") << values[i];
        s << "]";
        return s.str();
    }
    void Add(std::string event) {
        {
            // Both pushes share one lock, so no reader finds an event without its thread.
            std::lock_guard<std::mutex> guard(mutex_);
            events_.push_back(std::move(event));
            threads_.push_back(std::this_thread::get_id());
        }
        // Notifies after the inner block has released the mutex, so a woken waiter need not block
        // on it again.
        cond_.notify_all();
    }

    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<std::string> events_;
    std::vector<std::thread::id> threads_;
};

}  // namespace ky::test
