/*
 * Stands in for the system object with state that a test sets and reads directly through public
 * members. A method of interest to the link first passes its text to Log, which stores it and runs
 * onCall, and then works out its answer from answering, enclosures, names or values. Because the
 * hook runs in between, it can change the outcome of the very call it sees. The remaining methods
 * return fixed results and leave no line in calls.
 */
#pragma once
// A System object that records every call the serial link makes and answers
// from a small table of nodes, for the link's tests. It is registered in the
// class factory under "Corvane.System", as the real one is.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ISystem.h"
#include "com/ComObject.h"

namespace tdl::test {

class FakeSystem : public plat::ComObject, public corvane::ISystem {
public:
    // Lines in call order, each a method name followed by its logged arguments, such as "CloseZone
    // 0".
    std::vector<std::string> calls;
    // Looked up at the time of each call, so a test can silence a node midway by erasing its ID.
    std::set<int32_t> answering;              // KynetIDs that answer
    // Separate from answering: an address listed only here is discovered but does not respond to a
    // ping.
    std::vector<int32_t> enclosures;          // what discovery finds
    std::map<int32_t, std::string> names;     // node names by KynetID
    // The key holds no KynetID, so nodes share a value when aspi, sp and param agree.
    std::map<std::string, int32_t> values;    // signal-processing values by "aspi/sp/param"
    // Goes up by one with each successful open and is not lowered by CloseZone, so a reopened link
    // gets a new zone number.
    int16_t nextZone = 0;
    bool openFails = false;

    // Runs on every call, after it is recorded (a test's clock or operator).
    std::function<void(const std::string& call)> onCall;

    void Log(const std::string& text) {
        // The line is stored before the hook runs, so a hook that calls Count already finds the
        // current call.
        calls.push_back(text);
        if (onCall) onCall(text);
    }
    // Matches the start of a line, so "PingDevice 1" also counts "PingDevice 12 zone 0"; end the
    // prefix with a space, "PingDevice 1 ", to count one address.
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    plat::ComValue Invoke(std::string_view, std::span<const plat::ComValue>) override { return {}; }

