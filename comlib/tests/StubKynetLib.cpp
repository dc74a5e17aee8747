// A protocol library that records every call System makes, for the tests of
// System's argument checks and conversions. It answers from a small state
// that the test sets through the Stub* exports (the test opens this same
// library file and binds them by name).
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// C linkage keeps the names unmangled so they can be looked up by plain name, and default
// visibility exports them even when the build hides symbols by default.
#define STUB extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kSuccess = 0xFF000000u;

// Everything the answers depend on, together with the call log. The initializers are the defaults
// that StubReset returns to, so a new field needs one too if it must start from a known value.
struct State {
    std::string version = "1.5.19";
    std::vector<std::string> calls;
    std::map<std::string, uint32_t> forced;
    uint32_t nextHandle = 0x1000;
    int vmCount = 3;
    int slotCount = 4;
    std::vector<uint8_t> sigProc;
};

// The state is built on first use and shared by the control functions and the protocol exports. It
// has no locking, so calls are expected from one thread at a time.
State& S() {
    static State state;
    return state;
}

// Records the call and answers the code forced for it, if any.
uint32_t Record(const char* name, const std::string& details, uint32_t result = kSuccess) {
    // An entry is the name, a space and the details, for example "CVPingNode zone=0x1000 0x5";
    // with empty details it is the name alone. Tests compare this text, so changing a format
    // changes what they must expect.
    S().calls.push_back(std::string(name) + (details.empty() ? "" : " " + details));
    // A forced code also replaces a result computed by the caller, such as the one from Fill, and
    // stays in force until StubReset.
    const auto it = S().forced.find(name);
    return it == S().forced.end() ? result : it->second;
}

std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off, which limits how long a logged list can be.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Hex(const uint8_t* bytes, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += Text("%s%02x", i ? " " : "", bytes[i]);
    return text;
}

// A number list of n entries answered into room: too small / too large.
uint32_t Fill(uint16_t* list, uint16_t room, int n) {
    // With n = 3, room 2 receives 1, 2 and the too-small code; room 5 receives 1, 2, 3 and the
    // too-large code, its last two entries left untouched. Only room 3 succeeds.
    for (int i = 0; i < n && i < room; ++i) list[i] = static_cast<uint16_t>(i + 1);
    if (room < n) return 0xFF020006u;
    return room > n ? 0xFF020007u : kSuccess;
}

// This struct and the next are read through pointers passed by the caller, so field order and
// types must match the caller's layout exactly.
struct CAuthSettings {
    uint32_t settingType;
    const char* username;
    const char* password;
};
struct CCommMethod {
    uint32_t settingType;
    uint32_t baud;
    const char* utilityString;
    uint8_t keepLinkOpen;
    uint16_t comID;
    void* authentication;
};

} // namespace

// --- control ---------------------------------------------------------------
STUB void StubReset(const char* version) {
    // Clears the log, forced codes, stored bytes and counts, and restarts handles at 0x1000, so a
    // test can expect exact handle values.
    S() = State{};
    S().version = version;
}
STUB int StubCallCount() { return static_cast<int>(S().calls.size()); }
// The pointer refers to text inside the log, so the caller must copy it before another recorded
// call or a reset. An index outside the log throws.
STUB const char* StubCall(int i) { return S().calls.at(i).c_str(); }
// The name must be the one the export passes to Record. Forcing a failure does not stop most
// exports from filling their output first.
STUB void StubForceCode(const char* name, uint32_t code) { S().forced[name] = code; }
STUB void StubSetCounts(int vms, int slots) {
    S().vmCount = vms;
    S().slotCount = slots;
}

// --- exports ----------------------------------------------------------------
STUB uint32_t CVGetLibraryVersion(char* buffer, uint16_t size) {
    // The size must leave room for the terminating null: "1.5.19" has 6 characters and needs at
    // least 7. This request is not logged and ignores forced codes.
    if (size <= S().version.size()) return 0xFF020006u;
    std::memcpy(buffer, S().version.c_str(), S().version.size() + 1);
    return kSuccess;
}

