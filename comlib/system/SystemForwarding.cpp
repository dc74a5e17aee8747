// System: the members that forward one request or query to the protocol
// library once a zone is open. Each checks its arguments (a refusal keeps
// 0xFF020002 and calls nothing), refuses the same way a zone number that is
// not open (never opened, or closed: its old handle could name another
// zone), sends a negative vm as VM 0, passes the zone handle of
// ZoneHandlePtr and keeps the library's code when it is not success.
#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "error/ProgramError.h"
#include "modules/BitConversions.h"
#include "system/System.h"

namespace corvane {
namespace {

using namespace kynet;

// Stands in for a name or description the library reports as missing, so that the caller can tell
// this from a text that is merely empty.
constexpr char kUnavailable[] = "<unavailable>";
// First size and growth step, in entries, of the buffer in ArrayQuery. The limits below are
// multiples of it: 32704 is 511 steps, and one more would give 32768, which an int16_t count
// cannot hold.
constexpr size_t kGrowth = 64;
// Integer results cannot count further than this.
constexpr size_t kMostEntries = 32704;
// A lower ceiling for the slot query, reached after 16 steps of 64.
constexpr size_t kMostSlots = 1024;

// Gives the matrix number the library expects: -1 becomes 0, and 5 stays 5.
uint16_t VmNumber(int32_t vm) { return vm < 0 ? 0 : static_cast<uint16_t>(vm); }

// The methods take signed Integers and Longs while the library takes unsigned words and bytes.
// These tests run before the casts, so that -1 is refused instead of being sent as 65535 or 255.
bool FitsWord(int32_t value) { return value >= 0 && value <= 0xFFFF; }
bool FitsByte(int32_t value) { return value >= 0 && value <= 0xFF; }

// The first count entries of a caller's list, all non-negative; false when
// the list is shorter than count says.
bool Channels(const std::vector<int16_t>& list, int32_t count, std::vector<uint16_t>& words) {
    // The length is tested before list.begin() + count is formed, which would otherwise point past
    // the end. A count of 0 passes and gives an empty list, so the callers test for at least 1
    // themselves. Entries beyond count are not looked at: {4, -1} with count 1 is accepted.
    if (count < 0 || static_cast<size_t>(count) > list.size()) return false;
    words.assign(list.begin(), list.begin() + count);
    return std::none_of(list.begin(), list.begin() + count, [](int16_t v) { return v < 0; });
}

// Uses the reported length but holds it between 0 and the buffer size, so no terminator is needed.
// With room 24, a length of 30 gives 24 characters and a negative length gives an empty string.
std::string Cut(const char* text, size_t room, int length) {
    return std::string(text, std::min(room, static_cast<size_t>(std::max(length, 0))));
}

} // namespace

// The common path of the requests that answer with true or false. The caller supplies a lambda
// that binds the export and returns its code; this finds the zone, runs the lambda and keeps a
// failing code. The template is defined in this source file, so its users have to be here as well.
template <typename Call>
bool System::Forward(int16_t zoneID, Call&& call) {
    uint32_t* zone = OpenZoneHandle(zoneID);
    if (zone == nullptr) return Reject();
    uint32_t code = 0;
    // The lambda looks the export up as part of the call, so a failed lookup surfaces here and
    // becomes a return code. Errors raised before Forward is entered are not caught and reach the
    // caller as exceptions.
    try {
        code = call(zone);
    } catch (const plat::ProgramError&) {
        KeepReturnCode(kBadValue); // the library or the export is missing
        return false;
    }
    // Success stores nothing, so a member that must record a success code too, such as
    // RebootDevice, cannot use this path.
    if (code == kSuccess) return true;
    KeepReturnCode(code);
    return false;
}

// Runs a list query whose length is not known beforehand. The buffer starts at 64 entries and
// grows by 64 while the library reports an overflow; the end of the data is then found by a marker
// value, not by a reported count. Returns the number of entries, or 0 on refusal or failure.
template <typename Element, typename Call>
int16_t System::ArrayQuery(std::vector<Element>& result, size_t limit, int16_t zoneID, Call&& call) {
    using Word = std::make_unsigned_t<Element>;
    uint32_t* zone = OpenZoneHandle(zoneID);
    // The refusal is a bool, and the cast turns its false into a count of 0. result is left as it
    // was.
    if (zone == nullptr) return static_cast<int16_t>(Reject());
    std::vector<Word> work;
    uint32_t code = 0;
    for (size_t size = kGrowth;; size += kGrowth) {
        // Every entry is set to all ones again before each attempt, so that the first one the
        // library did not write can be recognised and nothing from a smaller attempt remains. It
        // also means that an entry whose value is all ones ends the list.
        work.assign(size, static_cast<Word>(-1));
        try {
            code = call(zone, work.data(), static_cast<uint16_t>(size));
        } catch (const plat::ProgramError&) {
            KeepReturnCode(kBadValue);
            return 0;
        }
        // Goes round again only when the next size stays within the limit. With a limit of 1024
        // the last attempt uses 1024 entries; if that overflows too, the overflow code falls
        // through to the failure path at the end.
        if (code != kBufferOverflow || size + kGrowth > limit) break;
    }
    // The copy happens before the code is examined, so after a failure code result holds the raw
    // buffer, for the most part -1 entries if little was written. Callers have to go by the
    // returned count.
    result.assign(work.begin(), work.end()); // 0xFFFF.. reads back as -1
    if (code == kSuccess) {
        // Success says nothing of how many were written: a list the library
        // found empty (a matrix without presets) writes none.
        const auto written = static_cast<size_t>(std::find(result.begin(), result.end(), Element(-1)) - result.begin());
        result.resize(written);
        return static_cast<int16_t>(written);
    }
    // An underflow is treated as a usable answer and its code is not kept. If not one entry is
    // valid, the list keeps its full length of -1 entries and the count is 0.
    if (code == kBufferUnderflow) {
        const auto valid = static_cast<size_t>(std::find(result.begin(), result.end(), Element(-1)) - result.begin());
        if (valid > 0) result.resize(valid);
        return static_cast<int16_t>(valid);
    }
    KeepReturnCode(code);
    return 0;
}

bool System::PingDevice(int32_t addr, int16_t zoneID) {
    // Addresses arrive as signed Longs, and the cast keeps their bits: -2147483647 is sent as
    // 0x80000001. That is why a negative address is not refused here.
    return Forward(zoneID, [&](uint32_t* zone) { return Bind<PingNode>(kPingNode)(zone, static_cast<uint32_t>(addr)); });
}

// Does not go through Forward because there is no result to return: the library's code is kept in
// every case, success included, so the kept code is what tells the caller how the request ended.
void System::RebootDevice(int32_t addr, int16_t zoneID) {
    uint32_t* zone = OpenZoneHandle(zoneID);
    if (zone == nullptr) {
        Reject();
        return;
    }
    try {
        // The kynet:: prefix is needed here and in the methods below, because inside the class the
        // plain name finds the member function and not the library's function type.
        KeepReturnCode(Bind<kynet::RebootDevice>(kRebootDevice)(zone, static_cast<uint32_t>(addr)));
    } catch (const plat::ProgramError&) {
        KeepReturnCode(kBadValue);
    }
}

bool System::SetMessageText(int32_t addr, const std::string& text, int16_t iterations, int16_t scrollRate,
                            int16_t zoneID) {
    // Both numbers are sent as unsigned words, so the signs are tested first. At least one
    // iteration is required, while a scroll rate of 0 is allowed.
    if (iterations < 1 || scrollRate < 0) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::SetMessageText>(kSetMessageText)(zone, static_cast<uint32_t>(addr),
                                                            text.c_str(), static_cast<uint16_t>(iterations),
                                                            static_cast<uint16_t>(scrollRate));
    });
}

