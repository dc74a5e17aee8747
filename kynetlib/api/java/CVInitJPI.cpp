// Native methods of CVInitJPI: zone set-up and destruction, capture logs,
// library information.
#include "JpiBridges.h"
#include "JpiSupport.h"

#include "KynetLib.h"
#include "api/c/ExportFrame.h"
#include "model/zones/ZoneRegistry.h"
#include "com_corvane_network_kynetlib_CVInitJPI.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using namespace jpi;
using ky::Ky_Debug;

namespace {

// Both library text calls share this room. LibraryText passes it on as a 16-bit length, so it has
// to stay at or below 65535.
constexpr size_t kTextRoom = 256;
// The largest count ReadLogs may store in the 8-bit field of CVDiagnostics. With 256 logs the cast
// there would give 0, and the zone creation would be told of no logs.
constexpr size_t kMaxLogs = 255;

// The C records of a CVJCommMethod; the texts live as long as this object.
struct CommMethodRecord {
    // After ReadCommMethod this holds pointers to auth and into utility of the same object. A
    // copied or moved record would still point into the old one, so fill it where it is going to
    // be used.
    CVCommMethod method{};
    CVAuthSettings auth{};
    // Owns the bytes behind method.utilityString, so it must not be changed once that pointer is
    // set.
    JavaText utility;
};

// Copies text into a fixed field, always terminated, never past the field.
template <size_t N>
void CopyField(char (&field)[N], const std::string& text)
{
    // One byte is kept back for the terminator. With a field of 8 and a text of 10 bytes, n is 7:
    // seven bytes are copied and the zero goes to index 7. A longer text is cut without any
    // report.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Reads the getters of a CVJCommMethod in their documented order. A null
// object leaves record->method unused (the caller passes a null method).
bool ReadCommMethod(JNIEnv* env, jobject object, CommMethodRecord& record)
{
    // An empty optional means that a Java exception is pending, so the next getter must not be
    // called. All values are gathered in locals first, and a failure half way leaves the record as
    // it was.
    const auto baud = CallInt(env, object, Member::CommGetBaud);
    if (!baud) return false;
    const auto commID = CallInt(env, object, Member::CommGetCommID);
    if (!commID) return false;
    const auto keep = CallBoolean(env, object, Member::CommGetKeepLinkOpen);
    if (!keep) return false;
    const auto type = CallInt(env, object, Member::CommGetCommSettingType);
    if (!type) return false;
    auto utilityText = CallText(env, object, Member::CommGetUtilityString);
    if (!utilityText) return false;
    const auto authType = CallInt(env, object, Member::CommGetAuthenticationType);
    if (!authType) return false;
    const auto userText = CallText(env, object, Member::CommGetUserName);
    if (!userText) return false;
    const auto passwordText = CallText(env, object, Member::CommGetPassword);
    if (!passwordText) return false;

    // The text moves into the record before CStr() is taken below. A pointer into the local text
    // would dangle as soon as this function returns.
    record.utility = std::move(*utilityText);
    record.method.baud = static_cast<uint32_t>(*baud);
    // Only the low 16 bits survive: a Java value of 65537 arrives as 1.
    record.method.comID = static_cast<uint16_t>(*commID);
    record.method.keepLinkOpen = *keep ? 1 : 0;
    record.method.settingType = static_cast<uint32_t>(*type);
    record.method.utilityString = record.utility.CStr();
    record.auth.settingType = static_cast<uint32_t>(*authType);
    CopyField(record.auth.username, userText->bytes);
    CopyField(record.auth.password, passwordText->bytes);
    // Set whatever the authentication type is, so the export gets a settings block even when the
    // user name and password are empty.
    record.method.authentication = &record.auth;
    return true;
}

// Keeps the descriptor together with the path it points into. Like CommMethodRecord it must stay
// in place after it is filled, because moving a short string changes the address of its bytes.
struct LsmRecord {
    LSMDescriptor lsm{};
    std::string path;
};

// Fills the record from the Java descriptor, and returns false when a getter left an exception
// pending. Both getters run before the record is touched.
bool ReadLsm(JNIEnv* env, jobject object, LsmRecord& record)
{
    const auto text = CallText(env, object, Member::LsmGetLSMFilepath);
    if (!text) return false;
    const auto always = CallBoolean(env, object, Member::LsmGetAlwaysDiscover);
    if (!always) return false;
    record.path = text->bytes;
    // The pointer is taken from the record's own copy, since text ends with this function. A null
    // Java string stays a null pointer and does not turn into an empty path.
    record.lsm.lsmFilepath = text->isNull ? nullptr : record.path.data();
    record.lsm.alwaysDiscover = *always ? 1 : 0;
    // The export gets no callback. The monitor of the Java descriptor is read later by
    // RegisterModelBridge, once the zone has a handle to register it under.
    record.lsm.callback = nullptr;
    Ky_Debug(2, "lsm filepath = %s\n", record.path.c_str());
    Ky_Debug(2, "lsm->alwaysdisco == %s\n", *always ? "true" : "false");
    return true;
}

// The vectors run in parallel: index i is the same log in each of them. The pointers in
// diagnostics lead into these vectors, so none may grow or be replaced after ReadLogs has set
// them.
struct LogRecord {
    CVDiagnostics diagnostics{};
    std::vector<std::string> paths;
    std::vector<const char*> pathPointers;
    std::vector<uint32_t> types;
    std::vector<uint32_t> points;
    std::vector<uint32_t> results;
};

// Returns the refusal code, or nothing when a Java exception is pending, or
// Success when the record was built.
std::optional<uint32_t> ReadLogs(JNIEnv* env, jobject object, LogRecord& record)
{
    const auto paths = CallObject(env, object, Member::LogGetLogPaths);
    if (!paths) return std::nullopt;
    const auto types = CallObject(env, object, Member::LogGetLogTypes);
    if (!types) return std::nullopt;
    const auto points = CallObject(env, object, Member::LogGetInterceptionPoints);
    if (!points) return std::nullopt;
    auto pathArray = static_cast<jobjectArray>(*paths);
    const size_t count = static_cast<size_t>(Length(env, pathArray));
    // These copies let the two array references go at once, before the loop. Either array may be
    // longer than the list of paths; the surplus values are ignored.
    const auto typeValues = ReadInts(env, static_cast<jintArray>(*types));
    const auto pointValues = ReadInts(env, static_cast<jintArray>(*points));
    env->DeleteLocalRef(*types);
    env->DeleteLocalRef(*points);
    if (!typeValues || !pointValues) return std::nullopt;
    // The record counts logs in 8 bits, and every log needs its type and point.
    if (count > kMaxLogs || typeValues->size() < count || pointValues->size() < count) {
        // Refused before anything is stored. Three paths with two types end here, and CVZoneInit
        // returns the code without creating a zone.
        env->DeleteLocalRef(pathArray);
        return kBadValue;
    }
    Ky_Debug(2, "user specified %d log descriptors...\n", static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
        jobject element = env->GetObjectArrayElement(pathArray, static_cast<jsize>(i));
        if (Pending(env)) return std::nullopt;
        const auto text = ReadText(env, static_cast<jstring>(element));
        // Released in each round, so that up to 255 strings do not pile up as local references
        // during one native call.
        env->DeleteLocalRef(element);
        if (!text) return std::nullopt;
        record.paths.push_back(text->bytes);
        record.types.push_back(static_cast<uint32_t>((*typeValues)[i]));
        record.points.push_back(static_cast<uint32_t>((*pointValues)[i]));
        Ky_Debug(2, "Log #%d:  name - %s, type - %d, interception pnt - %d\n", static_cast<int>(i),
                 record.paths.back().c_str(), (*typeValues)[i], (*pointValues)[i]);
    }
    env->DeleteLocalRef(pathArray);
    // Done only after the last push_back. While paths still grows its strings may be moved, and
    // pointers taken earlier would then lead to freed or stale memory.
    for (const auto& p : record.paths) record.pathPointers.push_back(p.c_str());
    // 0 marks a result the zone creation did not write.
    record.results.assign(count, 0);
    // Loses nothing, because counts above kMaxLogs were refused earlier.
    record.diagnostics.count = static_cast<uint8_t>(count);
    record.diagnostics.logPaths = record.pathPointers.data();
    record.diagnostics.logTypes = record.types.data();
    record.diagnostics.interceptionPoints = record.points.data();
    record.diagnostics.results = record.results.data();
    return kSuccess;
}

// Serves the model descriptor's monitor by a bridge registered with the new
// zone's model. The code for SetRegistrationResult, or nothing when a Java
// exception is pending. A bridge that is not kept is left in `bridge` for
// the caller to delete after the registry lock is released.
std::optional<uint32_t> RegisterModelBridge(JNIEnv* env, jobject descriptor, uint32_t handle,
                                            std::unique_ptr<JPIAsyncUpdateBridge>& bridge)
{
    const auto monitor = CallObject(env, descriptor, Member::LsmGetCallback);
    if (!monitor) return std::nullopt;
    // The optional has a value but the reference in it is null: the descriptor names no monitor.
    // That is a registration result for Java and no exception.
    if (*monitor == nullptr) return kInvalidMonitorParameter;
    const auto id = CallInt(env, *monitor, Member::MonitorGetID);
    if (!id) return std::nullopt;
    try {
        ky::ZoneRegistry& registry = ky::ZoneRegistry::Instance();
        // Held from the check for the id until JPIAddBridge. Without that, two threads could both
        // find the same id free and both add a bridge for it.
        std::lock_guard guard(registry.Lock());
        // The zone stays open in this case; only the registration result tells Java that its model
        // has no monitor.
        if (JPIHasBridge(*id)) return kMonitorFailure;
        uint32_t code = kSuccess;
        // The dispatch centre in front of it serves every zone's model: its
        // hand-off must not wait for one slow monitor.
        bridge = NewBridge(env, *monitor, *id, JPIAsyncUpdateBridge::Backlog::Copies, code);
        env->DeleteLocalRef(*monitor);
        // A null bridge has two causes. Either a Java exception is pending, which must be passed
        // on as nothing, or NewBridge gave its reason in code.
        if (bridge == nullptr) return Pending(env) ? std::nullopt : std::optional<uint32_t>(code);
        // Binding the new handle makes the zone the active one.
        const uint32_t result =
            ky::ExportFrame::Request(&handle, ky::LinkGate::None, [&](ky::CVDiscover&) -> uint32_t {
                ky::CVZoneImp* zone = registry.GetActiveZone();
                zone->RegisterAsyncHandler(bridge.get());
                zone->ActivateZone();
                return kSuccess;
            });
        // The request may have failed before or after the handler was put on the zone, so its
        // removal is tried in both cases. The caller deletes the bridge, and the zone must hold no
        // pointer to it by then.
        if (result != kSuccess) {
            if (ky::CVZoneImp* zone = registry.FindZone(&handle)) zone->RemoveAsyncHandler(bridge.get());
            return kCommunicationFailure;
        }
        // Ownership passes to the entry and leaves `bridge` empty, so the caller's reset deletes
        // nothing. The address 0 and the flag true set this entry apart from those of
        // CVRegisterCVMonitor, which carry the monitor's address and false.
        JPIBridgeEntry entry{std::move(bridge), handle, 0, true};
        JPIAddBridge(*id, entry);
        return kSuccess;
    } catch (...) {
        // A C++ exception is turned into a registration result like any other failure, so
        // CVZoneInit still goes on to hand the zone's handle to Java.
        return kCommunicationFailure;
    }
}

// Shared body of the pause, resume and stop calls, which differ only in their trace text and
// export. The trace must contain exactly one %s, for the path.
template <typename Export>
jobject ZoneLog(JNIEnv* env, jobject zone, jstring path, const char* trace, Export&& call)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        const auto text = ReadText(env, path);
        if (!text) return std::nullopt;
        Ky_Debug(2, trace, text->isNull ? "(null)" : text->bytes.c_str());
        // The pointer leads into text, which ends with this lambda, so it holds only for the
        // length of the call.
        return call(z, text->CStr());
    });
}

