/*
 * Stands in for a real device so that tests can see what the model sends. Each WriteTo and
 * ReadFrom adds a Transfer to one list in call order, and a read takes its bytes from the answers
 * that the test filled in beforehand. Connection calls are noted in plain public fields, which
 * tests set and inspect directly. ErrorOf turns a raised ProgramError into a value, so that its
 * number, source and text can be compared.
 */
#pragma once
// A device for tests: records every transfer and answers reads from a map
// of processor and parameter to bytes.
#include "error/ProgramError.h"
#include "model/IDevice.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tdl::test {

struct Transfer {
    bool write;
    int32_t processor;
    int32_t parameter;
    std::vector<uint8_t> data;
    // For a read, the count the caller asked for, not the count returned.
    int16_t byteCount;
    int16_t connector;
};

class RecordingDevice : public IDevice {
public:
    std::vector<Transfer> transfers;
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> answers;

    int32_t ProductID() override { return 0; }
    int32_t ProductVendorID() override { return 0; }
    std::string productName() override { return name; }
    std::string DeviceType() override { return "Recording"; }
    bool IsConnected() override { return connected; }
    std::string DevicePath() override { return ""; }
    std::string FirmwareVersion() override { return ""; }
    void WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data, int16_t byteCount,
                 int16_t& connector) override
    {
        transfers.push_back({true, processorId, parameterId, data, byteCount, connector});
    }
    std::vector<uint8_t> ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                  int16_t& connector) override
    {
        // Recorded before byteCount is overwritten below; data stays empty for a read.
        transfers.push_back({false, processorId, parameterId, {}, byteCount, connector});
        auto found = answers.find({processorId, parameterId});
        // A register without an answer returns no bytes and sets the count to 0, with no error.
        std::vector<uint8_t> bytes = found == answers.end() ? std::vector<uint8_t>{} : found->second;
        byteCount = static_cast<int16_t>(bytes.size());
        return bytes;
    }
    // Succeeds whatever connectAnswer says; that field governs ConnectToPath.
    bool connect(int32_t&, int32_t&) override { return connected = true; }
    bool ConnectToPath(const std::string& path) override
    {
        connectedPath = path;
        connected = connectAnswer;
        return connectAnswer;
    }
    void Disconnect() override
    {
        connected = false;
        ++disconnects;
    }
    std::string Browse() override { return ""; }
    bool VerifyCommunications(int32_t, int32_t) override { return true; }

    std::string name = "device";
    bool connected = false;
    bool connectAnswer = true;
    std::string connectedPath;
    int disconnects = 0;
};

// Runs the call and returns the error it raised (number 0 when none).
template <class Call>
plat::ProgramError ErrorOf(Call call)
{
    try {
        // Exceptions of other types are not caught here and pass on to the test.
        call();
    } catch (const plat::ProgramError& err) {
        return err;
    }
    return plat::ProgramError(0, "", "");
}

} // namespace tdl::test