// --- model queries ----------------------------------------------------------

int16_t System::GetVMNumbers(std::vector<int16_t>& vmNums, int16_t zoneID) {
    return ArrayQuery(vmNums, kMostEntries, zoneID, [&](uint32_t* zone, uint16_t* data, uint16_t size) {
        return Bind<kynet::GetVMNumbers>(kGetVMNumbers)(zone, data, size);
    });
}

int16_t System::GetNodeAddresses(CVProductType productType, std::vector<int32_t>& addresses, int16_t zoneID) {
    if (!FitsWord(productType)) return static_cast<int16_t>(Reject());
    return ArrayQuery(addresses, kMostEntries, zoneID, [&](uint32_t* zone, uint32_t* data, uint16_t size) {
        // The library takes the count by pointer, so each attempt gets a fresh copy of the size.
        // What it leaves there is not used; ArrayQuery finds the end by the marker, here
        // 0xFFFFFFFF because the elements are 32 bits wide.
        uint16_t count = size;
        return Bind<kynet::GetNodeAddresses>(kGetNodeAddresses)(zone,
                                                                static_cast<uint16_t>(productType), data, &count);
    });
}

int16_t System::GetIOSlotIDs(int32_t addr, std::vector<int16_t>& boardIDs, int16_t zoneID) {
    std::vector<int16_t> work;
    // Queries into a local list, so that the raw buffer of a failed query does not reach the
    // caller: whenever the count is 0, boardIDs comes back empty. With entries 12, 0, 7 and then
    // 0xFFFF the result is 3, and the position in the list still tells the slot.
    if (ArrayQuery(work, kMostSlots, zoneID, [&](uint32_t* zone, uint16_t* data, uint16_t size) {
            return Bind<kynet::GetIOSlotIDs>(kGetIOSlotIDs)(zone, static_cast<uint32_t>(addr), data,
                                                            size);
        }) == 0) {
        boardIDs.clear();
        return 0;
    }
    // Board IDs by slot up to the first unfilled entry; empty slots (0) count.
    const auto valid = std::find(work.begin(), work.end(), int16_t(-1)) - work.begin();
    boardIDs.assign(work.begin(), work.begin() + valid);
    return static_cast<int16_t>(valid);
}