// Runs one of the exports that write a text into a buffer and makes a Java string of it. The
// export's return code is not looked at.
jstring LibraryText(JNIEnv* env, uint32_t (*call)(char*, uint16_t))
{
    // Cleared first, so that a call which writes little or nothing still leaves a terminated text.
    char buffer[kTextRoom] = {};
    call(buffer, static_cast<uint16_t>(sizeof buffer));
    return NewLatin1String(env, buffer, sizeof buffer);
}

// Passes the export as many rows as the Java array has elements, then copies the names found into
// the array. The names are copied whatever code the export returned.
jobject NicRows(JNIEnv* env, jobjectArray names, uint32_t (*call)(CVNameRow*, uint16_t))
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        const size_t room = Room16(env, names);
        // Rows the export leaves unwritten read as empty.
        std::vector<CVNameRow> rows(room);
        for (auto& row : rows) std::memset(row, 0, sizeof row);
        // The export is called for an array without room too, with a null pointer and 0 rows, so
        // the caller gets the export's own code for that case.
        const uint32_t code = call(room > 0 ? rows.data() : nullptr, static_cast<uint16_t>(room));
        // The first empty row ends the list. With room for 5 and two rows written, elements 0 and
        // 1 are set and elements 2 to 4 keep what the caller had in them.
        for (size_t i = 0; i < room && rows[i][0] != '\0'; ++i)
            if (!SetText(env, names, static_cast<jsize>(i), rows[i], sizeof(CVNameRow))) return std::nullopt;
        return code;
    });
}

} // namespace

