// Model queries of the C interface: virtual matrices, local presets,
// virtual channels and name-space elements, as counts, number lists,
// records, names and descriptions, from a live system or a configuration
// file. Lists follow the family rule: a null list is refused before the
// zone is touched; the caller's room against the n entries found decides
// the code (room < n overflow, room > n underflow) and min(room, n) entries
// are copied. Rows of 24 and 64 bytes are never written past their width.
#include "ClientLists.h"
#include "ExportFrame.h"
#include "ListWrites.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

using ky::ClientLists;
using ky::CVDiscover;
using ky::ExportFrame;
using ky::LinkGate;
using ky::ListWrites;
namespace rc = ky::rc;

namespace {

// Combined with a matrix number this forms the address of the matrix: number 3 becomes 0x80000003.
constexpr uint32_t kMatrixGroup = 0x80000000u;
constexpr size_t kNameRoom = 24;
constexpr size_t kDescriptionRoom = 64;
constexpr size_t kNamespaceRoom = 64;
// Time limit of the definition lookups in ForEachVM and CVGetSingleVM. The channel queries, the
// matrix texts and VBIGetSingleVM use the shorter limit below.
constexpr uint32_t kListTimeoutMs = 2000;
constexpr uint32_t kSingleTimeoutMs = 500;
// Written by the preset text lists in place of a text that could not be read, so that the row does
// not keep the caller's old bytes.
constexpr char kUnavailable[] = "<unavailable>";

// At most room - 1 characters and always a terminator.
void TerminatedCopy(char* to, const char* from, size_t room)
{
    // A 24-byte row gets at most 23 characters here, whereas ClientLists::BoundedCopy may fill all
    // 24 and leave no terminator.
    const size_t n = strnlen(from, room - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// InvalidDescription counts as found because the rest of the record is still used. Code that needs
// the description itself has to test for Success, as LPDescriptions does.
bool Found(uint32_t code) { return code == rc::Success || code == rc::InvalidDescription; }

// A channel lookup that still filled the record (a text that could not be
// read reads as the placeholder).
bool ChannelRead(uint32_t code) { return Found(code) || code == rc::InvalidName; }

// The first min(room, n) matrices in number order; each found definition
// goes to `put`, slots of matrices not found stay untouched.
template <typename Put>
uint32_t ForEachVM(uint32_t* zone, uint16_t room, Put&& put)
{
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, [&](CVDiscover& d) -> uint32_t {
        std::vector<uint16_t> numbers;
        const uint32_t r = d.GetVMNumbers(numbers);
        if (r != rc::Success) return r;
        const size_t n = std::min<size_t>(room, numbers.size());
        for (size_t i = 0; i < n; ++i) {
            ky::CVVirtualMatrix record;
            uint32_t owner = 0;
            // A failed lookup skips `put` but still uses up its slot, so entry i belongs to
            // numbers[i] whatever happened to the entries before it.
            if (Found(d.GetVMDefinition(numbers[i], record, owner, kListTimeoutMs))) put(i, record);
        }
        // The code compares the room with the numbers listed, not with the definitions read. With
        // room 5, three numbers and one failed lookup, `put` runs twice and the code is
        // BufferUnderflow.
        return ClientLists::SizeCode(room, numbers.size());
    });
}

// The presets of a matrix, looked up one by one: put(i, code, record) for
// the first min(room, count) of them. The code of the number list.
template <typename Put>
uint32_t ForEachLP(uint32_t* zone, uint16_t vm, uint16_t room, Put&& put)
{
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, [&](CVDiscover& d) -> uint32_t {
        // Checked first so that an unknown matrix gives InvalidVMNumber and not whatever code the
        // preset listing would return.
        if (d.ValidateVM(vm) != rc::Success) return rc::InvalidVMNumber;
        std::vector<uint16_t> numbers(room);
        // Goes in as the room and comes back as the count reported. The min below keeps the loop
        // inside `numbers` should the count be larger.
        uint16_t count = room;
        const uint32_t r = d.GetLPNumbers(vm, numbers.data(), count);
        // An overflow still delivers numbers for the room there is, so those presets are looked up
        // and the overflow is returned at the end.
        if (r != rc::Success && r != rc::BufferOverflow) return r;
        const size_t n = std::min<size_t>(room, count);
        for (size_t i = 0; i < n; ++i) {
            ky::CVLocalPreset record;
            const uint32_t code = d.GetSingleLP(vm, numbers[i], record);
            // The code goes along because the users differ: LPs skips a preset that failed, while
            // the name and description lists write a placeholder. It does not affect the result of
            // the whole query.
            put(i, code, record);
        }
        return r;
    });
}

// The channels of a matrix in the direction (2: sources, then
// destinations): put(i, record) for each channel that was read into the
// first `room` slots. A channel that fails leaves its code as the result.
template <typename Put>
uint32_t ForEachVC(uint32_t* zone, uint16_t vm, uint32_t direction, uint16_t room, Put&& put)
{
    // 0 asks for sources, 1 for destinations and 2 for both; larger values are refused before the
    // zone is touched.
    if (direction > 2) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, [&](CVDiscover& d) -> uint32_t {
        ky::CVVirtualMatrix matrix;
        uint32_t owner = 0;
        // The definition is needed for its channel counts, which set how many channels each
        // direction has.
        if (!Found(d.GetVMDefinition(vm, matrix, owner, kSingleTimeoutMs))) return rc::InvalidVMNumber;
        struct Run {
            uint32_t direction;
            uint16_t count;
        };
        std::vector<Run> runs;
        // With direction 2 this test and the next both hold, which puts the sources before the
        // destinations in the caller's list.
        if (direction != 1) runs.push_back({0, matrix.sources});
        if (direction != 0) runs.push_back({1, matrix.destinations});
        size_t total = 0, slot = 0;
        uint32_t failure = rc::Success;
        for (const Run& run : runs) {
            // Added in full even when the room is already used up, because the total decides
            // between overflow and underflow.
            total += run.count;
            // The channel restarts at 0 in each run while the slot carries on. With 4 sources, 3
            // destinations and room 5, slots 0 to 3 take the sources, slot 4 takes destination 0,
            // and the total of 7 gives BufferOverflow.
            for (uint16_t channel = 0; channel < run.count && slot < room; ++channel, ++slot) {
                ky::CVVirtualChannel record;
                const uint32_t code = d.GetVC(vm, channel, run.direction, record, owner);
                // A later failure replaces an earlier one. InvalidName and InvalidDescription are
                // noted as failures too, although their record is still handed to `put` below.
                if (code != rc::Success) failure = code;
                if (ChannelRead(code)) put(slot, record);
            }
        }
        // Overflow outranks a channel's failure, and a failure outranks underflow: a caller who
        // sees BufferOverflow cannot tell from it whether a channel failed.
        if (total > room) return rc::BufferOverflow;
        return failure != rc::Success ? failure : ClientLists::SizeCode(room, total);
    });
}

} // namespace

