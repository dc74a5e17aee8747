// Native methods of CVDiscoverJPI: queries of matrices, presets, channels and
// nodes. Text and number lists go through the list queries that mark the
// slots they wrote (ListWrites): exactly those elements are stored, the
// others keep the client's strings and values, and a failed call stores
// none; model objects are filled only from records the export wrote;
// nothing is written past the caller's arrays.
#include "JpiSupport.h"

#include "KynetLib.h"
#include "com_corvane_network_kynetlib_CVDiscoverJPI.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace jpi;
using ky::Ky_Debug;

namespace {

// CVGetSingleNode returns this code with a record that still counts: the method below copies the
// record to the Java object for this code just as it does for kSuccess, and the client receives
// the code itself.
constexpr uint32_t kInvalidDescription = 0xFD0D0003;

// Calls one String setter of a Java object with a text field of a native record. The callers pass
// the size of the whole field as room, so the text is bounded even when it fills its field without
// a NUL. The result is false when the string could not be made or the setter call failed, and the
// callers then stop.
bool SetStringMember(JNIEnv* env, jobject object, Member member, const char* text, size_t room)
{
    jstring value = NewLatin1String(env, text, room);
    if (value == nullptr) return false;
    const bool ok = CallVoidString(env, object, member, value);
    // The reference is dropped whether or not the setter succeeded. JNI keeps local references
    // until the native method returns, and a list call can run this several times for each of up
    // to 65535 elements, so they would pile up. DeleteLocalRef may be called while an exception is
    // pending.
    env->DeleteLocalRef(value);
    return ok;
}

// The setters of a CVJNode in their documented order.
bool FillNode(JNIEnv* env, jobject object, const CVNode& node)
{
    // The && chain stops at the first setter that fails, so no further setter is called after a
    // failure. The members set before that point keep their new values: a failure can leave the
    // object partly filled.
    return CallVoidInt(env, object, Member::NodeSetProductType, static_cast<jint>(node.productType)) &&
           CallVoidInt(env, object, Member::NodeSetKynetID, static_cast<jint>(node.address)) &&
           CallVoidInt(env, object, Member::NodeSetProductQualifier, static_cast<jint>(node.qualifier)) &&
           SetStringMember(env, object, Member::NodeSetName, node.name, sizeof node.name) &&
           SetStringMember(env, object, Member::NodeSetDescription, node.description, sizeof node.description) &&
           SetStringMember(env, object, Member::NodeSetVersion, node.version, sizeof node.version);
}

// Text rows of N bytes, one per element of texts (at most 65535): each row
// the query wrote becomes a string cut at its first NUL or its end; the
// others, and all of them after a failure, keep the client's strings.
// call(rows, count, writes) runs the list query. An empty array asks nothing.
template <size_t N, typename Query>
std::optional<uint32_t> TextRows(JNIEnv* env, jobjectArray texts, Query&& call)
{
    // Room16 keeps the length within 16 bits, so the cast of room to uint16_t in the call below
    // loses nothing.
    const size_t room = Room16(env, texts);
    if (room == 0) return kBadValue;
    // One flat block holds the rows one after the other. With three names of 24 bytes it has 72
    // bytes, and row 2 starts at byte 48, which is the &rows[i * N] used below.
    std::vector<char> rows(room * N, '\0');
    ky::ListWrites writes(room);
    // The cast gives the query a pointer to rows of N bytes, so that its index steps by whole rows
    // over the flat block. The query marks in writes the rows it filled, and the loop below relies
    // on these marks alone to pick elements.
    const uint32_t code = call(reinterpret_cast<char(*)[N]>(rows.data()), static_cast<uint16_t>(room), writes);
    // A code that delivers nothing still goes back to the client as the result; the loop is
    // skipped, so the string array stays untouched.
    if (!Delivers(code)) return code;
    // Rows that were not marked are skipped rather than stored as empty strings, since the zeroed
    // block would otherwise overwrite the client's text. A failed SetText ends the loop with
    // nullopt in place of a code; strings stored before it remain.
    for (size_t i = 0; i < room; ++i)
        if (writes.Written(i) && !SetText(env, texts, static_cast<jsize>(i), &rows[i * N], N)) return std::nullopt;
    return code;
}

// The text-row query called as query(zone, args..., rows, count, writes).
template <size_t N, typename Query, typename... Args>
jobject ExportTextRows(JNIEnv* env, jobject zone, jobjectArray texts, Query query, Args... args)
{
    // ZoneCall supplies the zone pointer, TextRows the buffer and the marks, and the inner lambda
    // joins them with the extra arguments. For the channel names, args holds the matrix and the
    // direction, which gives query(z, vm, direction, rows, count, writes). Both lambdas hold
    // references to this function's parameters, so they must run before it returns.
    return ZoneCall(env, zone, [&](uint32_t* z) {
        return TextRows<N>(env, texts, [&](char(*rows)[N], uint16_t count, ky::ListWrites& writes) {
            return query(z, args..., rows, count, writes);
        });
    });
}

// Records start as all-ones bytes, a pattern that no record the export
// writes has (a direction of 0 or 1, small counts, terminated texts): only
// records the export wrote reach the Java objects, the others stay as they
// were.
template <typename Record>
void MarkUnwritten(Record* records, size_t count)
{
    // The fill covers every byte of the record, padding included. Written compares whole records
    // with memcmp, so a fill member by member would leave padding bytes that differ by chance.
    std::memset(static_cast<void*>(records), 0xFF, count * sizeof(Record));
}

// Tells whether at least one byte of the record differs from the fill pattern. It has a meaning
// only for a record that went through MarkUnwritten before the export ran, and it can't tell a
// partly written record from a complete one.
template <typename Record>
bool Written(const Record& record)
{
    Record unwritten;
    MarkUnwritten(&unwritten, 1);
    return std::memcmp(&record, &unwritten, sizeof record) != 0;
}

// Keeps the low 16 bits and widens them without a sign: 0x00010005 becomes 5, and 0xFFFF becomes
// 65535 rather than -1.
jint U16(uint32_t value) { return static_cast<jint>(static_cast<uint16_t>(value)); }

// Serves both the matrix list and the single matrix query, so both give the Java object the same
// members. Like the other fill functions it stops at the first setter that fails and reports
// false.
bool FillMatrix(JNIEnv* env, jobject object, const CVVirtualMatrix& vm)
{
    return CallVoidInt(env, object, Member::MatrixSetNumber, U16(vm.number)) &&
           CallVoidInt(env, object, Member::MatrixSetNumSources, U16(vm.sources)) &&
           CallVoidInt(env, object, Member::MatrixSetNumDestinations, U16(vm.destinations)) &&
           CallVoidInt(env, object, Member::MatrixSetNumPresets, U16(vm.localPresets)) &&
           SetStringMember(env, object, Member::MatrixSetName, vm.name, sizeof vm.name) &&
           SetStringMember(env, object, Member::MatrixSetDescription, vm.description, sizeof vm.description);
}

// Shared by CVGetLPs and CVGetSingleLP. The two numbers are cut to 16 bits through U16, and the
// texts are bounded by the sizes of their own fields.
bool FillPreset(JNIEnv* env, jobject object, const CVLocalPreset& lp)
{
    return CallVoidInt(env, object, Member::PresetSetNumber, U16(lp.number)) &&
           CallVoidInt(env, object, Member::PresetSetNumberSwitches, U16(lp.switchCount)) &&
           SetStringMember(env, object, Member::PresetSetName, lp.name, sizeof lp.name) &&
           SetStringMember(env, object, Member::PresetSetDescription, lp.description, sizeof lp.description);
}

// Shared by CVGetVCs and CVGetSingleVC. The direction is passed on in full as the channel type,
// while the number is cut to its low 16 bits.
bool FillChannel(JNIEnv* env, jobject object, const CVVirtualChannel& vc)
{
    // Channel numbers are 16 bits wide; the record's upper bits are not part of it.
    return CallVoidInt(env, object, Member::ChannelSetChannelNumber, U16(vc.number)) &&
           CallVoidInt(env, object, Member::ChannelSetChannelType, static_cast<jint>(vc.direction)) &&
           SetStringMember(env, object, Member::ChannelSetName, vc.name, sizeof vc.name) &&
           SetStringMember(env, object, Member::ChannelSetDescription, vc.description, sizeof vc.description);
}

// One record per element of objects (at most 65535); call(records, count,
// writes) runs the list query; each element that is not null is filled from
// its record when the query wrote it (a channel that could not be read, a
// matrix or preset not found leaves its object as it was).
template <typename Record, typename Fill, typename Query>
std::optional<uint32_t> ObjectRows(JNIEnv* env, jobjectArray objects, Fill fill, Query&& call)
{
    // An array that offers no room ends here with kBadValue, before the query runs.
    const size_t room = Room16(env, objects);
    if (room == 0) return kBadValue;
    // These records don't carry the all-ones pattern that SingleRecord uses. Here writes tells
    // which of them the query filled, so their starting content is never looked at.
    std::vector<Record> records(room);
    ky::ListWrites writes(room);
    const uint32_t code = call(records.data(), static_cast<uint16_t>(room), writes);
    // The marks decide alone in this loop; the code is not consulted, unlike in TextRows and
    // NumberList. A record that was marked reaches its object even when the code is not kSuccess.
    for (size_t i = 0; i < room; ++i) {
        if (!writes.Written(i)) continue;
        // Each pass gets a new local reference and drops it before the next one, so a long array
        // holds one element reference at a time.
        jobject element = env->GetObjectArrayElement(objects, static_cast<jsize>(i));
        // A pending Java exception must be noticed before the element is used, because most JNI
        // calls are not allowed while one is pending. The nullopt says that there is no code to
        // return.
        if (Pending(env)) return std::nullopt;
        if (element == nullptr) continue; // no object to fill at this index
        const bool ok = fill(env, element, records[i]);
        env->DeleteLocalRef(element);
        if (!ok) return std::nullopt;
    }
    return code;
}

// One record for a single object: filled when the export wrote it.
template <typename Record, typename Fill, typename Export>
jobject SingleRecord(JNIEnv* env, jobject zone, jobject object, Fill fill, Export&& call)
{
    // The lambda names its return type because its returns differ: plain codes in some places,
    // nullopt in another. Without it the compiler could not deduce one type for them.
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        if (object == nullptr) return kBadValue;
        Record record;
        // The pattern has to be in place before the export runs, since the test after the call
        // compares against it.
        MarkUnwritten(&record, 1);
        const uint32_t code = call(z, &record);
        // The record's bytes, not the code, decide whether the object is filled. A call that
        // returned an error but changed the record still fills the object, and one that left the
        // record alone does not touch it.
        if (Written(record) && !fill(env, object, record)) return std::nullopt;
        return code;
    });
}

