/*
 * Gives test programs a table of typed function pointers that they call with the syntax of
 * ordinary functions. One macro list drives both halves of the table: it first declares a null
 * pointer member for each name, and the constructor then walks the same list to fill them, so the
 * two can't drift apart. The C++ comparison operators are declared and resolved by hand after it,
 * under their mangled names. Failure to load or to resolve throws out of the constructor, so an
 * object that exists has had its whole table filled.
 */
#pragma once
// The library as an outside client sees it: loaded with dlopen, every
// function resolved by its export name (the header gives only the types).
// Test programs that use this do not link the library.
#include "KynetLib.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace client {

struct ClientLibrary {
// A name added here must be declared in KynetLib.h, or the member declaration doesn't compile, and
// must be found by dlsym, or construction throws at run time.
#define KYNET_CLIENT_FUNCTIONS(X)                                                                                     \
    X(CVInitZone) X(CVCommInit) X(VBI_CVCommInit) X(CVOpenSerialPortCommunication) X(CVCommDestroy)                \
    X(CVCloseSerialPortCommunication) X(CVGetLibraryVersion) X(CVGetDLLBuildDate) X(DllMain) X(CVGetAvailableNICs) \
    X(CVGetAvailableNICNames) X(CVGetAvailableCommIDs) X(CVGetAvailableCommIDNames) X(SetLibraryAddress)           \
    X(CVSetMsgFilePath) X(VBI_TranslateReturnType) X(CVTranslateReturnType) X(CVStartZoneLog) X(CVPauseZoneLog)    \
    X(CVResumeZoneLog) X(CVStopZoneLog) X(StartPktLog) X(StopPktLog) X(PausePktLog) X(ResumePktLog)                \
    X(CVSetLogFilePath) X(CVSetSignalProcessingParameterRequest) X(CVGetSignalProcessingParameterRequest)          \
    X(CVTrivantNodeStateRequest) X(CVTrivantMetricsRequest) X(CVRouteIdentityRequest) X(CVClearRoutesRequest)      \
    X(CVRouteInputStageRequest) X(CVRouteCenterStageRequest) X(CVRouteOutputStageRequest) X(CVGetSlotIDs)         \
    X(CVPingNode) X(CVGetNodeCount) X(VBIGetNodeCount) X(CVGetNodeAddresses) X(VBIGetNodeAddresses) X(CVGetNodes)  \
    X(CVGetNodeNames) X(CVGetNodeDescriptions) X(CVGetSingleNode) X(VBIGetSingleNode) X(CVGetIOSlotIDs)           \
    X(VBIGetIOSlotIDs) X(CVRebootDevice) X(VBICacheOperationRequest)                                             \
    X(CVDefineGlobalPreset) X(CVEnableFragmentation) X(CVExecuteAdjustGain) X(CVExecuteDecrementGain)               \
    X(CVExecuteDestinationDisconnect) X(CVExecuteDisconnectAll) X(CVExecuteGlobalPreset)                            \
    X(CVExecuteIncrementGain) X(CVExecuteLocalPresets) X(CVExecuteMuteGain) X(CVExecuteOneToAll)                    \
    X(CVExecuteOneToMany) X(CVExecuteOneToOne) X(CVExecuteSetBalance) X(CVExecuteSetEQValues)                       \
    X(CVExecuteSetGain) X(CVExecuteSetToneValues) X(CVExecuteSourceDisconnect) X(CVExecuteSwitch)                   \
    X(CVExecuteUnmuteGain) X(CVRequestAvailableLocalPresets) X(CVRequestDumpGain) X(CVRequestDumpStatus)            \
    X(CVRequestGainSetting) X(CVRequestGetBalance) X(CVRequestGetEQValues) X(CVRequestGetToneValues)                \
    X(CVRequestMultiStatus) X(CVRequestStatus) X(CVSetMessageText) X(VBIClearAllNamespaceRequest)                   \
    X(VBIRequestStatus) X(VBISetNamespaceElement) X(CVGetLPDescriptions) X(CVGetLPNames) X(CVGetLPNumbers)          \
    X(CVGetLPSwitchSize) X(CVGetLPs) X(CVGetNamespaceElement) X(CVGetSingleLP) X(CVGetSingleLPContents)             \
    X(CVGetSingleVC) X(CVGetSingleVM) X(CVGetVCDescriptions) X(CVGetVCNames) X(CVGetVCs) X(CVGetVMCount)            \
    X(CVGetVMDescriptions) X(CVGetVMNames) X(CVGetVMNumbers) X(CVGetVMs) X(CVRegisterAsyncCallback)                 \
    X(CVRegisterAsyncStatusCallback) X(CVRemoveAsyncCallback) X(CVRemoveAsyncStatusCallback)                        \
    X(JPIRegisterAsyncStatusCallback) X(JPIRemoveAsyncStatusCallback) X(VBIGetSingleLPDescription)                  \
    X(VBIGetSingleLPName) X(VBIGetSingleVC) X(VBIGetSingleVM) X(VBIGetSingleVMDescription) X(VBIGetSingleVMName)    \
    X(VBIGetVMNamespaceElement) X(VBIRegisterAsyncCallback) X(VBIRegisterAsyncStatusCallback) X(CVGetResourceID)    \
    X(CVPublishDiagnostic) X(CVPublishInfo) X(CVRefreshResourceID) X(CVRegisterPublishID) X(CVReleaseResourceID)    \
    X(CVUnRegisterPublishID) X(SendPublishDiagnostic)

// The operand of decltype is not evaluated, so taking the address here needs no link to the
// library. The leading :: picks the header's function rather than the member of the same name
// being declared.
#define KYNET_CLIENT_MEMBER(name) decltype(&::name) name = nullptr;
    KYNET_CLIENT_FUNCTIONS(KYNET_CLIENT_MEMBER)
#undef KYNET_CLIENT_MEMBER