KYNET_C_API uint32_t CVGetVMCount(uint32_t* zone, uint16_t* count)
{
    if (count == nullptr) return rc::BadValue;
    *count = 0;
    // The count is already 0 at this point, so a refused link kind or an exception does not leave
    // the caller's old value standing.
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, [&](CVDiscover& d) -> uint32_t {
        // Without a builder the number list gives the count directly. With one, the loop below
        // tries each possible matrix number in turn, which can take long because each lookup has
        // its own time limit.
        if (d.Builder() == nullptr) {
            std::vector<uint16_t> numbers;
            const uint32_t r = d.GetVMNumbers(numbers);
            *count = static_cast<uint16_t>(std::min<size_t>(numbers.size(), UINT16_MAX));
            return r;
        }
        uint32_t found = 0;
        // The counter is 32 bits wide so that the loop can end: a 16-bit one would wrap from 65535
        // to 0 and stay within the limit forever.
        for (uint32_t vm = 0; vm <= UINT16_MAX; ++vm) {
            ky::CVVirtualMatrix record;
            uint32_t owner = 0;
            // Found adds 1 or 0. There are 65536 possible numbers, one more than the caller's
            // 16-bit count can hold, hence the cut to UINT16_MAX after the loop.
            found += Found(d.GetVMDefinition(static_cast<uint16_t>(vm), record, owner, 300));
        }
        *count = static_cast<uint16_t>(std::min<uint32_t>(found, UINT16_MAX));
        return rc::Success;
    });
}

