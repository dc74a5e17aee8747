/*
 * Lets zone code run in a test without a device or a serial line. Constructing FakeBackEnds clears
 * the ZoneRegistry singleton and gives it pointers to one FakeLinkOwner and one FakeSystem, so it
 * must exist before the test creates zones. The test fills the public tables, by hand or with
 * FillSmallSystem, and afterwards reads the counters and last values. Requests go through Answer,
 * which counts them and decides between silence and a reply, and the reading ones then look into
 * the nodes or vms table. Tables can be changed between calls, and the next request sees the
 * change.
 */
#pragma once
// A simulated switching system behind the zones' back-ends: a link owner that
// counts opens and closes, and the requests answered from tables of nodes,
// virtual matrices, presets and texts. Every request is counted; a silent
// system answers every request with a time-out.
#include "model/zones/ILinkOwner.h"
#include "model/zones/ISystemSessions.h"
#include "model/zones/TextField.h"
#include "model/zones/ZoneRegistry.h"
#include "stack/diag/ResultCode.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ky::test {

// Models a single link that can be open once at a time. Attempts to open are counted even when
// they fail, while closes count only when a link was really open, so a test can tell a reused link
// from a reopened one.
class FakeLinkOwner : public ILinkOwner {
public:
    uint32_t Open(const DriverSettings& settings, const AuthenticationSettings&) override
    {
        ++opens;
        // A link that is already open is refused before openResult is looked at, so opening twice
        // without a close shows up as SerialPortUnavailable even when openResult is Success.
        if (open || openResult != rc::Success) return open ? rc::SerialPortUnavailable : openResult;
        // Types 1 to 7 are accepted. A refused type leaves the link closed and lastType unchanged.
        if (settings.GetType() == 0 || settings.GetType() > 7) return rc::BadValue;
        open = true;
        lastType = settings.GetType();
        return rc::Success;
    }
    bool IsOpen() override { return open; }
    void Close() override
    {
        // Closing a closed link is allowed and not counted, which keeps exact checks on closes
        // meaningful.
        if (open) ++closes;
        open = false;
        linkSession = false;
    }
    void CreateLinkSession() override { linkSession = true; }

    bool open = false;
    bool linkSession = false;
    int opens = 0;
    int closes = 0;
    uint32_t lastType = 0;
    // Stays in force for every later Open until the test sets it back.
    uint32_t openResult = rc::Success;
};

// A node is described twice: productType goes into the query record, identity into the answer to
// DeviceInfo, and the query takes its name and version from identity. Entries are filled by
// position in braces, so the order of the members matters.
struct SimNodeEntry {
    uint32_t productType;
    DeviceIdentity identity;
    std::vector<uint16_t> vms;  // heartbeat (enclosures)
    std::vector<uint16_t> slots;
    std::string description;
};

struct SimPreset {
    // A flat list with two words for each switch, so its size must be even: six words are three
    // switches.
    std::vector<uint16_t> pairs;  // input, output (zero-based)
    std::string name, description;
};

struct SimVm {
    uint16_t sources, destinations;
    uint32_t owner;
    std::string name, description;
    std::map<uint16_t, SimPreset> presets;  // zero-based numbers
    std::map<uint16_t, std::string> sourceNames;
    // Overrides the entry GetGlobalPreset would otherwise derive from the channel number.
    std::map<uint16_t, uint16_t> globalPresetEntries;  // preset -> one entry per enclosure
};

class FakeSystem : public ISystemSessions {
public:
    std::map<uint32_t, SimNodeEntry> nodes;
    std::map<uint16_t, SimVm> vms;
    bool silent = false;
    std::map<std::string, int> counts;
    std::vector<uint8_t> lastParameter;

    uint32_t Answer(const char* request)
    {
        // Counted before silence is checked, so requests that time out show up in the counts too.
        ++counts[request];
        return silent ? rc::Timeout : rc::Success;
    }
    int Count(const char* request) const
    {
        // Uses find and not the index operator, so that asking for a count adds no entry. A test
        // can then check that counts is empty to prove that nothing was sent.
        auto it = counts.find(request);
        return it == counts.end() ? 0 : it->second;
    }

