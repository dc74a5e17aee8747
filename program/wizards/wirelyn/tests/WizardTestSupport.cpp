/*
 * Replaces the message boxes, file dialogs, host and link a wizard works with, and builds its
 * model from a private copy of the shipped init file. Tests queue answers and file names
 * beforehand and look at the recorded boxes and transfers afterwards. The device keeps values by
 * parameter and connector address and reports each transfer to its subscribed sinks before the
 * call returns.
 */
#include "WizardTestSupport.h"

#include "model/BitConversions.h"
#include "text/TextCase.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tdl::test {

// A queued answer is used up even if the box has no such button; the harmless default then
// applies.
plat::MsgAnswer FakeUi::MessageBox(const plat::MessageBoxRequest& request) {
    boxes.push_back(request);
    const std::vector<plat::MsgAnswer> possible = plat::MsgAnswersOf(request.buttons);
    if (!answers.empty()) {
        const std::string answer = answers.front();
        answers.pop_front();
        for (plat::MsgAnswer a : possible)
            if (answer == plat::MsgAnswerText(a)) return a;
    }
    // No answer given: the harmless one (OK, No, Cancel).
    for (plat::MsgAnswer a : {plat::MsgAnswer::OK, plat::MsgAnswer::No, plat::MsgAnswer::Cancel})
        if (std::find(possible.begin(), possible.end(), a) != possible.end()) return a;
    return possible.front();
}

bool FakeUi::HasBox(const std::string& text) const {
    return std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) { return b.text == text; });
}

// Both an empty queue and an empty name count as a cancelled dialog.
std::optional<std::string> FakeUi::NextFile() {
    if (files.empty()) return std::nullopt;
    std::string f = files.front();
    files.pop_front();
    if (f.empty()) return std::nullopt;
    return f;
}

// True means the path is free to use; the init file's own path gives false.
bool TestHost::TestForApplicationReservedFilepath(const std::string& path) {
    return !plat::EqualsNoCase(path, initPath_);
}

// Records the transfer first, so failed writes count too, but stores the value only on success.
void RecordingDevice::WriteTo(int32_t&, int32_t& parameterId, std::vector<uint8_t>& data, int16_t byteCount,
                              int16_t& connector) {
    const int32_t value = BytesToLong(data, byteCount);
    transfers.push_back({'W', parameterId, connector, value});
    if (failWrites) {
        // Goes through a copy, since a sink may unsubscribe while it handles the event.
        for (auto* s : std::vector<SerialLinkEventSink*>(sinks)) s->WriteFailure(0, parameterId);
        return;
    }
    store[{parameterId, connector}] = value;
    for (auto* s : std::vector<SerialLinkEventSink*>(sinks)) s->WriteSuccess(0, parameterId);
}

// An address never written gives the fill value. A failed read still returns bytes; only the event
// tells the difference.
std::vector<uint8_t> RecordingDevice::ReadFrom(int32_t&, int32_t& parameterId, int16_t& byteCount,
                                               int16_t& connector) {
    auto found = store.find({parameterId, connector});
    const int32_t value = found == store.end() ? fill : found->second;
    transfers.push_back({'R', parameterId, connector, value});
    if (failReads) {
        for (auto* s : std::vector<SerialLinkEventSink*>(sinks)) s->ReadFailure(0, parameterId);
    } else {
        for (auto* s : std::vector<SerialLinkEventSink*>(sinks)) s->ReadSuccess(0, parameterId);
    }
    std::vector<uint8_t> bytes;
    byteCount = LongToBytes(value, bytes);
    return bytes;
}

void RecordingDevice::CreateNode(const std::string& browse, corvane::CVNode& node) {
    node.kynetID = 0x32C3;
    node.deviceType = corvane::CVProductType_Gristan;
    node.name = browse;
    node.description = "recorded enclosure";
}

void RecordingDevice::UnsubscribeSerial(SerialLinkEventSink* sink) {
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

int RecordingDevice::Writes() const {
    return static_cast<int>(std::count_if(transfers.begin(), transfers.end(), [](const Transfer& t) { return t.kind == 'W'; }));
}

// Throws if the init file cannot be read or lacks the product, so no test runs on half a model.
WirelynModel::WirelynModel(const std::string& extraProperty, const std::string& product) {
    const fs::path shipped = fs::path(TINDREL_BIN_DIR) / "Tindrel.xml";
    std::ifstream in(shipped, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    if (!extraProperty.empty()) {
        // The extra elements go in just before the first closing tag, at the end of that list.
        const auto at = text.find("</PropertyList>");
        text.insert(at, extraProperty);
    }
    // Each model its own file: a test may make the next before dropping the last.
    static int serial = 0;
    initPath = (fs::temp_directory_path() /
                ("wirelyn_init_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + ".xml"))
                   .string();
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read.
    std::ofstream(initPath, std::ios::binary) << text;
    if (!initFile.InitToRead(initPath)) throw std::runtime_error("init file not readable");
    controller = std::make_shared<TindrelController>();
    controller->Init(&initFile);
    if (!controller->InitDevice(product)) throw std::runtime_error("no " + product + " product");
}

WirelynModel::~WirelynModel() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove(initPath, ec);
}

} // namespace tdl::test