// A 16-bit list of the array's length (at most 65535), as ReadEntries makes
// it; call(entries, count, writes) runs the list query, then the entries it
// wrote go back unsigned (WriteMarked).
template <typename Query>
std::optional<uint32_t> NumberList(JNIEnv* env, jintArray numbers, Query&& call)
{
    // The length is limited to 16 bits here, which lets the cast in the query call keep the whole
    // value.
    const size_t room = Room16(env, numbers);
    if (room == 0) return kBadValue;
    auto entries = ReadEntries<uint16_t>(env, numbers, room);
    if (!entries) return std::nullopt;
    ky::ListWrites writes(room);
    const uint32_t code = call(entries->data(), static_cast<uint16_t>(room), writes);
    // Just the entries marked in writes go back to the Java array. With marks on entries 0 and 2
    // of three, element 1 keeps the client's number. When the code delivers nothing, no element
    // changes.
    if (Delivers(code) && !WriteMarked(env, numbers, entries->data(), room, writes)) return std::nullopt;
    return code;
}

} // namespace

extern "C" {

// Java has no unsigned int, so an address above 0x7FFFFFFF arrives as a negative jint. The cast
// restores its bits: -1 becomes 0xFFFFFFFF. The other methods that take a node address convert it
// the same way.
JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVPingNode(JNIEnv* env, jclass, jobject zone,
                                                                                    jint address)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        return CVPingNode(z, static_cast<uint32_t>(address));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodeCount(JNIEnv* env, jclass,
                                                                                        jobject zone, jint productType,
                                                                                        jintArray count)
{
    // The count array is handed to CountedZoneCall as well as being written in the body, which has
    // no length check of its own, in contrast to CVGetVMCount.
    return CountedZoneCall(env, zone, count, [&](uint32_t* z) -> std::optional<uint32_t> {
        uint16_t found = 0;
        const uint32_t code = CVGetNodeCount(z, static_cast<uint32_t>(productType), &found);
        // The 16-bit count widens to a jint from 0 to 65535. On a code other than kSuccess this
        // body leaves the array alone.
        if (code == kSuccess && !WriteFirst(env, count, found)) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodeAddresses(JNIEnv* env, jclass,
                                                                                            jobject zone,
                                                                                            jint productType,
                                                                                            jintArray addresses)
{
    // Unlike the matrix number list, this query has no marks: the count that comes back tells how
    // many entries to store, and these run from index 0.
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        const size_t room = Room16(env, addresses);
        if (room == 0) return kBadValue;
        auto found = ReadEntries<uint32_t>(env, addresses, room);
        if (!found) return std::nullopt;
        // count goes in as the room and comes back as the number of nodes found, which may exceed
        // the room. With room for 4 and 6 nodes found, the min below stores 4 addresses. With 2
        // found it stores 2, and elements 2 and 3 stay as they were.
        uint16_t count = static_cast<uint16_t>(room);
        const uint32_t code =
            CVGetNodeAddresses(z, static_cast<uint32_t>(productType), found->data(), &count);
        // count: the nodes found; the room's worth of them was copied.
        if (Delivers(code) && !WriteEntries(env, addresses, found->data(), std::min<size_t>(count, room)))
            return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodes(JNIEnv* env, jclass, jobject zone,
                                                                                    jint productType,
                                                                                    jobjectArray nodes, jintArray count)
{
    // The nodes go through ky::lists::Nodes, which marks its records, and the number given to the
    // client is derived from these marks rather than from a count of the query's own.
    return CountedZoneCall(env, zone, count, [&](uint32_t* z) -> std::optional<uint32_t> {
        const size_t room = Room16(env, nodes);
        if (room == 0) return kBadValue;
        std::vector<CVNode> records(room);
        ky::ListWrites writes(room);
        const uint32_t code = ky::lists::Nodes(z, static_cast<uint32_t>(productType), records.data(),
                                               static_cast<uint16_t>(room), writes);
        // The query copies the nodes it found from the first record on.
        size_t filled = 0;
        while (filled < room && writes.Written(filled)) ++filled;
        // filled is the length of the unbroken run of marked records from index 0: marks on
        // records 0, 1 and 3 give 2. The loop needs no further test for a written record, and
        // filled can't exceed room.
        for (size_t i = 0; i < filled; ++i) {
            const CVNode& node = records[i];
            // Each buffer is one byte longer than its field and starts zeroed. The copy is
            // therefore terminated even when the field uses its full width, which the %s of the
            // log line depends on.
            char name[sizeof node.name + 1] = {};
            char description[sizeof node.description + 1] = {};
            std::memcpy(name, node.name, sizeof node.name);
            std::memcpy(description, node.description, sizeof node.description);
            Ky_Debug(2, "JPI_CVGetNodesNode transferring node %d across JNI: KynetID = 0x%x, name = %s, desc = %s, type = %d\n",
                     static_cast<int>(i + 1), node.address, name, description, static_cast<int>(node.productType));
            // The node was logged before this point, so a null element still shows up in the log
            // although nothing is transferred for it.
            jobject element = env->GetObjectArrayElement(nodes, static_cast<jsize>(i));
            if (Pending(env)) return std::nullopt;
            // A null element is skipped but still counted: with three nodes found and the middle
            // element null, two objects are filled and the count is 3.
            if (element == nullptr) continue; // no object to fill at this index
            const bool ok = FillNode(env, element, node);
            env->DeleteLocalRef(element);
            if (!ok) return std::nullopt;
        }
        // The count is stored whatever the code is, so it becomes 0 when the query marked no
        // record. An early return from the loop leaves it unwritten.
        if (!WriteFirst(env, count, static_cast<jint>(filled))) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodeNames(JNIEnv* env, jclass,
                                                                                        jobject zone, jint productType,
                                                                                        jobjectArray names)
{
    // The cast matters because ExportTextRows takes the type of each extra argument from the call:
    // without it the query would be given a jint. The 24 is the width of a name row in bytes, and
    // the description methods use 64.
    return ExportTextRows<24>(env, zone, names, ky::lists::NodeNames, static_cast<uint32_t>(productType));
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodeDescriptions(JNIEnv* env, jclass,
                                                                                               jobject zone,
                                                                                               jint productType,
                                                                                               jobjectArray texts)
{
    return ExportTextRows<64>(env, zone, texts, ky::lists::NodeDescriptions, static_cast<uint32_t>(productType));
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetSingleNode(JNIEnv* env, jclass,
                                                                                         jobject zone, jint address,
                                                                                         jobject node)
{
    // This method checks its arguments and gets the zone handle itself instead of going through
    // ZoneCall. The null test comes first, so a missing zone or node gives kBadValue before the
    // handle is read.
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr || node == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        // The record starts zeroed, not with the all-ones pattern, because here the returned code
        // and not the record's content decides whether the object is filled.
        CVNode record{};
        const uint32_t code = CVGetSingleNode(ZonePointer(*handle), static_cast<uint32_t>(address), &record);
        // The object is filled only from a record the export wrote.
        if ((code == kSuccess || code == kInvalidDescription) && !FillNode(env, node, record)) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetSlotIDs(JNIEnv* env, jclass, jobject zone,
                                                                                      jint address, jint slotKind,
                                                                                      jintArray ids)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        // The count is 8 bits wide: a longer array offers 255 entries.
        const size_t room = std::min<size_t>(static_cast<size_t>(Length(env, ids)), UINT8_MAX);
        // room can be 0 here, since this method doesn't return kBadValue for an empty array. The
        // export is still called, with a null pointer and a count of 0, and its code is the
        // result.
        auto found = ReadEntries<uint16_t>(env, ids, room);
        if (!found) return std::nullopt;
        // The cap above keeps this cast exact. An array of 300 elements offers 255, whereas 300
        // itself would be cut to 44 in 8 bits.
        uint8_t count = static_cast<uint8_t>(room);
        const uint32_t code = CVGetSlotIDs(z, static_cast<uint32_t>(address),
                                           static_cast<uint8_t>(slotKind), room > 0 ? found->data() : nullptr, &count);
        // count: the IDs copied when fewer came than the room, else the room.
        if (Delivers(code) && !WriteEntries(env, ids, found->data(), std::min<size_t>(count, room)))
            return std::nullopt;
        return code;
    });
}

// ---- virtual matrices

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetVMCount(JNIEnv* env, jclass, jobject zone,
                                                                                      jintArray count)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        // An array with no element could not take the result, so the call ends before the export
        // is asked.
        if (Length(env, count) == 0) return kBadValue;
        uint16_t found = 0;
        const uint32_t code = CVGetVMCount(z, &found);
        if (code == kSuccess && !WriteFirst(env, count, found)) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetVMNumbers(JNIEnv* env, jclass,
                                                                                        jobject zone,
                                                                                        jintArray numbers)
{
    // The lambda for ZoneCall needs no stated return type, because its single return already has
    // the optional type of NumberList. The inner lambda adds the zone to the three arguments that
    // NumberList supplies.
    return ZoneCall(env, zone, [&](uint32_t* z) {
        return NumberList(env, numbers, [&](uint16_t* entries, uint16_t n, ky::ListWrites& writes) {
            return ky::lists::VMNumbers(z, entries, n, writes);
        });
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetVMs(JNIEnv* env, jclass, jobject zone,
                                                                                  jobjectArray matrices)
{
    // The record type is named because it can't be deduced from the arguments, and FillMatrix is
    // passed as the step that moves one record into one Java object.
    return ZoneCall(env, zone, [&](uint32_t* z) {
        return ObjectRows<CVVirtualMatrix>(env, matrices, FillMatrix,
                                           [&](CVVirtualMatrix* records, uint16_t n, ky::ListWrites& writes) {
                                               return ky::lists::VMs(z, records, n, writes);
                                           });
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetVMNames(JNIEnv* env, jclass, jobject zone,
                                                                                      jobjectArray names)
{
    return ExportTextRows<24>(env, zone, names, ky::lists::VMNames);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetVMDescriptions(JNIEnv* env, jclass,
                                                                                             jobject zone,
                                                                                             jobjectArray texts)
{
    return ExportTextRows<64>(env, zone, texts, ky::lists::VMDescriptions);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetSingleVM(JNIEnv* env, jclass,
                                                                                       jobject zone, jint vm,
                                                                                       jobject matrix)
{
    return SingleRecord<CVVirtualMatrix>(env, zone, matrix, FillMatrix, [&](uint32_t* z, CVVirtualMatrix* record) {
        // The matrix number is cut to its low 16 bits without a range check, so 65537 asks for
        // matrix 1. The preset and channel methods treat their numbers alike.
        return CVGetSingleVM(z, static_cast<uint16_t>(vm), record);
    });
}

// ---- local presets

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetLPNumbers(JNIEnv* env, jclass,
                                                                                        jobject zone, jint vm,
                                                                                        jintArray numbers)
{
    return ZoneCall(env, zone, [&](uint32_t* z) {
        return NumberList(env, numbers, [&](uint16_t* entries, uint16_t n, ky::ListWrites& writes) {
            // The matrix number selects whose presets are listed and comes before the list
            // arguments; NumberList itself knows nothing of it.
            return ky::lists::LPNumbers(z, static_cast<uint16_t>(vm), entries, n, writes);
        });
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetLPs(JNIEnv* env, jclass, jobject zone,
                                                                                  jint vm, jobjectArray presets)
{
    return ZoneCall(env, zone, [&](uint32_t* z) {
        return ObjectRows<CVLocalPreset>(env, presets, FillPreset, [&](CVLocalPreset* records, uint16_t n,
                                                                      ky::ListWrites& writes) {
            return ky::lists::LPs(z, static_cast<uint16_t>(vm), records, n, writes);
        });
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetLPNames(JNIEnv* env, jclass, jobject zone,
                                                                                      jint vm, jobjectArray names)
{
    return ExportTextRows<24>(env, zone, names, ky::lists::LPNames, static_cast<uint16_t>(vm));
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetLPDescriptions(JNIEnv* env, jclass,
                                                                                             jobject zone, jint vm,
                                                                                             jobjectArray texts)
{
    return ExportTextRows<64>(env, zone, texts, ky::lists::LPDescriptions, static_cast<uint16_t>(vm));
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetLPSwitchSize(JNIEnv* env, jclass,
                                                                                           jobject zone, jint vm,
                                                                                           jint preset, jintArray size)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        if (Length(env, size) == 0) return kBadValue;
        uint16_t switches = 0;
        const uint32_t code = CVGetLPSwitchSize(z, static_cast<uint16_t>(vm), static_cast<uint16_t>(preset), &switches);
        // The size is stored on kSuccess alone; for other codes the client's element keeps its
        // value.
        if (code == kSuccess && !WriteFirst(env, size, switches)) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetSingleLP(JNIEnv* env, jclass,
                                                                                       jobject zone, jint vm,
                                                                                       jint preset, jobject object)
{
    return SingleRecord<CVLocalPreset>(env, zone, object, FillPreset, [&](uint32_t* z, CVLocalPreset* record) {
        return CVGetSingleLP(z, static_cast<uint16_t>(vm), static_cast<uint16_t>(preset), record);
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetSingleLPContents(JNIEnv* env, jclass,
                                                                                               jobject zone, jint vm,
                                                                                               jint preset,
                                                                                               jintArray inputs,
                                                                                               jintArray outputs)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        // Each switch needs a place in both arrays: the shorter one is the room.
        const size_t room = std::min(Room16(env, inputs), Room16(env, outputs));
        if (room == 0) return kBadValue;
        auto sources = ReadEntries<uint16_t>(env, inputs, room);
        auto destinations = ReadEntries<uint16_t>(env, outputs, room);
        if (!sources || !destinations) return std::nullopt;
        // pairs goes in as the room and comes back as a count of switches. If it returns 3 for a
        // room of 5, elements 0 to 2 of both arrays are stored and elements 3 and 4 keep their
        // values.
        uint16_t pairs = static_cast<uint16_t>(room);
        const uint32_t code = CVGetSingleLPContents(z, static_cast<uint16_t>(vm), static_cast<uint16_t>(preset),
                                                    sources->data(), destinations->data(), &pairs);
        // The pairs written come back; on other codes the export wrote none.
        if (code == kSuccess || code == kBufferOverflow) {
            const size_t n = std::min<size_t>(pairs, room);
            // The same n is used for both arrays, so that input i and output i belong to one
            // switch. The inputs are stored first: if storing the outputs fails, the inputs have
            // already changed.
            if (!WriteEntries(env, inputs, sources->data(), n) || !WriteEntries(env, outputs, destinations->data(), n))
                return std::nullopt;
        }
        return code;
    });
}

// ---- virtual channels

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetVCs(JNIEnv* env, jclass, jobject zone,
                                                                                  jint vm, jint direction,
                                                                                  jobjectArray channels)
{
    return ZoneCall(env, zone, [&](uint32_t* z) {
        return ObjectRows<CVVirtualChannel>(env, channels, FillChannel, [&](CVVirtualChannel* records, uint16_t n,
                                                                            ky::ListWrites& writes) {
            // The direction goes to the query at its full 32 bits, while the matrix number is cut
            // to 16.
            return ky::lists::VCs(z, static_cast<uint16_t>(vm), static_cast<uint32_t>(direction), records, n, writes);
        });
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetVCNames(JNIEnv* env, jclass, jobject zone,
                                                                                      jint vm, jint direction,
                                                                                      jobjectArray names)
{
    // The order of the two extra arguments is the order in which the query receives them: matrix
    // first, then direction, ahead of the rows.
    return ExportTextRows<24>(env, zone, names, ky::lists::VCNames, static_cast<uint16_t>(vm), static_cast<uint32_t>(direction));
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetVCDescriptions(JNIEnv* env, jclass,
                                                                                             jobject zone, jint vm,
                                                                                             jint direction,
                                                                                             jobjectArray texts)
{
    return ExportTextRows<64>(env, zone, texts, ky::lists::VCDescriptions, static_cast<uint16_t>(vm), static_cast<uint32_t>(direction));
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetSingleVC(JNIEnv* env, jclass,
                                                                                       jobject zone, jint vm,
                                                                                       jint channel, jobject object,
                                                                                       jint direction)
{
    return SingleRecord<CVVirtualChannel>(env, zone, object, FillChannel, [&](uint32_t* z, CVVirtualChannel* record) {
        // The export takes the direction after the record, whereas the channel list queries take
        // it before their records. The Java method has the same order, with the object ahead of
        // the direction.
        return CVGetSingleVC(z, static_cast<uint16_t>(vm), static_cast<uint16_t>(channel), record,
                             static_cast<uint32_t>(direction));
    });
}

// ---- name space

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNamespaceElement(
    JNIEnv* env, jclass, jobject zone, jint address, jint namespaceID, jint primaryKey, jint secondaryKey,
    jobjectArray text)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        // The result is a single text, stored in element 0; further elements of the array are not
        // touched.
        if (Length(env, text) == 0) return kBadValue;
        // The buffer starts zeroed, and its size is passed to SetText as the limit of the text.
        char element[64] = {};
        const uint32_t code =
            CVGetNamespaceElement(z, static_cast<uint32_t>(address), static_cast<uint8_t>(namespaceID),
                                  static_cast<uint16_t>(primaryKey), static_cast<uint16_t>(secondaryKey), element);
        // The text is stored on kSuccess alone. The arguments were narrowed for the call above: a
        // namespaceID of 257 is sent as 1, and a key of -1 as 65535.
        if (code == kSuccess && !SetText(env, text, 0, element, sizeof element)) return std::nullopt;
        return code;
    });
}

} // extern "C"
