/*
 * States return codes, C records and function types once, so that a call through a bound address
 * matches what the protocol library expects. The export list is a macro table, expanded at the end
 * into a name constant and a function type per row; Bind takes the pair, looks the name up and
 * casts the address to the type. That cast is unchecked, so a wrong parameter or record field
 * still compiles and then breaks the call at run time. The records use natural alignment, without
 * packing.
 */
#pragma once
// The KynetLib exports that System binds by name, with their C signatures and
// the C records they take: the one place where CorvaneSystem states the
// protocol library's calling contract. Every function returns the library's
// 32-bit return code unless noted; the first argument of a zone function is
// the address of the caller's zone handle.
#include <cstdint>

namespace corvane::kynet {

// Success is not zero, so a code must be compared with this value and not tested for truth. Read
// as a signed 32-bit number it is -16777216, the value System starts with as its last return code.
inline constexpr uint32_t kSuccess = 0xFF000000u;
// System also keeps this code itself when it refuses a request without calling the library, for
// example an IP port above 32767, so seeing it does not prove that the library answered.
inline constexpr uint32_t kBadValue = 0xFF020002u;
inline constexpr uint32_t kBufferOverflow = 0xFF020006u;
inline constexpr uint32_t kBufferUnderflow = 0xFF020007u;
inline constexpr uint32_t kInvalidName = 0xFD0D0002u;
inline constexpr uint32_t kInvalidDescription = 0xFD0D0003u;
// Kept by System when the version check before an open fails, which includes a version that could
// not be read at all.
inline constexpr uint32_t kIncompatibleDlls = 0xFD0D0010u;
inline constexpr uint32_t kFileOpenFailed = 0xFE010001u;
// The top bit is clear here, unlike in the codes above, so the signed form stays positive:
// 16908301 either way.
inline constexpr uint32_t kNamespaceElementNotFound = 0x0102000Du;

// The library's forms of the zone-opening records.
struct CAuthSettings {     // VBI_AuthSettings
    uint32_t settingType;
    // Borrowed text: the strings behind both pointers must outlive the call that takes the record.
    // System::CommInit holds them in locals for that time.
    const char* username;
    const char* password;
};
// The text sits inside the record, 24 bytes a field, so a terminated name or password has at most
// 23 characters. With the leading number the record is 52 bytes long, without padding.
struct CAuthRecord {       // CVAuthSettings
    uint32_t settingType;
    char username[24];
    char password[24];
};
// With 8-byte pointers the fields lie at offsets 0, 4, 8, 16, 18 and 24 and the record is 32 bytes
// long; changing a type or the order moves what follows.
struct CCommMethod {       // CVCommMethod
    uint32_t settingType;
    uint32_t baud;
    // Holds the address of an IP zone or the path of a configuration file; serial and Ethernet
    // zones pass an empty string, not null.
    const char* utilityString;
    uint8_t keepLinkOpen;
    // Carries the caller's id for serial and Ethernet zones, the port for an IP zone and 0 for a
    // configuration file. The signed value is cast, so an id of -1 arrives as 65535.
    uint16_t comID;
    // System::CommInit passes null here and hands the credentials over as the separate
    // CAuthSettings argument.
    CAuthRecord* authentication;
};
// Five 16-bit numbers in a row, 10 bytes without padding. The library sees positions and not
// names, so the order is part of the contract.
struct CTrivantMetrics {   // CVTrivantMetrics
    uint16_t Si, So, k, ni, no;
};

using Zone = uint32_t*;

// Each row gives an id for C++, the exact symbol name for dlsym and the signature. The two names
// may differ, as in SetSigProcParam. The commas inside a signature are protected by its
// parentheses, so it stays one macro argument. Rows before the last need the trailing backslash,
// and a // comment inside the table would swallow the rows after it. A misspelt symbol compiles
// and shows up as error 453 when it is first bound.
#define CORVANE_KYNET_EXPORTS(X)                                                                                  \
    X(GetLibraryVersion, "CVGetLibraryVersion", uint32_t(char* buffer, uint16_t size))                            \
    X(CommInit, "VBI_CVCommInit", uint32_t(CCommMethod* method, CAuthSettings* auth, uint32_t* handleOut))         \
    X(CommDestroy, "CVCommDestroy", uint32_t(Zone zone))                                                          \
    X(TranslateReturnType, "VBI_TranslateReturnType", int(uint32_t code, char* buffer, uint16_t size))            \
    X(SetLogFilePath, "CVSetLogFilePath", uint32_t(const char* directory))                                        \
    X(PingNode, "CVPingNode", uint32_t(Zone zone, uint32_t address))                                              \
    X(RebootDevice, "CVRebootDevice", uint32_t(Zone zone, uint32_t address))                                      \
    X(SetMessageText, "CVSetMessageText",                                                                         \
      uint32_t(Zone zone, uint32_t address, const char* text, uint16_t iterations, uint16_t scrollRate))           \
    X(GetVMNumbers, "CVGetVMNumbers", uint32_t(Zone zone, uint16_t* vmNums, uint16_t size))                       \
    X(GetSingleVMName, "VBIGetSingleVMName", int(Zone zone, uint16_t vm, char* buffer, uint16_t size))            \
    X(GetSingleVMDescription, "VBIGetSingleVMDescription", int(Zone zone, uint16_t vm, char* buffer, uint16_t size)) \
    X(GetSingleVM, "VBIGetSingleVM",                                                                              \
      uint32_t(Zone zone, uint16_t vm, uint16_t* numInputs, uint16_t* numOutputs, uint16_t* numPresets))           \
    X(GetNodeAddresses, "VBIGetNodeAddresses",                                                                    \
      uint32_t(Zone zone, uint16_t productType, uint32_t* addresses, uint16_t* count))                             \
    X(GetSingleNode, "VBIGetSingleNode",                                                                          \
      uint32_t(Zone zone, uint32_t address, char* name, uint16_t* nameSize, char* description,                     \
               uint16_t* descriptionSize, char* version, uint16_t* versionSize, uint16_t* productType,             \
               uint16_t* productQualifier))                                                                        \
    X(GetIOSlotIDs, "VBIGetIOSlotIDs", uint32_t(Zone zone, uint32_t address, uint16_t* boardIDs, uint16_t size))  \
    X(GetLPNumbers, "CVGetLPNumbers", uint32_t(Zone zone, uint16_t vm, uint16_t* presetNums, uint16_t size))      \
    X(ExecuteOneToOne, "CVExecuteOneToOne",                                                                       \
      uint32_t(Zone zone, uint16_t vm, uint16_t* sources, uint16_t* destinations, uint16_t size))                  \
    X(ExecuteSwitch, "CVExecuteSwitch", uint32_t(Zone zone, uint16_t vm, uint16_t source, uint16_t destination))  \
    X(ExecuteOneToMany, "CVExecuteOneToMany",                                                                     \
      uint32_t(Zone zone, uint16_t vm, uint16_t source, uint16_t* destinations, uint16_t count))                   \
    X(ExecuteAdjustGain, "CVExecuteAdjustGain",                                                                   \
      uint32_t(Zone zone, uint16_t vm, uint16_t* channels, uint8_t count, uint8_t channelType, uint16_t gain))     \
    X(ExecuteSetGain, "CVExecuteSetGain",                                                                         \
      uint32_t(Zone zone, uint16_t vm, uint16_t* channels, uint8_t count, uint8_t channelType, uint16_t gain))     \
    X(ExecuteDecrementGain, "CVExecuteDecrementGain",                                                             \
      uint32_t(Zone zone, uint16_t vm, uint16_t* channels, uint8_t count, uint8_t channelType))                    \
    X(ExecuteIncrementGain, "CVExecuteIncrementGain",                                                             \
      uint32_t(Zone zone, uint16_t vm, uint16_t* channels, uint8_t count, uint8_t channelType))                    \
    X(RequestGainSetting, "CVRequestGainSetting",                                                                 \
      uint32_t(Zone zone, uint16_t vm, uint16_t channel, uint8_t channelType, uint16_t* gainSetting))              \
    X(ExecuteDestinationDisconnect, "CVExecuteDestinationDisconnect",                                             \
      uint32_t(Zone zone, uint16_t vm, uint16_t* channels, uint16_t count))                                        \
    X(ExecuteSourceDisconnect, "CVExecuteSourceDisconnect",                                                       \
      uint32_t(Zone zone, uint16_t vm, uint16_t* channels, uint16_t count))                                        \
    X(ExecuteDisconnectAll, "CVExecuteDisconnectAll", uint32_t(Zone zone, uint16_t vm))                           \
    X(ExecuteOneToAll, "CVExecuteOneToAll", uint32_t(Zone zone, uint16_t vm, uint16_t source))                    \
    X(ExecuteGlobalPreset, "CVExecuteGlobalPreset", uint32_t(Zone zone, uint16_t presetNum))                      \
    X(ExecuteLocalPresets, "CVExecuteLocalPresets",                                                               \
      uint32_t(Zone zone, uint16_t vm, uint16_t* presets, uint16_t count))                                         \
    X(RequestStatus, "CVRequestStatus", uint32_t(Zone zone, uint16_t vm, uint16_t output, uint16_t* status))      \
    X(GetVMNamespaceElement, "VBIGetVMNamespaceElement",                                                          \
      uint32_t(Zone zone, uint32_t vm, uint8_t namespaceID, uint16_t primaryKey, uint16_t secondaryKey,            \
               char* text))                                                                                        \
    X(GetNamespaceElement, "CVGetNamespaceElement",                                                               \
      uint32_t(Zone zone, uint32_t address, uint8_t namespaceID, uint16_t primaryKey, uint16_t secondaryKey,       \
               char* text))                                                                                        \
    X(SetSigProcParam, "CVSetSignalProcessingParameterRequest",                                                   \
      uint32_t(Zone zone, uint32_t address, uint8_t direction, uint16_t aspi, uint16_t sigProcID, uint16_t paramID, \
               uint8_t width, uint8_t count, const uint8_t* value))                                                \
    X(GetSigProcParam, "CVGetSignalProcessingParameterRequest",                                                   \
      uint32_t(Zone zone, uint32_t address, uint8_t direction, uint16_t aspi, uint16_t sigProcID, uint16_t paramID, \
               uint8_t width, uint8_t count, uint8_t* value))                                                      \
    X(TrivantNodeState, "CVTrivantNodeStateRequest",                                                              \
      uint32_t(Zone zone, uint32_t address, uint8_t a, uint8_t stage, uint16_t node, uint16_t d,                   \
               uint16_t* outputValues, uint16_t* count))                                                           \
    X(TrivantMetrics, "CVTrivantMetricsRequest",                                                                  \
      uint32_t(Zone zone, uint32_t address, uint8_t a, CTrivantMetrics* metrics))                                  \
    X(EnableFragmentation, "CVEnableFragmentation", uint32_t(Zone zone, uint32_t address, uint8_t enable))        \
    X(CacheOperation, "VBICacheOperationRequest",                                                                 \
      uint32_t(Zone zone, uint32_t address, uint8_t operation, uint16_t index))                                    \
    X(DefineGlobalPreset, "CVDefineGlobalPreset", uint32_t(Zone zone, uint16_t globalID))

// One name constant and one function type per export: kPingNode / PingNode.
#define CORVANE_DECLARE_EXPORT(id, name, signature) \
    inline constexpr char k##id[] = name;            \
    using id = signature;
// The row PingNode becomes kPingNode, holding "CVPingNode", and the type PingNode, uint32_t(Zone,
// uint32_t), used together as Bind<PingNode>(kPingNode). An id must not collide with a name
// already in this namespace: Zone would, and so would Success, through kSuccess. The list macro
// itself stays defined after this header.
CORVANE_KYNET_EXPORTS(CORVANE_DECLARE_EXPORT)
#undef CORVANE_DECLARE_EXPORT

} // namespace corvane::kynet