uint32_t ky::lists::VMNumbers(uint32_t* zone, uint16_t* vmNums, uint16_t size, ListWrites& writes)
{
    if (vmNums == nullptr) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, [&](CVDiscover& d) -> uint32_t {
        std::vector<uint16_t> numbers;
        const uint32_t r = d.GetVMNumbers(numbers);
        // Logged before the code is looked at, so that a failed listing leaves its trace as well.
        ky::Ky_Debug(2, "CVDiscover::GetVMNumbers(client array size %d) returned %d values: ", int(size),
                     int(numbers.size()));
        for (uint16_t number : numbers) ky::Ky_Debug(2, "%d ", int(number));
        if (r != rc::Success) return r;
        // Marks the same slots that CopyIntoRoom fills next. With size 10 and four numbers, slots
        // 0 to 3 are marked and the code is BufferUnderflow.
        writes.MarkFirst(std::min<size_t>(size, numbers.size()));
        return ClientLists::CopyIntoRoom(vmNums, size, numbers);
    });
}

KYNET_C_API uint32_t CVGetVMNumbers(uint32_t* zone, uint16_t* vmNums, uint16_t size)
{
    ListWrites none;
    return ky::lists::VMNumbers(zone, vmNums, size, none);
}

uint32_t ky::lists::VMs(uint32_t* zone, CVVirtualMatrix* vms, uint16_t size, ListWrites& writes)
{
    if (vms == nullptr) return rc::BadValue;
    return ForEachVM(zone, size, [&](size_t i, const ky::CVVirtualMatrix& record) {
        // The record is copied byte for byte, with the length taken from the library's type, so
        // the public structure must keep the same layout and size. The preset and channel lists
        // rely on the same rule.
        std::memcpy(&vms[i], &record, sizeof record);
        writes.Mark(i);
    });
}

KYNET_C_API uint32_t CVGetVMs(uint32_t* zone, CVVirtualMatrix* vms, uint16_t size)
{
    ListWrites none;
    return ky::lists::VMs(zone, vms, size, none);
}

uint32_t ky::lists::VMNames(uint32_t* zone, CVNameRow24* names, uint16_t size, ListWrites& writes)
{
    if (names == nullptr) return rc::BadValue;
    return ForEachVM(zone, size, [&](size_t i, const ky::CVVirtualMatrix& record) {
        // A name that fills all 24 bytes arrives without a terminator, so readers of the row must
        // stop at its width.
        ClientLists::BoundedCopy(names[i], record.name, kNameRoom);
        writes.Mark(i);
    });
}

uint32_t ky::lists::VMDescriptions(uint32_t* zone, CVTextRow64* descriptions, uint16_t size, ListWrites& writes)
{
    if (descriptions == nullptr) return rc::BadValue;
    return ForEachVM(zone, size, [&](size_t i, const ky::CVVirtualMatrix& record) {
        ClientLists::BoundedCopy(descriptions[i], record.description, kDescriptionRoom);
        writes.Mark(i);
    });
}

KYNET_C_API uint32_t CVGetVMNames(uint32_t* zone, CVNameRow24* names, uint16_t size)
{
    ListWrites none;
    return ky::lists::VMNames(zone, names, size, none);
}

KYNET_C_API uint32_t CVGetVMDescriptions(uint32_t* zone, CVTextRow64* descriptions, uint16_t size)
{
    ListWrites none;
    return ky::lists::VMDescriptions(zone, descriptions, size, none);
}

uint32_t ky::lists::LPNumbers(uint32_t* zone, uint16_t vm, uint16_t* presetNums, uint16_t size, ListWrites& writes)
{
    if (presetNums == nullptr) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, [&](CVDiscover& d) -> uint32_t {
        if (d.ValidateVM(vm) != rc::Success) return rc::InvalidVMNumber;
        uint16_t count = size;
        // The numbers go straight into the caller's array; `count` enters as its size and returns
        // as the count reported.
        const uint32_t r = d.GetLPNumbers(vm, presetNums, count);
        // These three codes come with numbers that can be used. After another code no slot is
        // marked, so a caller that copies by marks takes nothing.
        if (r != rc::Success && r != rc::BufferOverflow && r != rc::BufferUnderflow) return r;
        writes.MarkFirst(std::min(count, size));
        // A live system reports no more than the room: its overflow stands.
        if (r == rc::BufferOverflow) return r;
        // The code is worked out afresh from the count, and a matrix without presets is a success
        // whatever the size. With size 8, a count of 0 or 8 gives Success, 3 gives BufferUnderflow
        // and 12 gives BufferOverflow.
        if (count == size || count == 0) return rc::Success;
        return count < size ? rc::BufferUnderflow : rc::BufferOverflow;
    });
}

