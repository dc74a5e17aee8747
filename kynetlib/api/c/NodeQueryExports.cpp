// Node queries of the C interface: ping, the nodes of a product type or
// class (count, addresses, records, names, descriptions), one node's record,
// its I/O slot IDs, and the two node commands that a configuration file
// cannot carry out (reboot, cache operation). Lists follow the family rule:
// the caller's room against the n entries found, min(room, n) copied.
#include "ClientLists.h"
#include "ExportFrame.h"
#include "ListWrites.h"
#include "stack/session/corvane/KynetCorvaneSession.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

using ky::ClientLists;
using ky::CVDiscover;
using ky::ExportFrame;
using ky::LinkGate;
namespace rc = ky::rc;

namespace {

// Bounds one CVNameRow24 when NodeNames fills it. The number is written by hand and not taken from
// the row type, so the two have to change together.
constexpr size_t kNameRoom = 24;
constexpr size_t kDescriptionRoom = 64;

::CVNode ToClient(const ky::CVNode& node)
{
    ::CVNode out{};
    // out starts zeroed, so a field of the client's record that is not set here reads as zero, not
    // as stack contents.
    out.address = node.address;
    out.productType = node.productType;
    out.qualifier = node.qualifier;
    // The bound is the size of the client's field, not of the library's, because the client's
    // record is the one that must not be overrun.
    ClientLists::BoundedCopy(out.description, node.description, sizeof out.description);
    ClientLists::BoundedCopy(out.name, node.name, sizeof out.name);
    ClientLists::BoundedCopy(out.version, node.version, sizeof out.version);
    return out;
}

// Every node of a product type or class, in address order.
template <typename Each>
uint32_t ForEachNode(uint32_t* zone, uint32_t productType, uint16_t room, Each&& each)
{
    // The result code of DiscoverNodes or of the size comparison passes out through the frame, so
    // the callers below return it as it is.
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, [&](CVDiscover& d) -> uint32_t {
        // The map sorts by its key, which fixes the index an entry gets in the caller's array.
        std::map<uint32_t, ky::CVNode> nodes;
        const uint32_t r = d.DiscoverNodes(nodes, productType, true);
        if (r != rc::Success) return r;
        size_t i = 0;
        // With room 3 and 5 nodes found, each runs for indexes 0, 1 and 2 and then the loop ends.
        // With room 0 it never runs, so a caller's array is not touched.
        for (auto it = nodes.begin(); it != nodes.end() && i < room; ++it, ++i) each(i, it->second);
        // Takes the full number found, not i, since i stops at the room and would hide that more
        // nodes exist.
        return ClientLists::SizeCode(room, nodes.size());
    });
}

// Slot IDs into the caller's room; room holds the room in, the count out
// when fewer came.
template <typename Count>
uint32_t SlotIDs(uint32_t* zone, uint32_t address, uint16_t* ids, Count& room)
{
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) -> uint32_t {
        std::vector<uint16_t> received;
        const uint32_t r = d.GetIOSlotIDs(address, received);
        if (r != rc::Success) return r;
        // The copy has to come first: room still holds the caller's capacity here and may be
        // overwritten on the next line.
        const uint32_t code = ClientLists::CopyIntoRoom(ids, room, received);
        // With room 8 and 3 IDs received, room becomes 3. With room 4 and 6 received it stays 4
        // and only the code tells that more came. The cast loses nothing, even for a uint8_t
        // count, because the size is below the room in this branch.
        if (code == rc::BufferUnderflow) room = static_cast<Count>(received.size());
        return code;
    });
}

} // namespace

KYNET_C_API uint32_t CVPingNode(uint32_t* zone, uint32_t address)
{
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) { return d.PingNode(address); });
}

KYNET_C_API uint32_t CVGetNodeCount(uint32_t* zone, uint32_t productType, uint16_t* count)
{
    // Checked before the count is cleared. Clearing it ahead of the request means that a request
    // refused by the frame leaves 0.
    if (count == nullptr) return rc::BadValue;
    *count = 0;
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, [&](CVDiscover& d) {
        std::map<uint32_t, ky::CVNode> nodes;
        // The count is written before r is returned, whatever r is, so after a failure it holds
        // the number of entries the map had received. It is capped: 70000 nodes would give 65535,
        // not the wrapped 4464.
        const uint32_t r = d.DiscoverNodes(nodes, productType, false);
        *count = static_cast<uint16_t>(std::min<size_t>(nodes.size(), UINT16_MAX));
        return r;
    });
}