    uint32_t QueryAllDevices(uint32_t, std::map<uint32_t, CVNodeRecord>& devices) override
    {
        if (uint32_t r = Answer("query"); r != rc::Success) return r;
        for (const auto& [address, node] : nodes) {
            CVNodeRecord record;
            record.address = address;
            record.productType = node.productType;
            CopyField(record.name, sizeof record.name, node.identity.name);
            // Printed without leading zeros, so bytes 1, 2, 3 become "1.2.3", the form
            // ParseVersion accepts.
            std::snprintf(record.version, sizeof record.version, "%u.%u.%u", node.identity.version[0],
                          node.identity.version[1], node.identity.version[2]);
            // Adds to the caller's map or replaces an entry, but does not clear it first.
            devices[address] = record;
        }
        return rc::Success;
    }
    uint32_t Heartbeat(uint32_t enclosure, std::vector<uint16_t>& out) override
    {
        if (uint32_t r = Answer("heartbeat"); r != rc::Success) return r;
        // An address that is not in the table throws here, so a test may only let known enclosures
        // be asked.
        out = nodes.at(enclosure).vms;
        return rc::Success;
    }
    uint32_t DeviceInfo(uint32_t address, uint32_t, DeviceIdentity& identity) override
    {
        if (uint32_t r = Answer("deviceinfo"); r != rc::Success) return r;
        auto it = nodes.find(address);
        // An unknown address looks like a node that does not answer, and identity is left as it
        // was.
        if (it == nodes.end()) return rc::Timeout;
        identity = it->second.identity;
        return rc::Success;
    }
    uint32_t Ping(uint32_t address) override
    {
        if (uint32_t r = Answer("ping"); r != rc::Success) return r;
        return nodes.count(address) ? rc::Success : rc::Timeout;
    }
    uint32_t GetMatrixInfo(uint16_t vm, uint32_t, MatrixInfo& info) override
    {
        if (uint32_t r = Answer("matrixinfo"); r != rc::Success) return r;
        auto it = vms.find(vm);
        if (it == vms.end()) return rc::Timeout;
        info.sources = it->second.sources;
        info.destinations = it->second.destinations;
        info.owner = it->second.owner;
        CopyField(info.name, sizeof info.name, it->second.name.c_str());
        return rc::Success;
    }
    uint32_t GetAvailablePresets(uint16_t vm, uint32_t, uint16_t* presets, uint16_t& count) override
    {
        if (uint32_t r = Answer("presets"); r != rc::Success) return r;
        auto it = vms.find(vm);
        if (it == vms.end()) return rc::Timeout;
        uint16_t n = 0;
        bool overflow = false;
        for (const auto& entry : it->second.presets) {
            // Checked only while another preset remains, so an exact fit is no overflow. With room
            // for 1 and presets 0 and 4, the 0 is written, the second round finds the array full,
            // and count returns as 1.
            if (n == count) {
                overflow = true;
                break;
            }
            presets[n++] = entry.first;
        }
        count = n;
        return overflow ? rc::PacketOverflow : rc::Success;
    }
    uint32_t GetLocalPreset(uint32_t, uint32_t, uint16_t vm, uint16_t preset, uint16_t& count,
                            uint16_t* pairs) override
    {
        if (uint32_t r = Answer("localpreset"); r != rc::Success) return r;
        auto it = vms.find(vm);
        // A missing VM and a missing preset give the same code; telling them apart is left to the
        // caller.
        if (it == vms.end() || it->second.presets.count(preset) == 0) return 0x0102000A;
        const std::vector<uint16_t>& p = it->second.presets.at(preset).pairs;
        const uint16_t n = uint16_t(p.size() / 2);
        // Here an overflow writes nothing and leaves count alone, unlike GetAvailablePresets,
        // which delivers what fits.
        if (n > count) return rc::PacketOverflow;
        std::copy(p.begin(), p.end(), pairs);
        count = n;
        return rc::Success;
    }
    uint32_t GetGlobalPreset(uint32_t address, uint8_t direction, uint16_t vm, uint16_t preset, uint16_t& count,
                             uint16_t* entries) override
    {
        if (uint32_t r = Answer("globalpreset"); r != rc::Success) return r;
        const SimVm& v = vms.at(vm);
        // Channel `preset` of the VM sits at that index of each enclosure,
        // unless the table says otherwise.
        auto it = v.globalPresetEntries.find(preset);
        // With an override the entry also shows who was asked: preset 3 of VM 1 in direction 1
        // gives 7 + 100 + 0 = 107, as the low four bits of 0x100 and 0x300 are zero. Without one,
        // the channel number itself is the entry while it is below the VM's sources or
        // destinations.
        if (it != v.globalPresetEntries.end())
            entries[0] = uint16_t(it->second + direction * 100 + (address & 0xF));
        else if (preset < (direction == 0 ? v.sources : v.destinations))
            entries[0] = preset;
        else
            return rc::BufferUnderflow;
        // One entry is delivered together with BufferUnderflow, so the caller must take the entry
        // in spite of that code. The underflow above, for a channel out of range, leaves count as
        // it was.
        count = 1;
        return rc::BufferUnderflow;
    }
    uint32_t GetNamespaceElement(uint32_t address, uint32_t, uint8_t kind, uint16_t vm, uint16_t element, char* text,
                                 uint16_t size) override
    {
        if (uint32_t r = Answer("namespace"); r != rc::Success) return r;
        std::string value;
        // The kind picks the table: 7 is the description of the node and ignores vm and element, 6
        // that of the VM, 0 a source name, 2 and 5 the name and description of a preset. Kinds
        // other than 7 ignore the address.
        if (kind == 7) {
            auto it = nodes.find(address);
            if (it == nodes.end()) return rc::Timeout;
            value = it->second.description;
        } else if (kind == 6) {
            value = vms.at(vm).description;
        } else if (kind == 0) {
            auto it = vms.at(vm).sourceNames.find(element);
            if (it == vms.at(vm).sourceNames.end()) return 0x0102000B;
            value = it->second;
        } else if (kind == 2 || kind == 5) {
            auto it = vms.at(vm).presets.find(element);
            if (it == vms.at(vm).presets.end()) return 0x0102000B;
            value = kind == 2 ? it->second.name : it->second.description;
        } else {
            return 0x0102000B;
        }
        CopyField(text, size, value.c_str());
        return rc::Success;
    }
    uint32_t SetNamespaceElement(uint32_t, uint8_t, uint16_t, uint16_t, const char* text) override
    {
        // Recorded before Answer runs, so the text is kept even when the system is silent.
        lastText = text;
        return Answer("setnamespace");
    }
    uint32_t ClearAllNamespace(uint32_t) override { return Answer("clearnamespace"); }
    uint32_t GetSlotIDs(uint32_t address, uint32_t, uint8_t, std::vector<uint16_t>& ids) override
    {
        if (uint32_t r = Answer("slots"); r != rc::Success) return r;
        ids = nodes.at(address).slots;
        return rc::Success;
    }
    uint32_t TrivantNodeState(uint32_t, uint8_t, uint8_t, uint16_t, uint16_t, uint16_t*, uint16_t& count) override
    {
        // Set to zero even for a silent system, so the caller never sees its old count.
        count = 0;
        return Answer("trivantstate");
    }
    uint32_t TrivantMetrics(uint32_t, uint8_t, uint16_t metrics[5]) override
    {
        for (int i = 0; i < 5; ++i) metrics[i] = uint16_t(i + 1);
        return Answer("trivantmetrics");
    }
    uint32_t GetSignalProcessingParameter(uint32_t, uint8_t, uint16_t, uint16_t, uint16_t, uint8_t width,
                                          uint8_t count, uint8_t* value) override
    {
        if (uint32_t r = Answer("getparameter"); r != rc::Success) return r;
        // Counts up from 1 over width times count bytes, so a test can check the position of a
        // byte by its value: the fourth is 4. A silent system returns before this and leaves the
        // buffer untouched.
        for (uint32_t i = 0; i < uint32_t(width) * count; ++i) value[i] = uint8_t(i + 1);
        return rc::Success;
    }
    uint32_t SetSignalProcessingParameter(uint32_t, uint8_t, uint16_t, uint16_t, uint16_t, uint8_t width,
                                          uint8_t count, const uint8_t* value) override
    {
        // Keeps exactly width times count bytes, so the size shows what was sent: 5 times 13 gives
        // 65.
        lastParameter.assign(value, value + uint32_t(width) * count);
        return Answer("setparameter");
    }
    uint32_t CacheOperation(uint32_t, uint8_t, uint16_t) override { return Answer("cacheop"); }
    uint32_t DefineGlobalPreset(uint16_t) override { return Answer("defineglobal"); }
    // Status dumps: 40 entries per VM, paged by 31.
    uint32_t GetSystemAttribute(uint16_t, uint16_t start, uint16_t* entries, uint8_t& count) override
    {
        if (uint32_t r = Answer("statusdump"); r != rc::Success) return r;
        dumpStarts.push_back(start);
        // A start at or past 40 gives zero entries, which also keeps the subtraction from
        // wrapping. Reading on from where the last page ended gives 31 entries at 0, then 9 at 31,
        // then none at 40.
        const uint16_t left = start < 40 ? uint16_t(40 - start) : 0;
        count = uint8_t(left < 31 ? left : 31);
        for (uint8_t i = 0; i < count; ++i) entries[i] = uint16_t(start + i);
        return rc::Success;
    }
    // The start of each answered page in order of request; silent ones are not recorded.
    std::vector<uint16_t> dumpStarts;