extern "C" {

// Works in three stages: read the descriptors, create the zone, then report through the setters of
// the Java objects. All reading comes first, so an exception thrown by a getter leaves no zone
// behind.
JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVZoneInit(JNIEnv* env, jclass, jobject zone)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        const auto commObject = CallObject(env, zone, Member::ZoneGetCommMethod);
        if (!commObject) return std::nullopt;
        CommMethodRecord comm;
        // Without a Java object the record keeps its zeroed start values, which the traces below
        // can print, and CVInitZone gets a null method.
        const bool haveComm = *commObject != nullptr;
        if (haveComm && !ReadCommMethod(env, *commObject, comm)) return std::nullopt;
        if (haveComm) env->DeleteLocalRef(*commObject);
        Ky_Debug(2, "CVCommMethod->utilityString = %s\n", comm.utility.isNull ? "(null)" : comm.utility.bytes.c_str());
        Ky_Debug(2, "CVAuthSettings->username = %s\n", comm.auth.username);
        // The password stays out of the trace.
        Ky_Debug(2, "CVAuthSettings->password = %s\n", "********");

        // This reference is kept beyond the creation: RegisterModelBridge reads the monitor from
        // it, and the registration result is set on it.
        const auto lsmObject = CallObject(env, zone, Member::ZoneGetLSMDescriptor);
        if (!lsmObject) return std::nullopt;
        LsmRecord lsm;
        if (*lsmObject != nullptr) {
            if (!ReadLsm(env, *lsmObject, lsm)) return std::nullopt;
            Ky_Debug(2, "Set the callback to null in the LSM workaround\n");
        }

        const auto logObject = CallObject(env, zone, Member::ZoneGetLogDescriptor);
        if (!logObject) return std::nullopt;
        // Declared out here because diagnostics points into it during CVInitZone and the results
        // are read from it afterwards.
        LogRecord logs;
        if (*logObject != nullptr) {
            const auto built = ReadLogs(env, *logObject, logs);
            if (!built) return std::nullopt;
            if (*built != kSuccess) return built;
        }

        // Stays 0 unless the creation writes it. It is handed to Java below even when the creation
        // failed.
        uint32_t handle = 0;
        uint32_t result = kSuccess;
        try {
            result = CVInitZone(haveComm ? &comm.method : nullptr, *lsmObject != nullptr ? &lsm.lsm : nullptr,
                               *logObject != nullptr ? &logs.diagnostics : nullptr, &handle);
        } catch (...) {
            result = kCommunicationFailure;
        }
        Ky_Debug(2, "CVInitZone returned %x", result);

        if (*lsmObject != nullptr) {
            // No bridge for a zone that was not made (nobody could remove it)
            // nor for a model that was not built (it would never be called).
            std::unique_ptr<JPIAsyncUpdateBridge> bridge;
            // The start value is what Java sees when no zone was made. If the zone was made but
            // its model was not, the model's own result is reported; only when both succeeded is a
            // bridge tried.
            std::optional<uint32_t> registration = kCommunicationFailure;
            if (result == kSuccess)
                registration = lsm.lsm.result == kSuccess ? RegisterModelBridge(env, *lsmObject, handle, bridge)
                                                          : lsm.lsm.result;
            // Deletes a bridge that was not kept. The registry lock was released when
            // RegisterModelBridge returned, and after a success there is nothing left here to
            // delete.
            bridge.reset();
            // A Java exception is pending, so the setter below must not be called.
            if (!registration) return std::nullopt;
            if (!CallVoidInt(env, *lsmObject, Member::LsmSetRegistrationResult, static_cast<jint>(*registration)))
                return std::nullopt;
        }

        if (!CallVoidInt(env, zone, Member::ZoneSetZoneID, static_cast<jint>(handle))) return std::nullopt;
        Ky_Debug(2, "passing back the generated Zone handle of %d\n", static_cast<int>(handle));
        if (*logObject != nullptr) {
            for (size_t i = 0; i < logs.paths.size(); ++i) {
                // Made anew from the stored bytes, because ReadLogs has already released the
                // caller's own strings.
                jstring path = NewLatin1String(env, logs.paths[i].c_str(), logs.paths[i].size());
                if (path == nullptr) return std::nullopt;
                // A log the failed creation never reached carries the creation's code.
                const uint32_t code = logs.results[i] != 0 ? logs.results[i] : result;
                jmethodID set = JpiMembers::Method(env, *logObject, Member::LogSetResultForLog);
                if (set == nullptr) return std::nullopt;
                env->CallVoidMethod(*logObject, set, path, static_cast<jint>(code));
                env->DeleteLocalRef(path);
                // Checked in each round, since no further Java call may be made while an exception
                // is pending.
                if (Pending(env)) return std::nullopt;
            }
        }
        Ky_Debug(2, "\n\n");
        Ky_Debug(2, "Getting new object CVJReturnType\n");
        // This is the creation's code alone. Trouble with the monitor or with a single log shows
        // only in the values set on the descriptors.
        return result;
    });
}