    template <typename T>
    using Compare = bool (*)(const T&, const T&);
    // The operators take references to C++ types and have no plain export name, so they can't go
    // through the macro list, which uses one word as both identifier and lookup string.
    Compare<CVCommMethod> commMethodEqual = nullptr, commMethodUnequal = nullptr;
    Compare<CVAuthSettings> authEqual = nullptr, authUnequal = nullptr;
    Compare<LSMDescriptor> lsmEqual = nullptr, lsmUnequal = nullptr;
    Compare<CVDiagnostics> diagnosticsEqual = nullptr, diagnosticsUnequal = nullptr;
    Compare<CVZoneInfo> zoneInfoEqual = nullptr, zoneInfoUnequal = nullptr;

    void* handle = nullptr;

    // Throws std::runtime_error naming the first export that is missing.
    explicit ClientLibrary(const std::string& path)
    {
        // RTLD_NOW makes a library with unresolved function references fail here instead of at a
        // later call. RTLD_LOCAL keeps its symbols out of the global scope, so they are reached
        // through this handle.
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
// For CVPingNode this expands to Resolve(CVPingNode, "CVPingNode"): the member by reference, then
// its name as text.
#define KYNET_CLIENT_RESOLVE(name) Resolve(name, #name);
        KYNET_CLIENT_FUNCTIONS(KYNET_CLIENT_RESOLVE)
#undef KYNET_CLIENT_RESOLVE
        Resolve(commMethodEqual, "_ZeqRK12CVCommMethodS1_");
        // In these names eq and ne stand for == and !=, the number is the length of the type name
        // (12 for CVCommMethod), and S1_ repeats the first parameter's type, a const reference.
        // Renaming a struct changes both the number and the name.
        Resolve(commMethodUnequal, "_ZneRK12CVCommMethodS1_");
        Resolve(authEqual, "_ZeqRK14CVAuthSettingsS1_");
        Resolve(authUnequal, "_ZneRK14CVAuthSettingsS1_");
        Resolve(lsmEqual, "_ZeqRK13LSMDescriptorS1_");
        Resolve(lsmUnequal, "_ZneRK13LSMDescriptorS1_");
        Resolve(diagnosticsEqual, "_ZeqRK13CVDiagnosticsS1_");
        Resolve(diagnosticsUnequal, "_ZneRK13CVDiagnosticsS1_");
        Resolve(zoneInfoEqual, "_ZeqRK10CVZoneInfoS1_");
        Resolve(zoneInfoUnequal, "_ZneRK10CVZoneInfoS1_");
    }
    // The library stays loaded: its threads may outlive a test.
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;

    // Returns null for a name that isn't found, where Resolve throws, so a caller can test for
    // absence.
    void* Symbol(const char* name) const { return ::dlsym(handle, name); }

private:
    template <typename F>
    void Resolve(F& function, const char* name)
    {
        // F comes from the member's declared type, and dlsym checks only the name. A signature
        // that differs between header and library would go unnoticed here.
        function = reinterpret_cast<F>(::dlsym(handle, name));
        if (function == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    }
};

} // namespace client