KYNET_C_API uint32_t VBIGetNodeCount(uint32_t* zone, uint16_t productType, uint16_t* count)
{
    // CVGetNodeCount refuses null too, but its BadValue would then lead to the write through count
    // below, so null has to be caught here first.
    if (count == nullptr) return rc::BadValue;
    const uint32_t r = CVGetNodeCount(zone, productType, count);
    // Differs from CVGetNodeCount, which may leave a partial count behind on failure.
    if (r != rc::Success) *count = 0;
    return r;
}

KYNET_C_API uint32_t CVGetNodeAddresses(uint32_t* zone, uint32_t productType, uint32_t* addresses, uint16_t* count)
{
    // Null addresses are accepted with a count of 0, which lets a caller ask for the number of
    // nodes alone.
    if (count == nullptr || (*count > 0 && addresses == nullptr)) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::NoCommandLanguage, [&](CVDiscover& d) -> uint32_t {
        std::vector<uint32_t> found;
        const uint32_t r = d.GetNodeAddresses(found, productType);
        if (r != rc::Success) return r;
        // The copy reads *count as the room, so it must run before the total replaces it. With
        // room 10 and 25 found, 10 addresses are copied and *count becomes 25, unlike the slot ID
        // calls, which keep the room there. If the request fails, *count is unchanged.
        const uint32_t code = ClientLists::CopyIntoRoom(addresses, *count, found);
        *count = static_cast<uint16_t>(std::min<size_t>(found.size(), UINT16_MAX));
        return code;
    });
}

KYNET_C_API uint32_t VBIGetNodeAddresses(uint32_t* zone, uint16_t productType, uint32_t* addresses, uint16_t* count)
{
    return CVGetNodeAddresses(zone, productType, addresses, count);
}

uint32_t ky::lists::Nodes(uint32_t* zone, uint32_t productType, CVNode* nodes, uint16_t count, ky::ListWrites& writes)
{
    // Null is refused even when count is 0, unlike in CVGetNodeAddresses.
    if (nodes == nullptr) return rc::BadValue;
    return ForEachNode(zone, productType, count, [&](size_t i, const ky::CVNode& node) {
        nodes[i] = ToClient(node);
        // Marked after the entry is stored, so writes names only indexes that hold a complete
        // record.
        writes.Mark(i);
    });
}

KYNET_C_API uint32_t CVGetNodes(uint32_t* zone, uint32_t productType, CVNode* nodes, uint16_t count)
{
    // The plain C call has no use for the marks, so they go into a local object that is dropped on
    // return.
    ky::ListWrites none;
    return ky::lists::Nodes(zone, productType, nodes, count, none);
}

uint32_t ky::lists::NodeNames(uint32_t* zone, uint32_t productType, CVNameRow24* names, uint16_t count,
                              ky::ListWrites& writes)
{
    if (names == nullptr) return rc::BadValue;
    return ForEachNode(zone, productType, count, [&](size_t i, const ky::CVNode& node) {
        ClientLists::BoundedCopy(names[i], node.name, kNameRoom);
        writes.Mark(i);
    });
}

uint32_t ky::lists::NodeDescriptions(uint32_t* zone, uint32_t productType, CVTextRow64* descriptions, uint16_t count,
                                     ky::ListWrites& writes)
{
    if (descriptions == nullptr) return rc::BadValue;
    return ForEachNode(zone, productType, count, [&](size_t i, const ky::CVNode& node) {
        ClientLists::BoundedCopy(descriptions[i], node.description, kDescriptionRoom);
        writes.Mark(i);
    });
}

KYNET_C_API uint32_t CVGetNodeNames(uint32_t* zone, uint32_t productType, CVNameRow24* names, uint16_t count)
{
    ky::ListWrites none;
    return ky::lists::NodeNames(zone, productType, names, count, none);
}

KYNET_C_API uint32_t CVGetNodeDescriptions(uint32_t* zone, uint32_t productType, CVTextRow64* descriptions,
                                           uint16_t count)
{
    ky::ListWrites none;
    return ky::lists::NodeDescriptions(zone, productType, descriptions, count, none);
}

