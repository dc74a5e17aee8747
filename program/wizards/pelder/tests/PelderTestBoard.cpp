/*
 * Plays the board in memory and opens the init file on a chosen product for the tests. A transfer
 * is logged first, then either reported failed or carried out on the address-keyed store, and the
 * subscribed sinks are told before the call returns. The test-side helpers turn a register name
 * into its address through the controller and go straight to the store or the log, so they add no
 * transfer themselves. The same name can therefore mean another address once the controller's
 * product has changed.
 */
#include "PelderTestBoard.h"

#include "model/BitConversions.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tdl::test {

void PelderTestBoard::WriteTo(int32_t& processorId, int32_t& parameterId, std::vector<uint8_t>& data,
                              int16_t byteCount, int16_t&) {
    const Address at{processorId, parameterId};
    const int32_t value = BytesToLong(data, byteCount);
    transfers.push_back({'W', processorId, parameterId, value});
    // Sinks are called on a copy, because a handler that subscribes or unsubscribes would
    // otherwise change the vector under the loop.
    const auto sinksNow = sinks;
    if (!connected || failAllWrites || failWrites.count(at)) {
        for (auto* s : sinksNow) s->WriteFailure(processorId, parameterId);
        return;
    }
    // A read-only register reports success but keeps its old value, so only a read-back shows the
    // difference.
    if (!readOnly.count(at)) store[at] = value;
    for (auto* s : sinksNow) s->WriteSuccess(processorId, parameterId);
}

std::vector<uint8_t> PelderTestBoard::ReadFrom(int32_t& processorId, int32_t& parameterId, int16_t& byteCount,
                                               int16_t&) {
    const Address at{processorId, parameterId};
    const auto found = store.find(at);
    const int32_t value = found == store.end() ? 0 : found->second;
    transfers.push_back({'R', processorId, parameterId, value});
    const auto sinksNow = sinks;
    if (!connected || failReads.count(at)) {
        for (auto* s : sinksNow) s->ReadFailure(processorId, parameterId);
        // On failure the caller gets a count of 0 along with four zero bytes; the count is what
        // tells this from a register that holds 0.
        byteCount = 0;
        return std::vector<uint8_t>(4, 0);
    }
    for (auto* s : sinksNow) s->ReadSuccess(processorId, parameterId);
    std::vector<uint8_t> bytes;
    LongToBytes(value, bytes);
    return bytes;
}

bool PelderTestBoard::connect(int32_t&, int32_t&) {
    ++connects;
    connected = reconnectable;
    return connected;
}

bool PelderTestBoard::VerifyCommunications(int32_t, int32_t) {
    ++verifies;
    return connected && answers;
}

void PelderTestBoard::Unsubscribe(DeviceEventSink* sink) {
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

PelderTestBoard::Address PelderTestBoard::AddressOf(IConfigController& controller, const std::string& name) const {
    auto reg = controller.GetI2CRegisterByName(name);
    // A misspelt name stops the test here instead of reading as 0.
    if (!reg) throw std::runtime_error("no register " + name);
    return {reg->BaseAddress(), reg->Address()};
}

void PelderTestBoard::Set(IConfigController& controller, const std::string& name, int32_t value) {
    store[AddressOf(controller, name)] = value;
}

int32_t PelderTestBoard::Get(IConfigController& controller, const std::string& name) const {
    const auto found = store.find(AddressOf(controller, name));
    return found == store.end() ? 0 : found->second;
}

std::vector<int32_t> PelderTestBoard::WritesTo(IConfigController& controller, const std::string& name) const {
    const Address at = AddressOf(controller, name);
    std::vector<int32_t> values;
    for (const Transfer& t : transfers)
        if (t.kind == 'W' && t.processor == at.first && t.parameter == at.second) values.push_back(t.value);
    return values;
}

int PelderTestBoard::Writes() const {
    return static_cast<int>(std::count_if(transfers.begin(), transfers.end(), [](const Transfer& t) { return t.kind == 'W'; }));
}

PelderModel::PelderModel(const std::string& product) {
    // The process id keeps test processes running side by side from sharing a file.
    initPath = (fs::temp_directory_path() / ("pelder_init_" + std::to_string(::getpid()) + ".xml")).string();
    fs::copy_file(fs::path(TINDREL_BIN_DIR) / "Tindrel.xml", initPath, fs::copy_options::overwrite_existing);
    if (!initFile.InitToRead(initPath)) throw std::runtime_error("init file not readable");
    controller = std::make_shared<TindrelController>();
    controller->Init(&initFile);
    if (!controller->InitDevice(product)) throw std::runtime_error("no product " + product);
}

PelderModel::~PelderModel() {
    // The error code overload keeps the destructor from throwing when the file cannot be removed.
    std::error_code ec;
    fs::remove(initPath, ec);
}

} // namespace tdl::test