// Closes the zone, then removes its monitors if the zone is really gone. The order matters: refuse
// calls from the zone's own handlers, switch the backlog, close, take the bridges out under the
// lock, and delete them outside it.
JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVCommDestroy(JNIEnv* env, jclass, jobject zone)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        if (zone == nullptr) return kBadValue;
        auto handle = ZoneHandle(env, zone);
        if (!handle) return std::nullopt;
        // Found before the close and kept, because the steps after it still need the zone's handle
        // when the zone itself may no longer be there.
        const uint32_t resolved = ResolveZone(ZonePointer(*handle));
        // Closing waits for the zone's monitors' handlers: not from one of them.
        if (resolved != 0 && JPIServesZone(resolved)) return kUnsupportedOperation;
        // Destroying the zone waits for a hand-off to its monitors in
        // progress: none may wait for a handler then (the handler may itself
        // be closing this thread's zone).
        if (resolved != 0) JPISetBacklogOfZone(resolved, JPIAsyncUpdateBridge::Backlog::Copies);
        const uint32_t result = CVCommDestroy(ZonePointer(*handle));
        // Falls back to the handle the caller gave when no zone could be resolved, so that bridges
        // still listed under that handle are found as well.
        const uint32_t closed = resolved != 0 ? resolved : *handle;
        std::vector<JPIBridgeEntry> monitors;  // deleted after the lock is released
        {
            ky::ZoneRegistry& registry = ky::ZoneRegistry::Instance();
            std::lock_guard guard(registry.Lock());
            // The zone's monitors go with it (a zone that is still there keeps them).
            uint32_t gone = closed;
            // The registry decides whether the zone is gone, not the result code. If it is still
            // there, its monitors stay registered and go back to the InPackets backlog.
            if (closed != 0 && registry.FindZone(&gone) == nullptr)
                monitors = JPIRemoveBridgesOfZone(closed);
            else if (resolved != 0)
                JPISetBacklogOfZone(resolved, JPIAsyncUpdateBridge::Backlog::InPackets);
        }
        // Deleted without the lock: a handler that is still running may itself call a method that
        // takes the registry lock, such as a monitor removal, and would otherwise block for good.
        monitors.clear();
        // Handlers of the zone's monitors that another thread is removing
        // (or a handler removed without waiting) end before this returns;
        // from inside a handler nothing is waited for.
        if (closed != 0 && !JPIAsyncUpdateBridge::OnBridgeThread()) JPIAwaitLeavingZone(closed);
        return result;
    });
}