KYNET_C_API uint32_t CVGetLPNumbers(uint32_t* zone, uint16_t vm, uint16_t* presetNums, uint16_t size)
{
    ListWrites none;
    return ky::lists::LPNumbers(zone, vm, presetNums, size, none);
}

uint32_t ky::lists::LPs(uint32_t* zone, uint16_t vm, CVLocalPreset* lps, uint16_t size, ListWrites& writes)
{
    if (lps == nullptr) return rc::BadValue;
    return ForEachLP(zone, vm, size, [&](size_t i, uint32_t code, const ky::CVLocalPreset& record) {
        // The row of a preset that failed keeps the caller's bytes and stays unmarked.
        if (!Found(code)) return;
        std::memcpy(&lps[i], &record, sizeof record);
        writes.Mark(i);
    });
}

KYNET_C_API uint32_t CVGetLPs(uint32_t* zone, uint16_t vm, CVLocalPreset* lps, uint16_t size)
{
    ListWrites none;
    return ky::lists::LPs(zone, vm, lps, size, none);
}

uint32_t ky::lists::LPNames(uint32_t* zone, uint16_t vm, CVNameRow24* names, uint16_t size, ListWrites& writes)
{
    if (names == nullptr) return rc::BadValue;
    return ForEachLP(zone, vm, size, [&](size_t i, uint32_t code, const ky::CVLocalPreset& record) {
        // Both outcomes write the row, the name or the placeholder, which is why the slot is
        // marked without a condition.
        TerminatedCopy(names[i], Found(code) ? record.name : kUnavailable, kNameRoom);
        writes.Mark(i);
    });
}

uint32_t ky::lists::LPDescriptions(uint32_t* zone, uint16_t vm, CVTextRow64* descriptions, uint16_t size,
                                   ListWrites& writes)
{
    if (descriptions == nullptr) return rc::BadValue;
    return ForEachLP(zone, vm, size, [&](size_t i, uint32_t code, const ky::CVLocalPreset& record) {
        // Stricter than the name list: with InvalidDescription the name is good, but the
        // description has to give way to the placeholder.
        TerminatedCopy(descriptions[i], code == rc::Success ? record.description : kUnavailable, kDescriptionRoom);
        writes.Mark(i);
    });
}

KYNET_C_API uint32_t CVGetLPNames(uint32_t* zone, uint16_t vm, CVNameRow24* names, uint16_t size)
{
    ListWrites none;
    return ky::lists::LPNames(zone, vm, names, size, none);
}

KYNET_C_API uint32_t CVGetLPDescriptions(uint32_t* zone, uint16_t vm, CVTextRow64* descriptions, uint16_t size)
{
    ListWrites none;
    return ky::lists::LPDescriptions(zone, vm, descriptions, size, none);
}

uint32_t ky::lists::VCs(uint32_t* zone, uint16_t vm, uint32_t direction, CVVirtualChannel* vcs, uint16_t size,
                        ListWrites& writes)
{
    if (vcs == nullptr) return rc::BadValue;
    return ForEachVC(zone, vm, direction, size, [&](size_t i, const ky::CVVirtualChannel& record) {
        std::memcpy(&vcs[i], &record, sizeof record);
        writes.Mark(i);
    });
}

KYNET_C_API uint32_t CVGetVCs(uint32_t* zone, uint16_t vm, uint32_t direction, CVVirtualChannel* vcs, uint16_t size)
{
    ListWrites none;
    return ky::lists::VCs(zone, vm, direction, vcs, size, none);
}

