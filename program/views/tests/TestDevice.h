/*
 * Each transfer is counted and its connector noted before the failure switches are looked at, so
 * failed attempts show up too. The switches then decide the outcome: a failed transfer leaves
 * store untouched, and the sinks hear of the result before the call returns, except when a read
 * throws. Connection state stands apart, since transfers work with connected false.
 */
#pragma once
// A device link for view tests: keeps register values by processor and
// parameter, records every transfer with its connector, raises the transfer
// events of the links that have them, and can fail every transfer.
#include "model/IDevice.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tdl::test {

class TestDevice : public IDevice, public IDeviceEventSource {
public:
    explicit TestDevice(std::string type = "USB-HID Device") : type_(std::move(type)) {}

    int32_t ProductID() override { return 5; }
    int32_t ProductVendorID() override { return 0x7A31; }
    std::string productName() override { return "test board"; }
    std::string DeviceType() override { return type_; }
    bool IsConnected() override { return connected; }
    std::string DevicePath() override { return ""; }
    std::string FirmwareVersion() override { return "v1.0"; }

    void WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data, int16_t,
                 int16_t& connector) override {
        ++writes;
        connectors.push_back(connector);
        if (failAll) {
            // A copy of the list is walked, so a sink may unsubscribe during its call without
            // breaking the loop; one removed that way is still called if its turn was yet to come.
            for (auto* s : std::vector<DeviceEventSink*>(sinks_)) s->WriteFailure(processorId, parameterId);
            return;
        }
        // One byte is kept per processor and parameter: data {0x5A, 0x01} stores 0x5A, and empty
        // data stores 0.
        store[{processorId, parameterId}] = data.empty() ? 0 : data[0];
        for (auto* s : std::vector<DeviceEventSink*>(sinks_)) s->WriteSuccess(processorId, parameterId);
    }
    std::vector<uint8_t> ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                  int16_t& connector) override {
        ++reads;
        connectors.push_back(connector);
        // Tested before failAll, so with both set the read throws and no sink is called.
        if (throwOnRead) throw std::runtime_error("The board did not answer.");
        if (failAll) {
            for (auto* s : std::vector<DeviceEventSink*>(sinks_)) s->ReadFailure(processorId, parameterId);
            byteCount = 1;
            // A failed read still returns one byte of 0, so the ReadFailure event is what tells it
            // from a stored 0.
            return {0};
        }
        for (auto* s : std::vector<DeviceEventSink*>(sinks_)) s->ReadSuccess(processorId, parameterId);
        byteCount = 1;
        auto found = store.find({processorId, parameterId});
        // A parameter not yet in store reads as readValue; the cast keeps the low 8 bits, so 0x142
        // would read as 0x42.
        return {static_cast<uint8_t>(found == store.end() ? readValue : found->second)};
    }
    bool connect(int32_t& productId, int32_t&) override {
        connectedTo.push_back(productId);
        connected = true;
        return true;
    }
    bool ConnectToPath(const std::string&) override { return connected = true; }
    void Disconnect() override { connected = false; }
    std::string Browse() override { return ""; }
    bool VerifyCommunications(int32_t processorId, int32_t parameterId) override {
        verified.emplace_back(processorId, parameterId);
        return verifyAnswer;
    }
    // The link reports write failures of its own (as a serial link does for
    // traffic it notices), outside any transfer of the caller.
    void ReportWriteFailures(int count) {
        for (int i = 0; i < count; ++i)
            for (auto* s : std::vector<DeviceEventSink*>(sinks_)) s->WriteFailure(0, 0);
    }

    // Duplicates are kept: a sink added twice is called twice per event and counts as two in
    // Listeners, while one Unsubscribe removes both entries.
    void Subscribe(DeviceEventSink* sink) override { sinks_.push_back(sink); }
    void Unsubscribe(DeviceEventSink* sink) override { sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end()); }
    std::size_t Listeners() const { return sinks_.size(); }

    bool connected = false;
    bool failAll = false;
    bool throwOnRead = false;
    bool verifyAnswer = true;
    int readValue = 0x42;
    int reads = 0;
    int writes = 0;
    std::vector<int16_t> connectors;
    std::vector<int32_t> connectedTo;
    std::vector<std::pair<int32_t, int32_t>> verified; // processor, parameter of each link check
    std::map<std::pair<int32_t, int32_t>, int> store;

private:
    std::string type_;
    // Not owned: a sink has to unsubscribe before it is destroyed.
    std::vector<DeviceEventSink*> sinks_;
};

} // namespace tdl::test