// Has its own body because ZoneLog passes on only a path, while this export also needs the log
// type and the interception point.
JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVStartZoneLog(JNIEnv* env, jclass, jobject zone,
                                                                                    jstring path, jint type, jint point)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        const auto text = ReadText(env, path);
        if (!text) return std::nullopt;
        Ky_Debug(2, "StartZoneLog(%s, %d, %d)\n", text->isNull ? "(null)" : text->bytes.c_str(), type, point);
        // Both numbers go on as they came, without a range check here; the export's code tells
        // whether they were accepted.
        return CVStartZoneLog(z, text->CStr(), static_cast<uint32_t>(type), static_cast<uint32_t>(point));
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVPauseZoneLog(JNIEnv* env, jclass, jobject zone,
                                                                                    jstring path)
{
    // The export is passed as a plain function; ZoneLog calls it with the zone pointer and the
    // path.
    return ZoneLog(env, zone, path, "PauseZoneLog(%s)\n", CVPauseZoneLog);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVResumeZoneLog(JNIEnv* env, jclass, jobject zone,
                                                                                     jstring path)
{
    return ZoneLog(env, zone, path, "ResumeZoneLog(%s)\n", CVResumeZoneLog);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVStopZoneLog(JNIEnv* env, jclass, jobject zone,
                                                                                   jstring path)
{
    return ZoneLog(env, zone, path, "StopZoneLog(%s)\n", CVStopZoneLog);
}

JNIEXPORT jstring JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVJGetLibraryVersion(JNIEnv* env, jclass)
{
    return LibraryText(env, CVGetLibraryVersion);
}

JNIEXPORT jstring JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVGetDLLBuildDate(JNIEnv* env, jclass)
{
    return LibraryText(env, CVGetDLLBuildDate);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_SetLibraryAddress(JNIEnv* env, jclass,
                                                                                       jint address)
{
    // Java has no unsigned int, so addresses from 0x80000000 up arrive as negative numbers. The
    // cast keeps the bits: -1 becomes 0xFFFFFFFF.
    return WrapExport(env, [&] { return SetLibraryAddress(static_cast<uint32_t>(address)); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVGetAvailableNICNames(JNIEnv* env, jclass,
                                                                                            jobjectArray names)
{
    // The array's length decides how many names can come back, so the caller has to size it
    // beforehand.
    return NicRows(env, names, CVGetAvailableNICNames);
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVGetAvailableNICs(JNIEnv* env, jclass,
                                                                                        jobjectArray names)
{
    return NicRows(env, names, CVGetAvailableNICs);
}

// Takes the communication method as its own argument and works on a zone the caller names, whereas
// CVZoneInit reads the method from the zone object and creates the zone.
JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVCommInit(JNIEnv* env, jclass, jobject method,
                                                                                jobject zone)
{
    return ZoneCall(env, zone, [&](uint32_t* z) -> std::optional<uint32_t> {
        CommMethodRecord comm;
        // A null method is allowed and reaches the export as a null pointer. A getter that throws
        // ends the call before the export runs.
        if (method != nullptr && !ReadCommMethod(env, method, comm)) return std::nullopt;
        try {
            return CVCommInit(method != nullptr ? &comm.method : nullptr, z);
        } catch (...) {
            // Gives Java an ordinary result code for a C++ exception, the same one CVZoneInit uses
            // when the creation throws.
            return kCommunicationFailure;
        }
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVStartPacketLog(JNIEnv* env, jclass,
                                                                                      jstring directory)
{
    return Wrap(env, [&]() -> std::optional<uint32_t> {
        const auto text = ReadText(env, directory);
        if (!text) return std::nullopt;
        // The text belongs to this lambda, so the directory pointer is good only until the export
        // returns.
        return StartPktLog(text->CStr());
    });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVPausePacketLog(JNIEnv* env, jclass)
{
    // The packet log exports take no zone, so these methods need no zone object and go through
    // WrapExport instead of ZoneCall.
    return WrapExport(env, [&] { return PausePktLog(); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVResumePacketLog(JNIEnv* env, jclass)
{
    return WrapExport(env, [&] { return ResumePktLog(); });
}

JNIEXPORT jobject JNICALL Java_com_corvane_network_kynetlib_CVInitJPI_CVStopPacketLog(JNIEnv* env, jclass)
{
    return WrapExport(env, [&] { return StopPktLog(); });
}

} // extern "C"
