// Native methods of CVDiscoverJPI: node queries. Records and rows are cleared
// before each call, so that what the export leaves unwritten reads as empty,
// and nothing is written past the caller's arrays.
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

constexpr uint32_t kInvalidDescription = 0xFD0D0003;

bool IsEmpty(const CVNode& node)
{
    static const CVNode empty{};
    return std::memcmp(&node, &empty, sizeof node) == 0;
}

bool SetStringMember(JNIEnv* env, jobject object, const char* name, const char* text, size_t room)
{
    jstring value = NewLatin1String(env, text, room);
    if (value == nullptr) return false;
    const bool ok = CallVoidString(env, object, name, value);
    env->DeleteLocalRef(value);
    return ok;
}

// The setters of a CVJNode in their documented order.
bool FillNode(JNIEnv* env, jobject object, const CVNode& node)
{
    return CallVoidInt(env, object, "SetProductType", static_cast<jint>(node.productType)) &&
           CallVoidInt(env, object, "SetKynetID", static_cast<jint>(node.address)) &&
           CallVoidInt(env, object, "SetProductQualifier", static_cast<jint>(node.qualifier)) &&
           SetStringMember(env, object, "SetName", node.name, sizeof node.name) &&
           SetStringMember(env, object, "SetDescription", node.description, sizeof node.description) &&
           SetStringMember(env, object, "SetVersion", node.version, sizeof node.version);
}

size_t Room16(JNIEnv* env, jarray array) { return std::min<size_t>(static_cast<size_t>(Length(env, array)), UINT16_MAX); }

template <size_t N, typename Export>
jobject TextRows(JNIEnv* env, jobject zone, jint productType, jobjectArray texts, Export&& call)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        const size_t room = Room16(env, texts);
        if (room == 0) return kBadValue;
        std::vector<char> rows(room * N, '\0');
        const uint32_t code = call(ZonePointer(*handle), static_cast<uint32_t>(productType),
                                   reinterpret_cast<char(*)[N]>(rows.data()), static_cast<uint16_t>(room));
        for (size_t i = 0; i < room; ++i)
            if (!SetText(env, texts, static_cast<jsize>(i), &rows[i * N], N)) return std::nullopt;
        return code;
    });
}

} // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVPingNode(JNIEnv* env, jclass, jobject zone,
                                                                                    jint address)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        return CVPingNode(ZonePointer(*handle), static_cast<uint32_t>(address));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodeCount(JNIEnv* env, jclass,
                                                                                        jobject zone, jint productType,
                                                                                        jintArray count)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr || Length(env, count) == 0) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        uint16_t found = 0;
        const uint32_t code = CVGetNodeCount(ZonePointer(*handle), static_cast<uint32_t>(productType), &found);
        if (!WriteFirst(env, count, found)) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodeAddresses(JNIEnv* env, jclass,
                                                                                            jobject zone,
                                                                                            jint productType,
                                                                                            jintArray addresses)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        const size_t room = Room16(env, addresses);
        if (room == 0) return kBadValue;
        std::vector<uint32_t> found(room, 0);
        uint16_t count = static_cast<uint16_t>(room);
        const uint32_t code =
            CVGetNodeAddresses(ZonePointer(*handle), static_cast<uint32_t>(productType), found.data(), &count);
        std::vector<jint> out(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(count, room)));
        if (!WriteInts(env, addresses, out.data(), out.size())) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodes(JNIEnv* env, jclass, jobject zone,
                                                                                    jint productType,
                                                                                    jobjectArray nodes, jintArray count)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr || Length(env, count) == 0) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        const size_t room = Room16(env, nodes);
        if (room == 0) return kBadValue;
        std::vector<CVNode> records(room);
        const uint32_t code =
            CVGetNodes(ZonePointer(*handle), static_cast<uint32_t>(productType), records.data(), static_cast<uint16_t>(room));
        // The export copies the nodes it found from the first record on; the
        // first record still clear ends them.
        size_t filled = 0;
        while (filled < room && !IsEmpty(records[filled])) ++filled;
        for (size_t i = 0; i < filled; ++i) {
            const CVNode& node = records[i];
            char name[sizeof node.name + 1] = {};
            char description[sizeof node.description + 1] = {};
            std::memcpy(name, node.name, sizeof node.name);
            std::memcpy(description, node.description, sizeof node.description);
            Ky_Debug(2, "JPI_CVGetNodesNode transferring node %d across JNI: KynetID = 0x%x, name = %s, desc = %s, type = %d\n",
                     static_cast<int>(i + 1), node.address, name, description, static_cast<int>(node.productType));
            jobject element = env->GetObjectArrayElement(nodes, static_cast<jsize>(i));
            if (Pending(env)) return std::nullopt;
            if (element == nullptr) continue; // no object to fill at this index
            const bool ok = FillNode(env, element, node);
            env->DeleteLocalRef(element);
            if (!ok) return std::nullopt;
        }
        if (!WriteFirst(env, count, static_cast<jint>(filled))) return std::nullopt;
        return code;
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodeNames(JNIEnv* env, jclass,
                                                                                        jobject zone, jint productType,
                                                                                        jobjectArray names)
{
    return TextRows<24>(env, zone, productType, names, CVGetNodeNames);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetNodeDescriptions(JNIEnv* env, jclass,
                                                                                               jobject zone,
                                                                                               jint productType,
                                                                                               jobjectArray texts)
{
    return TextRows<64>(env, zone, productType, texts, CVGetNodeDescriptions);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVDiscoverJPI_CVGetSingleNode(JNIEnv* env, jclass,
                                                                                         jobject zone, jint address,
                                                                                         jobject node)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr || node == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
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
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        // The count is 8 bits wide: a longer array offers 255 entries.
        const size_t room = std::min<size_t>(static_cast<size_t>(Length(env, ids)), UINT8_MAX);
        std::vector<uint16_t> found(room, 0);
        uint8_t count = static_cast<uint8_t>(room);
        const uint32_t code = CVGetSlotIDs(ZonePointer(*handle), static_cast<uint32_t>(address),
                                           static_cast<uint8_t>(slotKind), room > 0 ? found.data() : nullptr, &count);
        std::vector<jint> out(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(count, room)));
        if (!WriteInts(env, ids, out.data(), out.size())) return std::nullopt;
        return code;
    });
}

} // extern "C"
