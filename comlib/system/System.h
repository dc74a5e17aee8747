#pragma once
// The class System: the automation clients' way into the protocol library.
// It keeps a table of up to 16 zones (a client's zone number -> the library's
// zone handle and the settings it was opened with), binds the library's
// exports by name on first use (KynetExports) and keeps the last return code
// of a failed library call. Runs on its caller's thread, no locks; no member
// raises an error for a library failure.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ISystem.h"
#include "com/ComObject.h"
#include "system/KynetExports.h"
#include "system/KynetSignatures.h"

namespace corvane {

class System : public plat::ComObject, public ISystem {
public:
    // This library's own version.
    static constexpr int16_t kMajor = 1;
    static constexpr int16_t kMinor = 1;
    static constexpr int16_t kPatch = 11;
    static constexpr char kOwnVersion[] = "1.1.11";
    static constexpr int kZoneCount = 16;

    // Binds the protocol library beside this library.
    System();
    explicit System(std::shared_ptr<KynetExports> kynet);

    int16_t OpenSerialZone(int16_t id = 1, CVControlBaudRate baud = CVControlBaudRate_9600,
                           bool keepOpen = true) override;
    int16_t OpenEthernetZone(int16_t id = 0, int32_t mCastFilter = -1) override;
    int16_t OpenConfigFile(const std::string& fullPath) override;
    int16_t OpenIPZone(const std::string& ipAddress, const std::string& username, const std::string& password,
                       int32_t port = 3500) override;
    void CloseZone(int16_t zoneID = 0) override;
    bool SetLogFilePath(const std::string& path = "c:\\", bool overwriteExisting = true,
                        const std::string& extension = ".acp") override;
    std::string LogFilePath() override { return logFilePath_; }
    std::string DefaultLogFilePath() override { return "c:\\"; }
    bool PingDevice(int32_t addr, int16_t zoneID = 0) override;
    void RebootDevice(int32_t addr, int16_t zoneID = 0) override;
    // The protocol library's version text + "-" + "1.1.11"; "Unknown" in
    // place of the first part when the library cannot be asked.
    std::string Version() override;
    void DefaultVM(int32_t) override {} // kept for clients; has no effect
    int32_t DefaultVM() override { return 0; }
    bool SetMessageText(int32_t addr, const std::string& text, int16_t iterations = 1, int16_t scrollRate = 50,
                        int16_t zoneID = 0) override;
    std::string LastErrorMsg() override;
    // The last return code as an unsigned value (0xFF000000 until a failure).
    double lastError() const override;
    std::string TranslateReturnType(double error) override;
    int16_t GetVMNumbers(std::vector<int16_t>& vmNums, int16_t zoneID = 0) override;
    bool GetSingleVM(int16_t vmNum, CVVirtualMatrix& vm, int16_t zoneID = 0) override;
    int16_t GetNodeAddresses(CVProductType productType, std::vector<int32_t>& addresses,
                             int16_t zoneID = 0) override;
    bool GetSingleNode(int32_t addr, CVNode& n, int16_t zoneID = 0) override;
    int16_t GetIOSlotIDs(int32_t addr, std::vector<int16_t>& boardIDs, int16_t zoneID = 0) override;
    int16_t GetLPNumbers(std::vector<int16_t>& presetNums, int32_t vm = -1, int16_t zoneID = 0) override;
    bool ExecuteOneToOne(const std::vector<int16_t>& sources, const std::vector<int16_t>& destinations, int16_t size,
                         int32_t vm = -1, int16_t zoneID = 0) override;
    bool ExecuteSwitch(int16_t source, int16_t destination, int32_t vm = -1, int16_t zoneID = 0) override;
    bool ExecuteOneToMany(int16_t source, const std::vector<int16_t>& destinations, int16_t count, int32_t vm = -1,
                          int16_t zoneID = 0) override;
    bool ExecuteAdjustGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                           int16_t gainValue, int32_t vm = -1, int16_t zoneID = 0) override;
    bool ExecuteSetGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType, int16_t gainValue,
                        int32_t vm = -1, int16_t zoneID = 0) override;
    bool ExecuteDecrementGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                              int32_t vm = -1, int16_t zoneID = 0) override;
    bool ExecuteIncrementGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                              int32_t vm = -1, int16_t zoneID = 0) override;
    bool RequestGainSetting(int16_t channel, int16_t channelType, int16_t& gainSetting, int32_t vm = -1,
                            int16_t zoneID = 0) override;
    bool ExecuteDestinationDisconnect(const std::vector<int16_t>& channels, int16_t channelCount, int32_t vm = -1,
                                      int16_t zoneID = 0) override;
    bool ExecuteSourceDisconnect(const std::vector<int16_t>& channels, int16_t channelCount, int32_t vm = -1,
                                 int16_t zoneID = 0) override;
    bool ExecuteDisconnectAll(int32_t vm = -1, int16_t zoneID = 0) override;
    bool ExecuteOneToAll(int16_t source, int32_t vm = -1, int16_t zoneID = 0) override;
    bool ExecuteGlobalPreset(int16_t presetNum, int16_t zoneID = 0) override;
    bool ExecuteLocalPresets(const std::vector<int16_t>& presetNums, int16_t presetCount, int32_t vm = -1,
                             int16_t zoneID = 0) override;
    bool RequestStatus(int16_t destination, int16_t& status, int32_t vm = -1, int16_t zoneID = 0) override;
    std::string moduleName() override { return moduleName_; }
    void moduleName(const std::string& name) override { moduleName_ = name; }
    // True when this library (1.1.11) is at least the version asked,
    // comparing major, then minor, then patch.
    bool MinimumVersion(int16_t major, int16_t minor, int16_t patch) const override;
    std::string MinimumKynetLibVersion() override;
    bool GetSingleVC(CVVirtualChannel& channel, int32_t vm = -1, int16_t zoneID = 0) override;
    int32_t DebugID() override { return 0; }
    bool ConfigSigProcParam(int32_t addr, uint8_t direction, int32_t aspi, int32_t sigProcID, int32_t paramID,
                            int32_t value, uint8_t width = 1, int16_t zoneID = 0) override;
    bool GetSigProcParam(int32_t addr, uint8_t direction, int32_t aspi, int32_t sigProcID, int32_t paramID,
                         int32_t& value, uint8_t width = 1, int16_t zoneID = 0) override;
    int16_t GetTrivantNodeState(int32_t address, TrivantStage stage, int16_t node, std::vector<int16_t>& outputValues,
                                int16_t zoneID = 0) override;
    bool GetTrivantMetrics(int32_t address, CVTrivantMetrics& metrics, int16_t zoneID = 0) override;
    std::string GetNamespaceElement(int32_t address, int16_t namespaceID, int32_t primaryKey, int32_t secondaryKey,
                                    int16_t zoneID = 0) override;
    std::string GetVMNamespaceElement(int32_t vm, int16_t namespaceID, int32_t primaryKey, int32_t secondaryKey,
                                      int16_t zoneID = 0) override;
    bool EnableFragmentation(int32_t address, bool enable, int16_t zoneID = 0) override;
    bool CacheOperation(int32_t address, int32_t operation, int32_t index, int16_t zoneID = 0) override;
    bool DefineGlobalPreset(int16_t globalID, int16_t zoneID = 0) override;
    void SetMessageHook(MessageHook hook) override { messageHook_ = std::move(hook); }

    // The zone record and the address of its library handle, as forwarding
    // members pass it: entries 1 to counter - 1 by number, entry 0 for
    // everything else.
    VBIZone GetZone(int16_t zoneID) const;
    uint32_t* ZoneHandlePtr(int16_t zoneID);
    const VBIZone* ZoneRecordPtr(int16_t zoneID) const;
    // ZoneHandlePtr when that entry is open, else null (the forwarding
    // members then refuse with 0xFF020002 and call nothing).
    uint32_t* OpenZoneHandle(int16_t zoneID);

    plat::ComValue Invoke(std::string_view member, std::span<const plat::ComValue> args) override;

