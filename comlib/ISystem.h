#pragma once
// Interface of the class System, for clients that reach it early bound:
// ComCast<corvane::ISystem>(object). Members in the order of the class's
// late-bound table. Every member runs on the caller's thread and blocks
// while the protocol library waits for the system (its time-outs apply);
// none raises an error for a library failure: results are -1, False, 0 or ""
// and the code is read through lastError / LastErrorMsg.
//
// Arrays are the caller's: members that fill one resize it; members that read
// one refuse (0xFF020002) a size or count larger than the array.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneTypes.h"

namespace corvane {

class __attribute__((visibility("default"))) ISystem {
public:
    virtual ~ISystem() = default;

    // Zones (numbers 0 to 15; -1 when refused or when the library failed).
    virtual int16_t OpenSerialZone(int16_t id = 1, CVControlBaudRate baud = CVControlBaudRate_9600,
                                   bool keepOpen = true) = 0;
    virtual int16_t OpenEthernetZone(int16_t id = 0, int32_t mCastFilter = -1) = 0;
    virtual int16_t OpenConfigFile(const std::string& fullPath) = 0;
    virtual int16_t OpenIPZone(const std::string& ipAddress, const std::string& username, const std::string& password,
                               int32_t port = 3500) = 0;
    virtual void CloseZone(int16_t zoneID = 0) = 0;

    // Capture log: only ".acp" files, always overwritten.
    virtual bool SetLogFilePath(const std::string& path = "c:\\", bool overwriteExisting = true,
                                const std::string& extension = ".acp") = 0;
    virtual std::string LogFilePath() = 0;
    virtual std::string DefaultLogFilePath() = 0;

    virtual bool PingDevice(int32_t addr, int16_t zoneID = 0) = 0;
    virtual void RebootDevice(int32_t addr, int16_t zoneID = 0) = 0;
    virtual std::string Version() = 0;
    virtual void DefaultVM(int32_t vm) = 0;
    virtual int32_t DefaultVM() = 0;
    virtual bool SetMessageText(int32_t addr, const std::string& text, int16_t iterations = 1,
                                int16_t scrollRate = 50, int16_t zoneID = 0) = 0;
    virtual std::string LastErrorMsg() = 0;
    virtual double lastError() const = 0;
    virtual std::string TranslateReturnType(double error) = 0;

    // Model queries.
    virtual int16_t GetVMNumbers(std::vector<int16_t>& vmNums, int16_t zoneID = 0) = 0;
    virtual bool GetSingleVM(int16_t vmNum, CVVirtualMatrix& vm, int16_t zoneID = 0) = 0;
    virtual int16_t GetNodeAddresses(CVProductType productType, std::vector<int32_t>& addresses,
                                     int16_t zoneID = 0) = 0;
    virtual bool GetSingleNode(int32_t addr, CVNode& n, int16_t zoneID = 0) = 0;
    virtual int16_t GetIOSlotIDs(int32_t addr, std::vector<int16_t>& boardIDs, int16_t zoneID = 0) = 0;
    virtual int16_t GetLPNumbers(std::vector<int16_t>& presetNums, int32_t vm = -1, int16_t zoneID = 0) = 0;

    // Switching, gain and presets (vm < 0 means VM 0).
    virtual bool ExecuteOneToOne(const std::vector<int16_t>& sources, const std::vector<int16_t>& destinations,
                                 int16_t size, int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteSwitch(int16_t source, int16_t destination, int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteOneToMany(int16_t source, const std::vector<int16_t>& destinations, int16_t count,
                                  int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteAdjustGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                                   int16_t gainValue, int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteSetGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                                int16_t gainValue, int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteDecrementGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                                      int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteIncrementGain(const std::vector<int16_t>& channels, int16_t count, int16_t channelType,
                                      int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool RequestGainSetting(int16_t channel, int16_t channelType, int16_t& gainSetting, int32_t vm = -1,
                                    int16_t zoneID = 0) = 0;
    virtual bool ExecuteDestinationDisconnect(const std::vector<int16_t>& channels, int16_t channelCount,
                                              int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteSourceDisconnect(const std::vector<int16_t>& channels, int16_t channelCount,
                                         int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteDisconnectAll(int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteOneToAll(int16_t source, int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual bool ExecuteGlobalPreset(int16_t presetNum, int16_t zoneID = 0) = 0;
    virtual bool ExecuteLocalPresets(const std::vector<int16_t>& presetNums, int16_t presetCount, int32_t vm = -1,
                                     int16_t zoneID = 0) = 0;
    virtual bool RequestStatus(int16_t destination, int16_t& status, int32_t vm = -1, int16_t zoneID = 0) = 0;

    virtual std::string moduleName() = 0;
    virtual void moduleName(const std::string& name) = 0;
    virtual bool MinimumVersion(int16_t major, int16_t minor, int16_t patch) const = 0;
    virtual std::string MinimumKynetLibVersion() = 0;
    virtual bool GetSingleVC(CVVirtualChannel& channel, int32_t vm = -1, int16_t zoneID = 0) = 0;
    virtual int32_t DebugID() = 0;

    // Board settings: the main road of every register access over the link.
    virtual bool ConfigSigProcParam(int32_t addr, uint8_t direction, int32_t aspi, int32_t sigProcID,
                                    int32_t paramID, int32_t value, uint8_t width = 1, int16_t zoneID = 0) = 0;
    virtual bool GetSigProcParam(int32_t addr, uint8_t direction, int32_t aspi, int32_t sigProcID, int32_t paramID,
                                 int32_t& value, uint8_t width = 1, int16_t zoneID = 0) = 0;
    virtual int16_t GetTrivantNodeState(int32_t address, TrivantStage stage, int16_t node,
                                        std::vector<int16_t>& outputValues, int16_t zoneID = 0) = 0;
    virtual bool GetTrivantMetrics(int32_t address, CVTrivantMetrics& metrics, int16_t zoneID = 0) = 0;
    virtual std::string GetNamespaceElement(int32_t address, int16_t namespaceID, int32_t primaryKey,
                                            int32_t secondaryKey, int16_t zoneID = 0) = 0;
    virtual std::string GetVMNamespaceElement(int32_t vm, int16_t namespaceID, int32_t primaryKey,
                                              int32_t secondaryKey, int16_t zoneID = 0) = 0;
    virtual bool EnableFragmentation(int32_t address, bool enable, int16_t zoneID = 0) = 0;
    virtual bool CacheOperation(int32_t address, int32_t operation, int32_t index, int16_t zoneID = 0) = 0;
    virtual bool DefineGlobalPreset(int16_t globalID, int16_t zoneID = 0) = 0;

    // Where the two SetLogFilePath refusals are shown: the host installs its
    // message box here (the library shows no window of its own). Without a
    // hook they go to the standard error stream.
    using MessageHook = std::function<void(const std::string& text)>;
    virtual void SetMessageHook(MessageHook hook) = 0;
};

} // namespace corvane