uint32_t ky::lists::VCNames(uint32_t* zone, uint16_t vm, uint32_t direction, CVNameRow24* names, uint16_t size,
                            ListWrites& writes)
{
    if (names == nullptr) return rc::BadValue;
    return ForEachVC(zone, vm, direction, size, [&](size_t i, const ky::CVVirtualChannel& record) {
        ClientLists::BoundedCopy(names[i], record.name, kNameRoom);
        writes.Mark(i);
    });
}

uint32_t ky::lists::VCDescriptions(uint32_t* zone, uint16_t vm, uint32_t direction, CVTextRow64* descriptions,
                                   uint16_t size, ListWrites& writes)
{
    if (descriptions == nullptr) return rc::BadValue;
    return ForEachVC(zone, vm, direction, size, [&](size_t i, const ky::CVVirtualChannel& record) {
        ClientLists::BoundedCopy(descriptions[i], record.description, kDescriptionRoom);
        writes.Mark(i);
    });
}

KYNET_C_API uint32_t CVGetVCNames(uint32_t* zone, uint16_t vm, uint32_t direction, CVNameRow24* names,
                                  uint16_t size)
{
    ListWrites none;
    return ky::lists::VCNames(zone, vm, direction, names, size, none);
}

KYNET_C_API uint32_t CVGetVCDescriptions(uint32_t* zone, uint16_t vm, uint32_t direction,
                                         CVTextRow64* descriptions, uint16_t size)
{
    ListWrites none;
    return ky::lists::VCDescriptions(zone, vm, direction, descriptions, size, none);
}

namespace {

// One matrix definition, no gate: not found -> 0xFD070001.
uint32_t SingleVM(uint32_t* zone, uint16_t vm, uint32_t timeoutMs, ky::CVVirtualMatrix& record)
{
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) -> uint32_t {
        uint32_t owner = 0;
        const uint32_t r = d.GetVMDefinition(vm, record, owner, timeoutMs);
        // InvalidDescription passes through so that callers can test the result with Found; other
        // failures of the lookup become the one code for an unknown matrix. Exceptions and
        // unopened links keep the request's own code.
        return Found(r) ? r : rc::InvalidVMNumber;
    });
}

int VMText(uint32_t* zone, uint16_t vm, char* buffer, uint16_t size, bool name)
{
    // The int result carries either a length or a result code. The codes have their top bit set,
    // as in 0xFD070001, so they read as negative, while a length lies between 0 and 64.
    if (size > 0 && buffer == nullptr) return static_cast<int>(rc::BadValue);
    ky::CVVirtualMatrix record;
    const uint32_t r = SingleVM(zone, vm, kSingleTimeoutMs, record);
    if (!Found(r)) return static_cast<int>(r);
    const char* text = name ? record.name : record.description;
    // The search stops at the field's width because a text that fills its field has no terminator.
    const size_t length = strnlen(text, name ? kNameRoom : kDescriptionRoom);
    ClientLists::PrefixCopy(buffer, size, text, length);
    // The full length is returned even when the copy was cut. With size 4 the text "Camera" is
    // copied as "Came" without a terminator and 6 is returned, so a result not below the size
    // tells the caller that the text was cut or is unterminated.
    return static_cast<int>(length);
}

uint32_t SingleLP(uint32_t* zone, uint16_t vm, uint16_t lp, ky::CVLocalPreset& record, const char* function)
{
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) -> uint32_t {
        if (d.ValidateVM(vm) != rc::Success) {
            ky::Ky_Debug(2, "%s(vm #%d, lp #%d) is returning InvalidVMNumber!\n", function, int(vm), int(lp));
            return rc::InvalidVMNumber;
        }
        // The code is passed on as it is, InvalidDescription included, and each caller decides
        // which codes it accepts.
        return d.GetSingleLP(vm, lp, record);
    });
}

uint32_t LPText(uint32_t* zone, uint16_t vm, uint16_t lp, char* buffer, uint16_t* size, bool name)
{
    // A null buffer is accepted when the size is 0, which lets a caller ask for the length first.
    if (size == nullptr || (*size > 0 && buffer == nullptr)) return rc::BadValue;
    ky::CVLocalPreset record;
    const uint32_t r = SingleLP(zone, vm, lp, record, "CVGetSingleLP");
    // Just Success yields a text here. After InvalidDescription the size becomes 0 for the name as
    // well as for the description.
    if (r != rc::Success) {
        *size = 0;
        return r;
    }
    const char* text = name ? record.name : record.description;
    const size_t length = strnlen(text, name ? kNameRoom : kDescriptionRoom);
    // The room has to be read from *size before the length replaces it. With *size 10 and a name
    // of 15 characters, 10 are copied and *size becomes 15.
    ClientLists::PrefixCopy(buffer, *size, text, length);
    *size = static_cast<uint16_t>(length);
    return r;
}

} // namespace