private:
    struct ZoneSettings {
        CVCommMethod method;
        std::string username;
        std::string password;
    };

    int16_t OpenZone(const ZoneSettings& settings);
    int FindOpenZone(const ZoneSettings& settings) const;
    bool CommInit(const ZoneSettings& settings, int zone);
    std::optional<std::string> GetLibraryVersionString();
    std::optional<std::string> LibraryVersion();
    bool CheckLibraryVersion();
    void ShowMessage(const std::string& text);

    static double ToUnsigned(double code);
    void KeepReturnCode(uint32_t code);
    // A refused argument: the code 0xFF020002 is kept, nothing is called.
    bool Reject();
    // Runs one export call, call(zone handle pointer), on an open zone (else
    // refused); keeps its code unless it is success. A missing library or
    // export keeps 0xFF020002. True on success.
    template <typename Call>
    bool Forward(int16_t zoneID, Call&& call);
    // The array-query scheme shared by the number-list members, call(zone
    // handle pointer, elements, size) on an open zone (else refused, 0). On
    // success only the elements the library wrote count.
    template <typename Element, typename Call>
    int16_t ArrayQuery(std::vector<Element>& result, size_t limit, int16_t zoneID, Call&& call);
    std::string TextQuery(uint32_t code, const char* text, size_t room);

    template <typename Function>
    Function* Bind(const char* name) {
        return kynet_->Bind<Function>(name);
    }

    std::shared_ptr<KynetExports> kynet_;
    double lastReturnCode_ = -16777216.0; // 0xFF000000 as a signed 32-bit value
    std::array<VBIZone, kZoneCount> zones_{};
    std::array<std::optional<ZoneSettings>, kZoneCount> settings_{};
    int16_t counter_ = 0;
    std::string logFilePath_;
    std::string moduleName_;
    MessageHook messageHook_;
};

} // namespace corvane