    int16_t OpenSerialZone(int16_t id, corvane::CVControlBaudRate baud, bool keep) override {
        // Logged before openFails is read: failed attempts are counted too, and the hook may still
        // decide the result. Two successful opens return zones 0 and 1; a failed one returns -1
        // and uses up no number.
        Log("OpenSerialZone " + std::to_string(id) + " " + std::to_string(baud) + (keep ? " keep" : " nokeep"));
        return openFails ? int16_t(-1) : nextZone++;
    }
    // The other ways to open a zone fail with -1 and are not logged, so only serial zones can be
    // opened here.
    int16_t OpenEthernetZone(int16_t, int32_t) override { return -1; }
    int16_t OpenConfigFile(const std::string&) override { return -1; }
    int16_t OpenIPZone(const std::string&, const std::string&, const std::string&, int32_t) override { return -1; }
    // No list of open zones is kept; closing one is visible in calls alone.
    void CloseZone(int16_t zone) override { Log("CloseZone " + std::to_string(zone)); }
    bool SetLogFilePath(const std::string& path, bool, const std::string& ext) override {
        Log("SetLogFilePath " + path + " " + ext);
        return true;
    }
    std::string LogFilePath() override { return ""; }
    std::string DefaultLogFilePath() override { return "c:\\"; }
    // The zone is recorded but does not affect the answer, which depends on the address alone.
    bool PingDevice(int32_t addr, int16_t zone) override {
        Log("PingDevice " + std::to_string(addr) + " zone " + std::to_string(zone));
        return answering.count(addr) > 0;
    }
    // The node goes on answering after this. A test that wants it silent during the reboot removes
    // it from answering, for instance in onCall.
    void RebootDevice(int32_t addr, int16_t) override { Log("RebootDevice " + std::to_string(addr)); }
    std::string Version() override { return "1.5.19-1.1.11"; }
    void DefaultVM(int32_t) override {}
    int32_t DefaultVM() override { return 0; }
    bool SetMessageText(int32_t, const std::string&, int16_t, int16_t, int16_t) override { return false; }
    std::string LastErrorMsg() override { return ""; }
    double lastError() const override { return 4278190080.0; }
    std::string TranslateReturnType(double) override { return ""; }
    int16_t GetVMNumbers(std::vector<int16_t>&, int16_t) override { return 0; }
    bool GetSingleVM(int16_t, corvane::CVVirtualMatrix&, int16_t) override { return false; }
    // The type is logged but does not filter: the caller's list is replaced by all of enclosures,
    // and the count returned is its length.
    int16_t GetNodeAddresses(corvane::CVProductType type, std::vector<int32_t>& addresses, int16_t) override {
        Log("GetNodeAddresses " + std::to_string(type));
        addresses = enclosures;
        return static_cast<int16_t>(enclosures.size());
    }
    bool GetSingleNode(int32_t addr, corvane::CVNode& n, int16_t zone) override {
        Log("GetSingleNode " + std::to_string(addr) + " zone " + std::to_string(zone));
        // A silent node leaves n untouched.
        if (!answering.count(addr)) return false;
        n.kynetID = addr;
        n.deviceType = corvane::CVProductType_Sorvik;
        // count() comes first so that looking up an unnamed node does not add an empty entry to
        // names.
        n.name = names.count(addr) ? names[addr] : "Node";
        n.Version = "3.1";
        return true;
    }
    // Gives the same three slots for any address, even one missing from answering. The returned
    // count must stay equal to the length of the list.
    int16_t GetIOSlotIDs(int32_t addr, std::vector<int16_t>& ids, int16_t) override {
        Log("GetIOSlotIDs " + std::to_string(addr));
        ids = {0, 0x1234, -2};
        return 3;
    }
    int16_t GetLPNumbers(std::vector<int16_t>&, int32_t, int16_t) override { return 0; }
    // From here on, the switching, gain and preset requests report failure without logging, so
    // Count cannot show whether they were tried.
    bool ExecuteOneToOne(const std::vector<int16_t>&, const std::vector<int16_t>&, int16_t, int32_t, int16_t) override {
        return false;
    }
    bool ExecuteSwitch(int16_t, int16_t, int32_t, int16_t) override { return false; }
    bool ExecuteOneToMany(int16_t, const std::vector<int16_t>&, int16_t, int32_t, int16_t) override { return false; }
    bool ExecuteAdjustGain(const std::vector<int16_t>&, int16_t, int16_t, int16_t, int32_t, int16_t) override {
        return false;
    }
    bool ExecuteSetGain(const std::vector<int16_t>&, int16_t, int16_t, int16_t, int32_t, int16_t) override {
        return false;
    }
    bool ExecuteDecrementGain(const std::vector<int16_t>&, int16_t, int16_t, int32_t, int16_t) override { return false; }
    bool ExecuteIncrementGain(const std::vector<int16_t>&, int16_t, int16_t, int32_t, int16_t) override { return false; }
    bool RequestGainSetting(int16_t, int16_t, int16_t&, int32_t, int16_t) override { return false; }
    bool ExecuteDestinationDisconnect(const std::vector<int16_t>&, int16_t, int32_t, int16_t) override { return false; }
    bool ExecuteSourceDisconnect(const std::vector<int16_t>&, int16_t, int32_t, int16_t) override { return false; }
    bool ExecuteDisconnectAll(int32_t, int16_t) override { return false; }
    bool ExecuteOneToAll(int16_t, int32_t, int16_t) override { return false; }
    bool ExecuteGlobalPreset(int16_t, int16_t) override { return false; }
    bool ExecuteLocalPresets(const std::vector<int16_t>&, int16_t, int32_t, int16_t) override { return false; }
    bool RequestStatus(int16_t, int16_t&, int32_t, int16_t) override { return false; }
    std::string moduleName() override { return ""; }
    void moduleName(const std::string&) override {}
    // Passes any version check, whatever Version() reports.
    bool MinimumVersion(int16_t, int16_t, int16_t) const override { return true; }
    std::string MinimumKynetLibVersion() override { return "1.5.19"; }
    bool GetSingleVC(corvane::CVVirtualChannel&, int32_t, int16_t) override { return false; }
    int32_t DebugID() override { return 0; }
    // Only value is stored, and only for an answering node; dir, width and zone can be checked
    // through the logged text. With aspi 1, sp 2, param 5 and value 40, values["1/2/5"] becomes 40
    // and GetSigProcParam then returns it.
    bool ConfigSigProcParam(int32_t addr, uint8_t dir, int32_t aspi, int32_t sp, int32_t param, int32_t value,
                            uint8_t width, int16_t zone) override {
        Log("ConfigSigProcParam " + std::to_string(addr) + " dir " + std::to_string(dir) + " aspi " +
            std::to_string(aspi) + " sp " + std::to_string(sp) + " param " + std::to_string(param) + " value " +
            std::to_string(value) + " width " + std::to_string(width) + " zone " + std::to_string(zone));
        if (!answering.count(addr)) return false;
        values[Key(aspi, sp, param)] = value;
        return true;
    }
    bool GetSigProcParam(int32_t addr, uint8_t, int32_t aspi, int32_t sp, int32_t param, int32_t& value,
                         uint8_t width, int16_t zone) override {
        // The text leaves out sp and param, so calls cannot tell reads of different parameters
        // apart.
        Log("GetSigProcParam " + std::to_string(addr) + " aspi " + std::to_string(aspi) + " width " +
            std::to_string(width) + " zone " + std::to_string(zone));
        if (!answering.count(addr)) return false;
        // A parameter not written before reads as 0, and the lookup adds that entry to values.
        value = values[Key(aspi, sp, param)];
        return true;
    }
    int16_t GetTrivantNodeState(int32_t, corvane::TrivantStage, int16_t, std::vector<int16_t>&, int16_t) override {
        return 0;
    }
    bool GetTrivantMetrics(int32_t, corvane::CVTrivantMetrics&, int16_t) override { return false; }
    std::string GetNamespaceElement(int32_t, int16_t, int32_t, int32_t, int16_t) override { return ""; }
    std::string GetVMNamespaceElement(int32_t, int16_t, int32_t, int32_t, int16_t) override { return ""; }
    bool EnableFragmentation(int32_t, bool, int16_t) override { return false; }
    // No cache is modelled: success means just that the address is in answering.
    bool CacheOperation(int32_t addr, int32_t op, int32_t index, int16_t) override {
        Log("CacheOperation " + std::to_string(addr) + " op " + std::to_string(op) + " index " + std::to_string(index));
        return answering.count(addr) > 0;
    }
    bool DefineGlobalPreset(int16_t, int16_t) override { return false; }
    // The hook is dropped, so no message reaches the caller through it.
    void SetMessageHook(MessageHook) override {}

private:
    // The slashes keep numbers apart: 1, 23, 4 gives "1/23/4" and 12, 3, 4 gives "12/3/4". Tests
    // that fill or read values directly must use this form.
    static std::string Key(int32_t aspi, int32_t sp, int32_t param) {
        return std::to_string(aspi) + "/" + std::to_string(sp) + "/" + std::to_string(param);
    }
};

} // namespace tdl::test