    std::string lastText;
};

// Two enclosures hosting VM 1 (0x100 also VM 2), a controller and an accessory.
inline void FillSmallSystem(FakeSystem& system)
{
    // Family 1 and version 1.2.3 are common to all nodes; only the arguments tell them apart.
    auto identity = [](uint8_t cls, uint8_t letter, uint8_t q, const char* name) {
        DeviceIdentity id;
        id.deviceClass = cls;
        id.family = 1;
        id.letter = letter;
        id.qualifier = q;
        id.version[0] = 1;
        id.version[1] = 2;
        id.version[2] = 3;
        CopyField(id.name, sizeof id.name, name);
        return id;
    };
    // These assignments replace nodes at the same addresses but leave others in place. The leading
    // product type has to match what the identity maps to, here class 1 with letter 0x40 for type
    // 0.
    system.nodes[0x100] = {0, identity(1, 0x40, 0, "core"), {1, 2}, {0xA0, 0xB1}, "Main enclosure"};
    system.nodes[0x300] = {2, identity(1, 'G', 0, "edge"), {1}, {0x20}, "Edge rack"};
    system.nodes[0x500] = {10, identity(2, 'A', 1, "panel"), {}, {}, "Front panel"};
    system.nodes[0x700] = {14, identity(3, 'J', 1, "wlm"), {}, {}, "Wall module"};
    // The override for channel 3 is needed because VM 1 has 4 sources but only 2 destinations:
    // without it, direction 1 would have no entry for that channel.
    SimVm house{4, 2, 0x100, "house", "House matrix", {}, {{0, "Camera"}}, {{3, 7}}};
    house.presets[0] = {{0, 0, 0, 1, 2, 0xFFFF}, "all off", "Everything off"};
    // The number 4 leaves a gap after 0, so code that takes a position for a preset number fails
    // its test.
    house.presets[4] = {{1, 1}, "evening", "Evening"};
    system.vms[1] = house;
    system.vms[2] = SimVm{1, 1, 0x100, "stage", "Stage matrix", {}, {}, {}};
}

// Installs the fakes as the registry's back-ends for one test.
class FakeBackEnds {
public:
    FakeBackEnds()
    {
        ZoneRegistry::Instance().Reset();
        // The registry gets pointers to the two members, so this object has to stay where it is
        // while zones are in use.
        ZoneRegistry::Instance().SetBackEnds(&link, &system);
    }
    // The body runs before the members are destroyed, so the registry is reset while both fakes
    // still exist.
    ~FakeBackEnds() { ZoneRegistry::Instance().Reset(); }
    FakeLinkOwner link;
    FakeSystem system;
};

} // namespace ky::test