int16_t System::GetLPNumbers(std::vector<int16_t>& presetNums, int32_t vm, int16_t zoneID) {
    return ArrayQuery(presetNums, kMostEntries, zoneID, [&](uint32_t* zone, uint16_t* data, uint16_t size) {
        return Bind<kynet::GetLPNumbers>(kGetLPNumbers)(zone, VmNumber(vm), data, size);
    });
}

// Collects the record with three library calls on one zone handle: name, description, then the
// counts. vm is filled only after all three were accepted, so a failure on the way leaves the
// caller's record unchanged.
bool System::GetSingleVM(int16_t vmNum, CVVirtualMatrix& vm, int16_t zoneID) {
    const uint16_t number = VmNumber(vmNum);
    char name[24] = {};
    char description[64] = {};
    uint16_t inputs = 0, outputs = 0, presets = 0;
    uint32_t* zone = OpenZoneHandle(zoneID);
    if (zone == nullptr) return Reject();
    try {
        const int nameLength =
            Bind<kynet::GetSingleVMName>(kGetSingleVMName)(zone, number, name, sizeof name);
        // This call returns a length when positive and an error code when negative; -16646142, for
        // example, is kept as 0xFF020002. A length of 0 means failure as well, but there is no
        // code to keep.
        if (nameLength <= 0) {
            if (nameLength < 0) KeepReturnCode(static_cast<uint32_t>(nameLength));
            return false;
        }
        const int descriptionLength = Bind<kynet::GetSingleVMDescription>(kGetSingleVMDescription)(
            zone, number, description, sizeof description);
        // Unlike the name, the description may have length 0.
        if (descriptionLength < 0) {
            KeepReturnCode(static_cast<uint32_t>(descriptionLength));
            return false;
        }
        const uint32_t code =
            Bind<kynet::GetSingleVM>(kGetSingleVM)(zone, number, &inputs, &outputs, &presets);
        // An invalid description does not spoil the counts, so this code is accepted and the
        // description is replaced by the placeholder further down.
        if (code != kSuccess && code != kInvalidDescription) {
            KeepReturnCode(code);
            return false;
        }
        vm.number = vmNum;
        vm.numInputs = static_cast<int16_t>(inputs);
        vm.numOutputs = static_cast<int16_t>(outputs);
        vm.numPresets = static_cast<int16_t>(presets);
        vm.name = Cut(name, sizeof name, nameLength);
        vm.description = code == kInvalidDescription ? std::string(kUnavailable)
                                                     : Cut(description, sizeof description, descriptionLength);
        return true;
    } catch (const plat::ProgramError&) {
        return Reject();
    }
}