KYNET_C_API uint32_t CVGetSingleVM(uint32_t* zone, uint16_t vm, CVVirtualMatrix* out)
{
    if (out == nullptr) return rc::BadValue;
    ky::CVVirtualMatrix record;
    const uint32_t r = SingleVM(zone, vm, kListTimeoutMs, record);
    // The lookup fills a local record, so a matrix that is not found leaves the caller's structure
    // as it was.
    if (Found(r)) std::memcpy(out, &record, sizeof record);
    return r;
}

KYNET_C_API uint32_t VBIGetSingleVM(uint32_t* zone, uint16_t vm, uint16_t* numInputs, uint16_t* numOutputs,
                                    uint16_t* numPresets)
{
    if (numInputs == nullptr || numOutputs == nullptr || numPresets == nullptr) return rc::BadValue;
    ky::CVVirtualMatrix record;
    const uint32_t r = SingleVM(zone, vm, kSingleTimeoutMs, record);
    // On failure none of the three outputs is written. InvalidDescription goes on, because the
    // counts do not depend on the text.
    if (!Found(r)) return r;
    *numInputs = record.sources;
    *numOutputs = record.destinations;
    *numPresets = record.localPresets;
    return r;
}

KYNET_C_API int VBIGetSingleVMName(uint32_t* zone, uint16_t vm, char* buffer, uint16_t size)
{
    return VMText(zone, vm, buffer, size, true);
}

KYNET_C_API int VBIGetSingleVMDescription(uint32_t* zone, uint16_t vm, char* buffer, uint16_t size)
{
    return VMText(zone, vm, buffer, size, false);
}

KYNET_C_API uint32_t CVGetLPSwitchSize(uint32_t* zone, uint16_t vm, uint16_t lp, uint16_t* count)
{
    if (count == nullptr) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) -> uint32_t {
        if (d.ValidateVM(vm) != rc::Success) return rc::InvalidVMNumber;
        ky::CVLocalPreset record;
        // Failures of the lookup are reported as InvalidLPNumber here, whereas CVGetSingleLP
        // returns the lookup's own code.
        if (!Found(d.GetSingleLP(vm, lp, record))) {
            ky::Ky_Debug(2, "CVGetLPSwitchSize(vm #%d, lp #%d) is returning InvalidLPNumber!\n", int(vm), int(lp));
            return rc::InvalidLPNumber;
        }
        *count = record.switchCount;
        return rc::Success;
    });
}

KYNET_C_API uint32_t CVGetSingleLP(uint32_t* zone, uint16_t vm, uint16_t lp, CVLocalPreset* out)
{
    if (out == nullptr) return rc::BadValue;
    ky::CVLocalPreset record;
    const uint32_t r = SingleLP(zone, vm, lp, record, "CVGetSingleLP");
    if (Found(r)) std::memcpy(out, &record, sizeof record);
    return r;
}

KYNET_C_API uint32_t VBIGetSingleLPName(uint32_t* zone, uint16_t vm, uint16_t lp, char* buffer, uint16_t* size)
{
    return LPText(zone, vm, lp, buffer, size, true);
}

KYNET_C_API uint32_t VBIGetSingleLPDescription(uint32_t* zone, uint16_t vm, uint16_t lp, char* buffer,
                                               uint16_t* size)
{
    return LPText(zone, vm, lp, buffer, size, false);
}