KYNET_C_API uint32_t CVGetSingleNode(uint32_t* zone, uint32_t address, CVNode* node)
{
    if (node == nullptr) return rc::BadValue;
    return ExportFrame::Request(zone, LinkGate::None, [&](CVDiscover& d) {
        ky::CVNode record;
        const uint32_t r = d.GetSingleNode(address, record, true);
        // With InvalidDescription the rest of the record is still usable, so it is handed over
        // along with that code. After any other failure *node is untouched.
        if (r == rc::Success || r == rc::InvalidDescription) *node = ToClient(record);
        return r;
    });
}

KYNET_C_API uint32_t VBIGetSingleNode(uint32_t* zone, uint32_t address, char* name, uint16_t* nameSize,
                                      char* description, uint16_t* descriptionSize, char* version,
                                      uint16_t* versionSize, uint16_t* productType, uint16_t* productQualifier)
{
    // All five output pointers for sizes and codes are required; a text buffer may be null only if
    // its size is 0.
    if (nameSize == nullptr || descriptionSize == nullptr || versionSize == nullptr || productType == nullptr ||
        productQualifier == nullptr || (*nameSize > 0 && name == nullptr) ||
        (*descriptionSize > 0 && description == nullptr) || (*versionSize > 0 && version == nullptr)) {
        return rc::BadValue;
    }
    ::CVNode node{};
    const uint32_t r = CVGetSingleNode(zone, address, &node);
    // Leaves before anything is written, so on these failures the sizes still hold the caller's
    // rooms.
    if (r != rc::Success && r != rc::InvalidDescription) return r;
    // The node answered but its description could not be read.
    if (r == rc::InvalidDescription) ClientLists::BoundedCopy(node.description, "<unknown>", sizeof node.description);
    // *size is the room going in and the length without terminator coming out. For a
    // five-character name, room 24 gives 5 characters, a terminator and size 5; room 3 gives 3
    // characters and size 3. strnlen keeps the scan inside the field even if it holds no
    // terminator.
    const auto put = [](char* to, uint16_t* size, const char* from, size_t room) {
        const size_t n = std::min<size_t>(*size, strnlen(from, room));
        if (n > 0) std::memcpy(to, from, n);
        // The terminator is added only if a byte is left. A text that fills the room ends without
        // one, so the caller must go by the size.
        if (n < *size) to[n] = '\0';
        *size = static_cast<uint16_t>(n);
    };
    put(name, nameSize, node.name, sizeof node.name);
    put(description, descriptionSize, node.description, sizeof node.description);
    put(version, versionSize, node.version, sizeof node.version);
    *productType = static_cast<uint16_t>(node.productType);
    *productQualifier = node.qualifier;
    // May still be InvalidDescription, in which case all outputs have been filled.
    return r;
}

KYNET_C_API uint32_t CVGetIOSlotIDs(uint32_t* zone, uint32_t address, uint16_t* boardIDs, uint8_t* count)
{
    if (count == nullptr || (*count > 0 && boardIDs == nullptr)) return rc::BadValue;
    return SlotIDs(zone, address, boardIDs, *count);
}

KYNET_C_API uint32_t VBIGetIOSlotIDs(uint32_t* zone, uint32_t address, uint16_t* boardIDs, uint16_t size)
{
    if (size > 0 && boardIDs == nullptr) return rc::BadValue;
    // The count goes into this local copy and is lost, so the caller learns from the code that
    // fewer IDs came, but not how many.
    uint16_t room = size;
    return SlotIDs(zone, address, boardIDs, room);
}

KYNET_C_API uint32_t CVRebootDevice(uint32_t* zone, uint32_t address)
{
    return ExportFrame::Request(zone, LinkGate::Configuration, [&](CVDiscover& d) {
        // The lambda receives the session for the address, and the frame returns what
        // NodeSessionRequest makes of its result.
        return d.NodeSessionRequest(address, [](ky::KynetCorvaneSession& s) { return s.TxRebootRequest(); });
    });
}

KYNET_C_API uint32_t VBICacheOperationRequest(uint32_t* zone, uint32_t address, uint8_t operation, uint16_t index)
{
    return ExportFrame::Request(zone, LinkGate::Configuration,
                                [&](CVDiscover& d) { return d.CacheOperationRequest(address, operation, index); });
}