bool System::GetSingleNode(int32_t addr, CVNode& n, int16_t zoneID) {
    char name[24] = {}, description[64] = {}, version[9] = {};
    // The sizes go in as the room of each buffer and are read afterwards as the lengths of the
    // texts, so they have to be set anew for every call.
    uint16_t nameSize = sizeof name, descriptionSize = sizeof description, versionSize = sizeof version;
    uint16_t productType = 0, qualifier = 0;
    uint32_t code = 0;
    if (!Forward(zoneID, [&](uint32_t* zone) {
            code = Bind<kynet::GetSingleNode>(kGetSingleNode)(zone, static_cast<uint32_t>(addr), name,
                                                              &nameSize, description, &descriptionSize, version,
                                                              &versionSize, &productType, &qualifier);
            // Reports an invalid description to Forward as success, so that the rest of the node
            // data is still used. The real code stays in the outer variable, which later selects
            // the "<undefined>" text.
            return code == kInvalidDescription ? kSuccess : code;
        })) {
        return false;
    }
    n.kynetID = addr;
    n.deviceType = static_cast<CVProductType>(productType);
    n.productQualifier = static_cast<uint8_t>(qualifier);
    n.name = Cut(name, sizeof name, nameSize);
    n.description = code == kInvalidDescription ? std::string("<undefined>")
                                                : Cut(description, sizeof description, descriptionSize);
    n.Version = Cut(version, sizeof version, versionSize);
    return true;
}

// Turns a code and a filled buffer into the result string. strnlen stops at room, so a text that
// fills the buffer without a terminator is still read within bounds. An empty result can mean a
// failure or an empty element.
std::string System::TextQuery(uint32_t code, const char* text, size_t room) {
    if (code != kSuccess) {
        KeepReturnCode(code);
        return "";
    }
    return std::string(text, strnlen(text, room));
}

std::string System::GetNamespaceElement(int32_t address, int16_t namespaceID, int32_t primaryKey,
                                        int32_t secondaryKey, int16_t zoneID) {
    // The address must be at least 1, the name-space ID fits a byte and the keys fit a word. A
    // refusal returns an empty string, which is why this method cannot use Forward.
    if (address < 1 || !FitsByte(namespaceID) || !FitsWord(primaryKey) || !FitsWord(secondaryKey)) {
        Reject();
        return "";
    }
    uint32_t* zone = OpenZoneHandle(zoneID);
    if (zone == nullptr) {
        Reject();
        return "";
    }
    char text[64] = {};
    try {
        // The library call is an argument of TextQuery and so has finished before TextQuery reads
        // the buffer; passing the pointer alongside it is fine in whatever order the arguments are
        // evaluated.
        return TextQuery(Bind<kynet::GetNamespaceElement>(kGetNamespaceElement)(
                             zone, static_cast<uint32_t>(address), static_cast<uint8_t>(namespaceID),
                             static_cast<uint16_t>(primaryKey), static_cast<uint16_t>(secondaryKey), text),
                         text, sizeof text);
    } catch (const plat::ProgramError&) {
        Reject();
        return "";
    }
}

std::string System::GetVMNamespaceElement(int32_t vm, int16_t namespaceID, int32_t primaryKey, int32_t secondaryKey,
                                          int16_t zoneID) {
    // A negative vm is refused here and not sent as VM 0, unlike in the methods that use VmNumber.
    if (!FitsWord(vm) || !FitsByte(namespaceID) || !FitsWord(primaryKey) || !FitsWord(secondaryKey)) {
        Reject();
        return "";
    }
    uint32_t* zone = OpenZoneHandle(zoneID);
    if (zone == nullptr) {
        Reject();
        return "";
    }
    char text[64] = {};
    try {
        return TextQuery(Bind<kynet::GetVMNamespaceElement>(kGetVMNamespaceElement)(
                             zone, static_cast<uint32_t>(vm), static_cast<uint8_t>(namespaceID),
                             static_cast<uint16_t>(primaryKey), static_cast<uint16_t>(secondaryKey), text),
                         text, sizeof text);
    } catch (const plat::ProgramError&) {
        Reject();
        return "";
    }
}