STUB uint32_t VBI_CVCommInit(CCommMethod* m, CAuthSettings* a, uint32_t* handleOut) {
    const uint32_t code = Record("VBI_CVCommInit",
                                 Text("type=%u baud=%u util=%s keep=%u com=%u auth=%p user=%s password=%s",
                                      m->settingType, m->baud, m->utilityString ? m->utilityString : "(null)",
                                      m->keepLinkOpen, m->comID, m->authentication, a ? a->username : "(none)",
                                      a ? a->password : "(none)"));
    // Handles are given out only on success, so a forced failure leaves the output untouched and
    // uses up no number: the next success still gets the next one in sequence.
    if (code == kSuccess && handleOut) *handleOut = S().nextHandle++;
    return code;
}

// A null zone is logged as 0x0 here, whereas the exports below dereference the pointer directly.
STUB uint32_t CVCommDestroy(uint32_t* zone) { return Record("CVCommDestroy", Text("0x%x", zone ? *zone : 0)); }

STUB int VBI_TranslateReturnType(uint32_t code, char* buffer, uint16_t size) {
    // The result of Record is dropped, so a code forced for this name has no effect.
    Record("VBI_TranslateReturnType", Text("0x%08x size=%u", code, size));
    const std::string name = code == 0xFF028002u ? "Timeout" : code == 0xFF020002u ? "BadValue" : "Success";
    std::snprintf(buffer, size, "%s", name.c_str());
    // This is the full length of the name, even when the buffer was too small and the text was
    // cut.
    return static_cast<int>(name.size());
}

STUB uint32_t CVSetLogFilePath(const char* directory) { return Record("CVSetLogFilePath", directory); }

STUB uint32_t CVPingNode(uint32_t* zone, uint32_t address) {
    return Record("CVPingNode", Text("zone=0x%x 0x%x", *zone, address));
}

STUB uint32_t CVRebootDevice(uint32_t* zone, uint32_t address) {
    return Record("CVRebootDevice", Text("zone=0x%x 0x%x", *zone, address));
}

STUB uint32_t CVGetVMNumbers(uint32_t* zone, uint16_t* list, uint16_t size) {
    return Record("CVGetVMNumbers", Text("zone=0x%x size=%u", *zone, size), Fill(list, size, S().vmCount));
}

STUB uint32_t VBIGetIOSlotIDs(uint32_t* zone, uint32_t address, uint16_t* ids, uint16_t size) {
    const uint32_t code = Fill(ids, size, S().slotCount);
    // Overwrites the 1 written by Fill: four slots in a list of four read 0, 2, 3, 4, which lets
    // tests see how System treats an empty slot.
    if (size > 0) ids[0] = 0; // an empty first slot
    return Record("VBIGetIOSlotIDs", Text("zone=0x%x 0x%x size=%u", *zone, address, size), code);
}

STUB uint32_t CVExecuteSwitch(uint32_t* zone, uint16_t vm, uint16_t source, uint16_t destination) {
    return Record("CVExecuteSwitch", Text("zone=0x%x vm=%u %u->%u", *zone, vm, source, destination));
}

STUB uint32_t CVExecuteOneToOne(uint32_t* zone, uint16_t vm, uint16_t* sources, uint16_t* destinations,
                                uint16_t size) {
    std::string pairs;
    // Each pair brings its own leading space, so the log reads "vm=1 1->2 3->4" and a size of 0
    // adds nothing after the vm number.
    for (int i = 0; i < size; ++i) pairs += Text(" %u->%u", sources[i], destinations[i]);
    return Record("CVExecuteOneToOne", Text("zone=0x%x vm=%u%s", *zone, vm, pairs.c_str()));
}