KYNET_C_API uint32_t CVGetSingleLPContents(uint32_t* zone, uint16_t vm, uint16_t lp, uint16_t* inputs,
                                           uint16_t* outputs, uint16_t* count)
{
    // With *count 0 both arrays may be null, since nothing is then written to them.
    if (count == nullptr || (*count > 0 && (inputs == nullptr || outputs == nullptr))) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) -> uint32_t {
        if (d.ValidateVM(vm) != rc::Success) {
            ky::Ky_Debug(2, "CVGetSingleLPContents(vm #%d, lp #%d) is returning InvalidVMNumber!\n", int(vm),
                         int(lp));
            return rc::InvalidVMNumber;
        }
        const uint16_t room = *count;
        // Each switch takes two entries, its input followed by its output, so room 3 gives 8
        // entries. The spare pair keeps the buffer from being empty when the room is 0.
        std::vector<uint16_t> pairs(2u * room + 2u);
        uint16_t n = room;
        const uint32_t r = d.GetSingleLPContents(vm, lp, n, pairs.data());
        // An overflow still brings the switches that fit, so they are copied out and the code is
        // returned with them.
        if (r != rc::Success && r != rc::BufferOverflow) return r;
        // Caps a reported count that exceeds the room, which protects both the reads from `pairs`
        // and the writes to the caller's arrays. The caller therefore gets the number of switches
        // written, not the number the preset holds.
        n = std::min(n, room);
        // Splits the pairs into two lists: 7, 1, 8, 2 becomes inputs 7, 8 and outputs 1, 2.
        for (uint16_t i = 0; i < n; ++i) {
            inputs[i] = pairs[2u * i];
            outputs[i] = pairs[2u * i + 1];
        }
        *count = n;
        return r;
    });
}

KYNET_C_API uint32_t CVGetSingleVC(uint32_t* zone, uint16_t vm, uint16_t channel, CVVirtualChannel* out,
                                   uint32_t direction)
{
    // One channel has one direction, so the value 2 that the list queries take for both is refused
    // here.
    if (out == nullptr || direction > 1) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) -> uint32_t {
        ky::CVVirtualMatrix matrix;
        uint32_t owner = 0;
        if (!Found(d.GetVMDefinition(vm, matrix, owner, kSingleTimeoutMs))) return rc::InvalidVMNumber;
        // Channels count from zero: the limit itself is out of range.
        const uint16_t limit = direction == 1 ? matrix.destinations : matrix.sources;
        // A matrix with 4 sources has source channels 0 to 3; asking for 4 gives InvalidVCNumber
        // without a channel lookup.
        if (channel >= limit) return rc::InvalidVCNumber;
        ky::CVVirtualChannel record;
        const uint32_t r = d.GetVC(vm, channel, direction, record, owner);
        // The record is delivered even when its name or description could not be read, and the
        // returned code tells the caller so.
        if (ChannelRead(r)) std::memcpy(out, &record, sizeof record);
        return r;
    });
}

KYNET_C_API uint32_t VBIGetSingleVC(uint32_t* zone, uint16_t vm, CVVirtualChannel* vc)
{
    if (vc == nullptr) return rc::BadValue;
    // The caller's record is input and output at once: its number and direction choose the
    // channel. The result goes to a local record so that just the two texts are changed.
    CVVirtualChannel local{};
    const uint32_t r = CVGetSingleVC(zone, vm, static_cast<uint16_t>(vc->number), &local, vc->direction);
    // Stricter than CVGetSingleVC: a channel with an unreadable name or description leaves the
    // caller's record unchanged.
    if (r != rc::Success) return r;
    ClientLists::BoundedCopy(vc->name, local.name, kNameRoom);
    ClientLists::BoundedCopy(vc->description, local.description, kDescriptionRoom);
    return r;
}

KYNET_C_API uint32_t CVGetNamespaceElement(uint32_t* zone, uint32_t address, uint8_t namespaceID,
                                           uint16_t primaryKey, uint16_t secondaryKey, char* text)
{
    if (text == nullptr) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) {
        // The export takes no size, so the caller's text must have room for the 64 bytes passed
        // here as the limit.
        return d.GetNamespaceElement(address, namespaceID, primaryKey, secondaryKey, text, kNamespaceRoom);
    });
}

KYNET_C_API uint32_t VBIGetVMNamespaceElement(uint32_t* zone, uint32_t vm, uint8_t namespaceID,
                                              uint16_t primaryKey, uint16_t secondaryKey, char* text)
{
    // Matrix 5 is asked at address 0x80000005; a number that already has the top bit set is left
    // unchanged by the combination.
    return CVGetNamespaceElement(zone, kMatrixGroup | vm, namespaceID, primaryKey, secondaryKey, text);
}