// Looks up name and description of the channel given by number and direction. It calls the library
// directly, because codes that say an element is missing count as an answer and only other codes
// end the lookup.
bool System::GetSingleVC(CVVirtualChannel& channel, int32_t vm, int16_t zoneID) {
    if (channel.number < 1 || (channel.direction != CVChannelDirection_Source &&
                                channel.direction != CVChannelDirection_Destination)) {
        return Reject();
    }
    uint32_t* zone = OpenZoneHandle(zoneID);
    if (zone == nullptr) return Reject();
    const uint16_t matrix = VmNumber(vm);
    const bool destination = channel.direction == CVChannelDirection_Destination;
    // Name spaces of a VM: 0 source names, 1 destination names, 3 source
    // descriptions, 4 destination descriptions; keyed by VM and channel.
    const auto element = [&](uint8_t space, std::string& into, uint32_t missing) -> bool {
        char text[64] = {};
        // The matrix is passed twice, as the VM and as the first key. Channel numbers start at 1
        // and the second key at 0, so channel 5 is looked up under key 4.
        const uint32_t code = Bind<kynet::GetVMNamespaceElement>(kGetVMNamespaceElement)(
            zone, matrix, space, matrix, static_cast<uint16_t>(channel.number - 1), text);
        if (code == kSuccess) into.assign(text, strnlen(text, sizeof text));
        else if (code == kNamespaceElementNotFound || code == missing) into = kUnavailable;
        else {
            KeepReturnCode(code);
            return false;
        }
        return true;
    };
    try {
        // For a destination the spaces are 1 and 4, for a source 0 and 3. If the name lookup
        // fails, the description is not requested; if only the description fails, the name has
        // already been set.
        return element(destination ? 1 : 0, channel.name, kInvalidName) &&
               element(destination ? 4 : 3, channel.description, kInvalidDescription);
    } catch (const plat::ProgramError&) {
        return Reject();
    }
}

// --- switching, gain and presets --------------------------------------------

bool System::ExecuteOneToOne(const std::vector<int16_t>& sources, const std::vector<int16_t>& destinations,
                             int16_t size, int32_t vm, int16_t zoneID) {
    std::vector<uint16_t> from, to;
    // size applies to both lists, so the shorter one limits it: two sources and one destination
    // with size 2 are refused. The converted copies live until Forward returns, which keeps the
    // pointers in the lambda valid.
    if (size < 1 || !Channels(sources, size, from) || !Channels(destinations, size, to)) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteOneToOne>(kExecuteOneToOne)(zone, VmNumber(vm), from.data(),
                                                              to.data(), static_cast<uint16_t>(size));
    });
}

bool System::ExecuteSwitch(int16_t source, int16_t destination, int32_t vm, int16_t zoneID) {
    if (source < 0 || destination < 0) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteSwitch>(kExecuteSwitch)(zone, VmNumber(vm),
                                                          static_cast<uint16_t>(source),
                                                          static_cast<uint16_t>(destination));
    });
}

bool System::ExecuteOneToMany(int16_t source, const std::vector<int16_t>& destinations, int16_t count, int32_t vm,
                              int16_t zoneID) {
    std::vector<uint16_t> to;
    // Channels examines only the destinations, so the sign of the source needs a test of its own.
    if (count < 1 || source < 0 || !Channels(destinations, count, to)) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteOneToMany>(kExecuteOneToMany)(zone, VmNumber(vm),
                                                                static_cast<uint16_t>(source), to.data(),
                                                                static_cast<uint16_t>(count));
    });
}

namespace {
// The gain requests carry the channel count and type in one byte each.
bool GainArguments(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                   std::vector<uint16_t>& words) {
    // Channels comes last, so words is filled only once count and type are known to fit. A count
    // of 256 is refused even when the list is that long, because as a byte it would become 0.
    return count >= 1 && FitsByte(count) && FitsByte(channelType) && Channels(channels, count, words);
}
} // namespace