STUB uint32_t CVExecuteSetGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count, uint8_t type,
                               uint16_t gain) {
    // Only the first channel is logged along with the count, so the list must hold at least one
    // entry.
    return Record("CVExecuteSetGain",
                  Text("zone=0x%x vm=%u first=%u count=%u type=%u gain=%u", *zone, vm, channels[0], count, type, gain));
}

STUB uint32_t CVExecuteGlobalPreset(uint32_t* zone, uint16_t preset) {
    return Record("CVExecuteGlobalPreset", Text("zone=0x%x %u", *zone, preset));
}

STUB uint32_t CVDefineGlobalPreset(uint32_t* zone, uint16_t preset) {
    return Record("CVDefineGlobalPreset", Text("zone=0x%x %u", *zone, preset));
}

STUB uint32_t VBICacheOperationRequest(uint32_t* zone, uint32_t address, uint8_t operation, uint16_t index) {
    return Record("VBICacheOperationRequest", Text("zone=0x%x 0x%x op=%u index=%u", *zone, address, operation, index));
}

STUB uint32_t VBIGetVMNamespaceElement(uint32_t* zone, uint32_t vm, uint8_t space, uint16_t primary,
                                       uint16_t secondary, char* text) {
    // The export receives no buffer size, so the caller must provide 64 bytes. Space 1 with keys 2
    // and 3 gives "ns1-2-3".
    std::snprintf(text, 64, "ns%u-%u-%u", space, primary, secondary);
    return Record("VBIGetVMNamespaceElement", Text("zone=0x%x vm=%u ns=%u keys=%u,%u", *zone, vm, space, primary,
                                                   secondary));
}

STUB uint32_t CVSetSignalProcessingParameterRequest(uint32_t* zone, uint32_t address, uint8_t direction,
                                                    uint16_t aspi, uint16_t sigProc, uint16_t param, uint8_t width,
                                                    uint8_t count, const uint8_t* value) {
    // width * count bytes are kept, so width 2 and count 3 store 6. They are stored even under a
    // forced failure, and one value is shared by all addresses and parameters.
    S().sigProc.assign(value, value + width * count);
    return Record("CVSetSignalProcessingParameterRequest",
                  Text("zone=0x%x 0x%x dir=%u aspi=%u sp=%u param=%u width=%u count=%u bytes=%s", *zone, address,
                       direction, aspi, sigProc, param, width, count, Hex(value, width * count).c_str()));
}

STUB uint32_t CVGetSignalProcessingParameterRequest(uint32_t* zone, uint32_t address, uint8_t direction,
                                                    uint16_t aspi, uint16_t sigProc, uint16_t param, uint8_t width,
                                                    uint8_t count, uint8_t* value) {
    const uint32_t code = Record("CVGetSignalProcessingParameterRequest",
                                 Text("zone=0x%x 0x%x dir=%u aspi=%u sp=%u param=%u width=%u count=%u", *zone, address,
                                      direction, aspi, sigProc, param, width, count));
    if (code == kSuccess) {
        // Returns the bytes last set, whichever parameter they were set for, and pads with zeros
        // when more are requested than were stored.
        for (int i = 0; i < width * count; ++i) value[i] = i < static_cast<int>(S().sigProc.size()) ? S().sigProc[i] : 0;
    }
    return code;
}

STUB uint32_t CVTrivantNodeStateRequest(uint32_t* zone, uint32_t address, uint8_t a, uint8_t stage, uint16_t node,
                                        uint16_t d, uint16_t* values, uint16_t* count) {
    // count carries the capacity in and the number written out, so the capacity is saved first for
    // the log. Room 2 gives 10, 11 and count 2; room 5 gives 10, 11, 12 and count 3.
    const uint16_t room = *count;
    for (uint16_t i = 0; i < 3 && i < room; ++i) values[i] = static_cast<uint16_t>(10 + i);
    *count = room < 3 ? room : 3;
    return Record("CVTrivantNodeStateRequest",
                  Text("zone=0x%x 0x%x %u stage=%u node=%u %u room=%u", *zone, address, a, stage, node, d, room));
}