bool System::ExecuteAdjustGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                               int16_t gainValue, int32_t vm, int16_t zoneID) {
    std::vector<uint16_t> words;
    if (!GainArguments(channels, count, channelType, words)) return Reject();
    // The gain may be negative and is sent as its bit pattern, without a range check: -30 goes out
    // as 0xFFE2. ExecuteSetGain does the same.
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteAdjustGain>(kExecuteAdjustGain)(
            zone, VmNumber(vm), words.data(), static_cast<uint8_t>(count),
            static_cast<uint8_t>(channelType), static_cast<uint16_t>(gainValue));
    });
}

bool System::ExecuteSetGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                            int16_t gainValue, int32_t vm, int16_t zoneID) {
    std::vector<uint16_t> words;
    if (!GainArguments(channels, count, channelType, words)) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteSetGain>(kExecuteSetGain)(zone, VmNumber(vm), words.data(),
                                                            static_cast<uint8_t>(count),
                                                            static_cast<uint8_t>(channelType),
                                                            static_cast<uint16_t>(gainValue));
    });
}

bool System::ExecuteDecrementGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                                  int32_t vm, int16_t zoneID) {
    std::vector<uint16_t> words;
    if (!GainArguments(channels, count, channelType, words)) return Reject();
    // No amount is passed here or in ExecuteIncrementGain; the size of the step is up to the
    // library.
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteDecrementGain>(kExecuteDecrementGain)(zone, VmNumber(vm),
                                                                        words.data(), static_cast<uint8_t>(count),
                                                                        static_cast<uint8_t>(channelType));
    });
}

bool System::ExecuteIncrementGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                                  int32_t vm, int16_t zoneID) {
    std::vector<uint16_t> words;
    if (!GainArguments(channels, count, channelType, words)) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteIncrementGain>(kExecuteIncrementGain)(zone, VmNumber(vm),
                                                                        words.data(), static_cast<uint8_t>(count),
                                                                        static_cast<uint8_t>(channelType));
    });
}

bool System::RequestGainSetting(int16_t channel, int16_t channelType, int16_t& gainSetting, int32_t vm,
                                int16_t zoneID) {
    if (channel < 0 || !FitsByte(channelType)) return Reject();
    // The library writes into a local word, so the caller's value changes only after success. On
    // the way back 0xFFE2 becomes -30, which is -3.0 dB.
    uint16_t gain = static_cast<uint16_t>(gainSetting);
    if (!Forward(zoneID, [&](uint32_t* zone) {
            return Bind<kynet::RequestGainSetting>(kRequestGainSetting)(zone, VmNumber(vm),
                                                                        static_cast<uint16_t>(channel),
                                                                        static_cast<uint8_t>(channelType), &gain);
        })) {
        return false;
    }
    gainSetting = static_cast<int16_t>(gain); // tenths of a dB, signed
    return true;
}

bool System::ExecuteDestinationDisconnect(const std::vector<int16_t>& channels, int16_t channelCount, int32_t vm,
                                          int16_t zoneID) {
    std::vector<uint16_t> words;
    // The count goes out as a word here, so the limit of 255 channels that holds for the gain
    // requests does not apply.
    if (channelCount < 1 || !Channels(channels, channelCount, words)) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteDestinationDisconnect>(kExecuteDestinationDisconnect)(
            zone, VmNumber(vm), words.data(), static_cast<uint16_t>(channelCount));
    });
}

bool System::ExecuteSourceDisconnect(const std::vector<int16_t>& channels, int16_t channelCount, int32_t vm,
                                     int16_t zoneID) {
    std::vector<uint16_t> words;
    if (channelCount < 1 || !Channels(channels, channelCount, words)) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteSourceDisconnect>(kExecuteSourceDisconnect)(
            zone, VmNumber(vm), words.data(), static_cast<uint16_t>(channelCount));
    });
}

bool System::ExecuteDisconnectAll(int32_t vm, int16_t zoneID) {
    return Forward(zoneID,
        [&](uint32_t* zone) { return Bind<kynet::ExecuteDisconnectAll>(kExecuteDisconnectAll)(zone, VmNumber(vm)); });
}

bool System::ExecuteOneToAll(int16_t source, int32_t vm, int16_t zoneID) {
    if (source < 0) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteOneToAll>(kExecuteOneToAll)(zone, VmNumber(vm),
                                                              static_cast<uint16_t>(source));
    });
}

bool System::ExecuteGlobalPreset(int16_t presetNum, int16_t zoneID) {
    // Preset numbers run from 0 to 63, the same range that DefineGlobalPreset accepts; keep the
    // two tests in step. There is no vm argument.
    if (presetNum < 0 || presetNum > 63) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteGlobalPreset>(kExecuteGlobalPreset)(zone,
                                                                      static_cast<uint16_t>(presetNum));
    });
}

bool System::ExecuteLocalPresets(const std::vector<int16_t>& presetNums, int16_t presetCount, int32_t vm,
                                 int16_t zoneID) {
    std::vector<uint16_t> words;
    if (presetCount < 1 || !Channels(presetNums, presetCount, words)) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::ExecuteLocalPresets>(kExecuteLocalPresets)(zone, VmNumber(vm),
                                                                      words.data(),
                                                                      static_cast<uint16_t>(presetCount));
    });
}

bool System::RequestStatus(int16_t destination, int16_t& status, int32_t vm, int16_t zoneID) {
    if (destination < 0) return Reject();
    // The library fills an array of status words; one destination needs one entry. status is
    // updated only after success.
    uint16_t routed[1] = {static_cast<uint16_t>(status)};
    if (!Forward(zoneID, [&](uint32_t* zone) {
            return Bind<kynet::RequestStatus>(kRequestStatus)(zone, VmNumber(vm),
                                                              static_cast<uint16_t>(destination), routed);
        })) {
        return false;
    }
    status = static_cast<int16_t>(routed[0]);
    return true;
}

// --- board settings ---------------------------------------------------------

bool System::ConfigSigProcParam(int32_t addr, uint8_t direction, int32_t aspi, int32_t sigProcID, int32_t paramID,
                                int32_t value, uint8_t width, int16_t zoneID) {
    // The width is checked before it is used as the divisor below, so it cannot be 0 there.
    if (addr < 0 || !FitsWord(aspi) || !FitsWord(sigProcID) || !FitsWord(paramID) || width < 1 || width > 4) {
        return Reject();
    }
    std::vector<uint8_t> bytes;
    // Runs outside Forward, so the error for a negative value reaches the caller as an exception
    // and is not turned into a return code. It is raised even if the zone is not open.
    const int16_t significant = BitConversions::LongToBytes(value, bytes); // raises 10 for a negative value
    // Whole elements of the width: the bytes past the value's four are zeros,
    // never memory beyond it.
    uint8_t elements[8] = {};
    std::copy(bytes.begin(), bytes.end(), elements);
    // Rounds up to whole elements. Three significant bytes at width 2 give (3 + 1) / 2 = 2
    // elements, four bytes in all, the last one zero. The largest case is four bytes at width 3:
    // two elements, six bytes, which fits the eight reserved.
    const auto count = static_cast<uint8_t>((significant + width - 1) / width);
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<SetSigProcParam>(kSetSigProcParam)(zone, static_cast<uint32_t>(addr), direction,
                                                       static_cast<uint16_t>(aspi), static_cast<uint16_t>(sigProcID),
                                                       static_cast<uint16_t>(paramID), width, count, elements);
    });
}

bool System::GetSigProcParam(int32_t addr, uint8_t direction, int32_t aspi, int32_t sigProcID, int32_t paramID,
                             int32_t& value, uint8_t width, int16_t zoneID) {
    // A value wider than four bytes cannot be handed back as a Long.
    if (addr < 0 || !FitsWord(aspi) || !FitsWord(sigProcID) || !FitsWord(paramID) || width < 1 || width > 4) {
        return Reject();
    }
    uint8_t buffer[5] = {};
    if (!Forward(zoneID, [&](uint32_t* zone) {
            // Asks for a single element, so width bytes are expected and the five-byte buffer
            // covers the widest one. Only those width bytes are converted, and value stays
            // unchanged on failure.
            return Bind<kynet::GetSigProcParam>(kGetSigProcParam)(
                zone, static_cast<uint32_t>(addr), direction, static_cast<uint16_t>(aspi),
                static_cast<uint16_t>(sigProcID), static_cast<uint16_t>(paramID), width, 1, buffer);
        })) {
        return false;
    }
    value = BitConversions::BytesToLong(std::span<const uint8_t>(buffer, width), width);
    return true;
}

int16_t System::GetTrivantNodeState(int32_t address, TrivantStage stage, int16_t node,
                                    std::vector<int16_t>& outputValues, int16_t zoneID) {
    constexpr uint16_t kRoom = 18;
    if (address == 0 || node < 0 || !FitsByte(stage)) return static_cast<int16_t>(Reject());
    // The caller must supply at least 18 entries. A shorter list raises an exception, whereas bad
    // arguments are refused with a code, and they are tested first.
    if (outputValues.size() < kRoom) {
        throw plat::ProgramError(plat::kErrSubscript, "System::GetTrivantNodeState", "Subscript out of range");
    }
    // Clears the caller's first 18 entries before the request, so after a failed call they read -1
    // and not the values of an earlier query.
    std::fill_n(outputValues.begin(), kRoom, int16_t(-1));
    uint16_t work[kRoom];
    std::fill_n(work, kRoom, uint16_t(0xFFFF));
    uint16_t count = kRoom;
    if (!Forward(zoneID, [&](uint32_t* zone) {
            return Bind<TrivantNodeState>(kTrivantNodeState)(zone, static_cast<uint32_t>(address), 0,
                                                             static_cast<uint8_t>(stage),
                                                             static_cast<uint16_t>(node), 0, work, &count);
        })) {
        return 0;
    }
    // count goes in as the room and comes back as the library's number, which may exceed 18, so
    // the copy is capped. A count of 5 returns 5 and 20 returns 18; from 31 on the result is 0,
    // although up to 18 values have been copied.
    std::copy_n(work, std::min(count, kRoom), outputValues.begin());
    return count < 31 ? static_cast<int16_t>(std::min(count, kRoom)) : int16_t(0);
}

bool System::GetTrivantMetrics(int32_t address, CVTrivantMetrics& metrics, int16_t zoneID) {
    // Only 0 is refused; a negative Long is passed on with its bits unchanged. The reply is
    // received in the library's own structure and copied field by field after success, so metrics
    // is untouched by a failure.
    if (address == 0) return Reject();
    CTrivantMetrics reply{};
    if (!Forward(zoneID, [&](uint32_t* zone) {
            return Bind<TrivantMetrics>(kTrivantMetrics)(zone, static_cast<uint32_t>(address), 0,
                                                         &reply);
        })) {
        return false;
    }
    metrics = CVTrivantMetrics{static_cast<int16_t>(reply.Si), static_cast<int16_t>(reply.So),
                               static_cast<int16_t>(reply.k), static_cast<int16_t>(reply.ni),
                               static_cast<int16_t>(reply.no)};
    return true;
}

bool System::EnableFragmentation(int32_t address, bool enable, int16_t zoneID) {
    // Here a negative address is refused while 0 is accepted, the reverse of GetTrivantMetrics.
    if (address < 0) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::EnableFragmentation>(kEnableFragmentation)(zone,
                                                                      static_cast<uint32_t>(address), enable ? 1 : 0);
    });
}

bool System::CacheOperation(int32_t address, int32_t operation, int32_t index, int16_t zoneID) {
    // Only the operation and the index are narrowed, to a byte and a word, so only they are
    // checked; the address is forwarded as it is.
    if (!FitsByte(operation) || !FitsWord(index)) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::CacheOperation>(kCacheOperation)(zone, static_cast<uint32_t>(address),
                                                            static_cast<uint8_t>(operation),
                                                            static_cast<uint16_t>(index));
    });
}

bool System::DefineGlobalPreset(int16_t globalID, int16_t zoneID) {
    if (globalID < 0 || globalID > 63) return Reject();
    return Forward(zoneID, [&](uint32_t* zone) {
        return Bind<kynet::DefineGlobalPreset>(kDefineGlobalPreset)(zone,
                                                                    static_cast<uint16_t>(globalID));
    });
}

} // namespace corvane
