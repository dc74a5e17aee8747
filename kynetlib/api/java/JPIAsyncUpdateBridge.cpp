#include "JPIAsyncUpdateBridge.h"

#include "JpiSupport.h"

#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"
#include "model/monitor/LostUpdatesWarning.h"
#include "model/monitor/RecordBacklog.h"
#include "stack/core/KySemaphore.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string_view>

using ky::Ky_Debug;

struct JPIAsyncUpdateBridge::Core {
    JavaVM* vm = nullptr;
    jobject monitor = nullptr;  // global reference
    jobject contextLoader = nullptr;  // global reference, or null; released with monitor
    ky::RecordBacklog queue{"JPIAsyncUpdateBridge"};  // copies, with the updates lost between them
    ky::KySemaphore wakeUp;
    std::atomic<bool> stopping{false};
    // Set and read under deliveryLock, so that no handler call starts once
    // the stop has begun and the stop can wait for one in progress.
    std::mutex deliveryLock;
    std::condition_variable deliveryEnded;
    bool delivering = false;
    // A monitor bridge's hand-off waits on roomMade (under deliveryLock)
    // while kHandful records are queued; the worker signals it as it takes
    // a record, the stop as it begins. Both flags are guarded by
    // deliveryLock; workerDone: the worker takes no record any more.
    bool bounded = true;
    bool workerDone = false;
    std::condition_variable roomMade;
    int32_t monitorID = -1;
    // Who releases the monitor's reference: the worker once it attached,
    // else the destructor.
    std::mutex referenceLock;
    bool attached = false;
    bool released = false;
    // A bridge deleted on a bridge thread does not wait for its worker: it
    // hands the worker its own thread handle, and the worker detaches itself
    // as it ends (under referenceLock).
    bool workerEnded = false;
    ky::WorkerThread::ThreadHandle orphan = nullptr;
    // Worker only: updates not handed to the monitor and not yet told (the
    // next LostUpdatesWarning carries them), and the share of them that this
    // bridge lost itself (the queue traces its own).
    uint64_t untold = 0;
    uint64_t untoldHere = 0;
    uint64_t untraced = 0;  // told, but no notice could be written yet

    ~Core() { FreeQueue(); }

    // Frees every record still queued (none is delivered afterwards).
    void FreeQueue() { queue.Clear(); }
};

namespace {

// The bridge whose worker the calling thread is (null on other threads).
thread_local const JPIAsyncUpdateBridge::Core* tServing = nullptr;

constexpr size_t kList = CVAsyncUpdate::kListSize;
constexpr size_t kMessage = CVAsyncError::kMsgSize;
constexpr jint kFrameCapacity = 16;

enum : uint32_t { kGainSet = 4, kLocalPreset = 5, kVMHeartbeat = 7, kGainDump = 8, kPublishDiagnostic = 13 };

// Classes and members the worker uses: those the library resolved when the
// VM loaded it, through the loader of kynetlib.jar (JpiMembers); never looked
// up from this thread, whose own lookups would go to the system class loader.
struct JavaSide {
    jclass status = nullptr;
    jclass vm = nullptr;
    jclass error = nullptr;
    jclass publish = nullptr;
    jmethodID handleStatus = nullptr;
    jmethodID handleVM = nullptr;
    jmethodID handleError = nullptr;
    jmethodID handlePublish = nullptr;
    jmethodID statusInit = nullptr;
    jmethodID vmInit = nullptr;
    jmethodID errorInit = nullptr;
    jmethodID publishInit = nullptr;
    jmethodID setErrorCodes = nullptr;
    jmethodID setErrorString = nullptr;
};

// True when the last JNI call left an exception; the exception is cleared
// so that the worker's next JNI call is legal.
bool Failed(JNIEnv* env)
{
    if (env->ExceptionCheck() != JNI_TRUE) return false;
    env->ExceptionClear();
    return true;
}

// False (nothing pending) when the library's classes were not resolved.
bool Resolve(JNIEnv* env, JavaSide& java)
{
    using jpi::JavaClass;
    using jpi::JpiMembers;
    using jpi::Member;
    if (!JpiMembers::IsResolved()) return false;
    java.status = JpiMembers::Class(env, JavaClass::StatusUpdate);
    java.vm = JpiMembers::Class(env, JavaClass::VMUpdate);
    java.error = JpiMembers::Class(env, JavaClass::ErrorUpdate);
    java.publish = JpiMembers::Class(env, JavaClass::PublishUpdate);
    java.handleStatus = JpiMembers::Method(env, Member::MonitorHandleStatus);
    java.handleVM = JpiMembers::Method(env, Member::MonitorHandleVM);
    java.handleError = JpiMembers::Method(env, Member::MonitorHandleError);
    java.handlePublish = JpiMembers::Method(env, Member::MonitorHandlePublish);
    java.statusInit = JpiMembers::Method(env, Member::StatusUpdateInit);
    java.vmInit = JpiMembers::Method(env, Member::VMUpdateInit);
    java.errorInit = JpiMembers::Method(env, Member::ErrorUpdateInit);
    java.publishInit = JpiMembers::Method(env, Member::PublishUpdateInit);
    java.setErrorCodes = JpiMembers::Method(env, Member::ErrorUpdateSetCodes);
    java.setErrorString = JpiMembers::Method(env, Member::ErrorUpdateSetString);
    return !Failed(env);
}

// A Java int array of at most one list's entries, widened with their sign
// when isSigned, else with zeros. Null (nothing pending) on failure.
jintArray IntArray(JNIEnv* env, const uint16_t* entries, size_t count, bool isSigned)
{
    const size_t n = std::min(count, kList);
    std::array<jint, kList> values{};
    for (size_t i = 0; i < n; ++i)
        values[i] = isSigned ? static_cast<jint>(static_cast<int16_t>(entries[i])) : static_cast<jint>(entries[i]);
    jintArray array = env->NewIntArray(static_cast<jsize>(n));
    if (array == nullptr || Failed(env)) return nullptr;
    if (n > 0) {
        env->SetIntArrayRegion(array, 0, static_cast<jsize>(n), values.data());
        if (Failed(env)) return nullptr;
    }
    return array;
}

// Bytes of the system's texts become one character each (Latin-1): a byte
// above 0x7F is that code point, never a negative unit.
jstring Latin1(JNIEnv* env, const uint8_t* bytes, size_t count)
{
    std::array<jchar, 2 * kList> units{};
    const size_t n = std::min(count, units.size());
    for (size_t i = 0; i < n; ++i) units[i] = bytes[i];
    jstring text = env->NewString(units.data(), static_cast<jsize>(n));
    if (text == nullptr || Failed(env)) return nullptr;
    return text;
}

// Calls a handler of the monitor; an exception it throws is cleared here.
// The update was handed over either way: what the handler does with it is
// the client's.
bool CallHandler(JNIEnv* env, jobject monitor, jmethodID handler, jobject update, const char* label)
{
    env->CallVoidMethod(monitor, handler, update);
    if (Failed(env)) Ky_Debug(2, "(P%u) ----- %s handler of the monitor threw ------\n", 0u, label);
    return true;
}

jint Int(uint32_t value) { return static_cast<jint>(value); }

bool PropagateStatusUpdate(JNIEnv* env, const JavaSide& java, jobject monitor, const CVAsyncHeader& header,
                           const CVAsyncUpdate& u)
{
    const char* label = "Unknown";
    switch (u.updateType) {
    case 1: label = "Change "; break;
    case 2: label = "Change To All "; break;
    case 3: label = "Disconnect All "; break;
    case 6: label = "Status Invalid "; break;
    case 9: label = "Status "; break;
    default: break;
    }
    jint value = 0;
    jint gainType = 255;
    if (u.updateType == kGainSet) {
        value = u.gainSetting;
        gainType = Int(u.gainType);
    } else if (u.updateType == kLocalPreset) {
        value = u.inputs[0];
    }
    // An empty input or output list reaches Java as the one entry 0xFFFF.
    const uint16_t none = 0xFFFF;
    jintArray a = u.inputCount == 0 ? IntArray(env, &none, 1, false) : IntArray(env, u.inputs, u.inputCount, false);
    if (a == nullptr) {
        Ky_Debug(3, "~~~~~~~~~~~  NULL src array!  ~~~~~~~~~~~~~\n");
        return false;
    }
    jintArray b = u.outputCount == 0 ? IntArray(env, &none, 1, false) : IntArray(env, u.outputs, u.outputCount, false);
    if (b == nullptr) {
        Ky_Debug(3, "~~~~~~~~~~~  NULL dest array!  ~~~~~~~~~~~~~\n");
        return false;
    }
    jintArray c = IntArray(env, u.presets, u.presetCount, u.updateType == kGainDump);
    if (c == nullptr) {
        Ky_Debug(3, "~~~~~~~~~~~  NULL UtilityC array!  ~~~~~~~~~~~~~\n");
        return false;
    }
    jobject update = env->NewObject(java.status, java.statusInit, Int(u.updateType), Int(header.from), Int(header.to),
                                    jint(header.msgClass), jint(header.version), jint(header.to & 0xFFFF), value,
                                    gainType, a, b, c);
    if (update == nullptr || Failed(env)) {
        Ky_Debug(1, "~~~~~~~~ Unable to construct an AsyncStatusUpdate! ~~~~~~\n");
        return false;
    }
    const bool called = CallHandler(env, monitor, java.handleStatus, update, label);
    Ky_Debug(2, "(P%u) ----- %s notification was propagated ------\n", 0u, label);
    Ky_Debug(3, "Type        --> %u\n", u.updateType);
    Ky_Debug(3, "SrcAddr     --> %u\n", header.from);
    Ky_Debug(3, "DestAddr    --> %u\n", header.to);
    return called;
}

bool PropagateVMUpdate(JNIEnv* env, const JavaSide& java, jobject monitor, const CVAsyncHeader& header,
                       const CVAsyncUpdate& u)
{
    const char* label = "Heartbeat ";
    jintArray a = IntArray(env, u.inputs, u.inputCount, false);
    jintArray b = a != nullptr ? IntArray(env, u.outputs, u.outputCount, false) : nullptr;
    jintArray c = b != nullptr ? IntArray(env, u.presets, u.presetCount, false) : nullptr;
    if (c == nullptr) return false;
    jobject update = env->NewObject(java.vm, java.vmInit, jint(kVMHeartbeat), Int(header.from), Int(header.to),
                                    jint(header.msgClass), jint(header.version), a, b, c);
    if (update == nullptr || Failed(env)) {
        Ky_Debug(1, "~~~~~~~~ Unable to construct an AsyncVMUpdate! ~~~~~~\n");
        return false;
    }
    const bool called = CallHandler(env, monitor, java.handleVM, update, label);
    Ky_Debug(2, "(P%u) ----- %s notification propagated ------\n", 0u, label);
    return called;
}

bool PropagatePublishUpdate(JNIEnv* env, const JavaSide& java, jobject monitor, const CVAsyncHeader& header,
                            const CVAsyncUpdate& u)
{
    const char* label = "Diagnostic ";
    // The text lives in the bytes of the input list; its count is in bytes
    // and never runs past the list's 256 bytes.
    std::array<uint8_t, sizeof u.inputs> bytes{};
    std::memcpy(bytes.data(), u.inputs, bytes.size());
    jstring text = Latin1(env, bytes.data(), std::min<size_t>(u.inputCount, bytes.size()));
    if (text == nullptr) {
        Ky_Debug(1, "~~~~~~~~~~~  NULL diagnostics string!  ~~~~~~~~~~~~~\n");
        return false;
    }
    const uint16_t id = u.outputs[0];
    const jint resourceID = jint(static_cast<uint16_t>((id >> 8) | (id << 8)));
    const jint verbosity = jint(u.outputs[2] & 0xFF);
    jobject update = env->NewObject(java.publish, java.publishInit, Int(u.updateType), Int(header.from),
                                    Int(header.to), jint(header.msgClass), jint(header.version), resourceID,
                                    jint(u.outputs[1] & 0xFF), jint(u.outputs[1] >> 8), verbosity, text);
    if (update == nullptr || Failed(env)) {
        Ky_Debug(1, "~~~~~~~~ Unable to construct an AsyncPublishUpdate! ~~~~~~\n");
        return false;
    }
    const bool called = CallHandler(env, monitor, java.handlePublish, update, label);
    Ky_Debug(2, "(P%u) ----- %s notification propagated ------\n", static_cast<unsigned>(verbosity), label);
    return called;
}

bool PropagateErrorUpdate(JNIEnv* env, const JavaSide& java, jobject monitor, const CVAsyncHeader& header,
                          const CVAsyncError& e)
{
    const char* label = "Error ";
    jobject update = env->NewObject(java.error, java.errorInit, Int(e.errorType), Int(header.from), Int(header.to),
                                    jint(header.msgClass), jint(header.version));
    if (update == nullptr || Failed(env)) {
        Ky_Debug(1, "~~~~~~~~ Unable to construct an AsyncErrorUpdate! ~~~~~~\n");
        return false;
    }
    // The PDU length counts the message's terminator; a length beyond the
    // message field is taken as the whole field.
    const size_t pdu = std::min<size_t>(e.pduLength, kMessage);
    std::array<uint8_t, kMessage> bytes{};
    std::memcpy(bytes.data(), e.errMsg, bytes.size());
    jstring text = Latin1(env, bytes.data(), pdu > 0 ? pdu - 1 : 0);
    if (text == nullptr) return false;
    env->CallVoidMethod(update, java.setErrorCodes, Int(e.errRefinement), Int(e.errClass), Int(e.errCode));
    if (Failed(env)) return false;
    env->CallVoidMethod(update, java.setErrorString, text);
    if (Failed(env)) return false;
    const bool called = CallHandler(env, monitor, java.handleError, update, label);
    Ky_Debug(2, "(P%u) ----- %s notification propagated ------\n", 0u, label);
    return called;
}

// False when the record is an update that the monitor could not be given
// (an object, array or string that Java could not make); a record that is no
// update (no payload, unknown data type) owes the monitor nothing.
bool Dispatch(JNIEnv* env, const JavaSide& java, jobject monitor, const CVAsyncData& record)
{
    if (record.header == nullptr || record.data == nullptr) return true;
    if (record.dataType == 0) {
        const auto& u = *static_cast<const CVAsyncUpdate*>(record.data);
        if (u.updateType == kVMHeartbeat) return PropagateVMUpdate(env, java, monitor, *record.header, u);
        if (u.updateType == kPublishDiagnostic) return PropagatePublishUpdate(env, java, monitor, *record.header, u);
        return PropagateStatusUpdate(env, java, monitor, *record.header, u);
    }
    if (record.dataType == 1)
        return PropagateErrorUpdate(env, java, monitor, *record.header, *static_cast<const CVAsyncError*>(record.data));
    return true;
}

// Hands one record to the monitor inside a local frame of its own; false when
// it could not be handed over (also when not even the frame could be made).
bool HandOver(JNIEnv* env, const JavaSide& java, jobject monitor, const CVAsyncData& record)
{
    if (env->PushLocalFrame(kFrameCapacity) != 0) {
        Failed(env);
        return false;
    }
    bool handed = false;
    try {
        handed = Dispatch(env, java, monitor, record);
    } catch (...) {
        Ky_Debug(1, "*** Caught unexpected exception in JPIAsyncUpdateBridge::TxWorker() { location 1 }!!\n");
    }
    Failed(env);
    env->PopLocalFrame(nullptr);
    return handed;
}

// Writes a notice of updates this bridge lost to the debug trace, whatever its
// level, from a buffer of its own (nothing is allocated for it).
// A notice that cannot be written adds its count to the next, so that the
// notices' counts add up to what the warnings told.
void TraceLost(JPIAsyncUpdateBridge::Core& core, uint64_t count, const char* what)
{
    core.untraced += count;
    if (core.untraced == 0) return;
    char line[160];
    const int n =
        std::snprintf(line, sizeof line, "JPIAsyncUpdateBridge: %" PRIu64 " updates lost (%s)", core.untraced, what);
    if (n > 0 && static_cast<size_t>(n) < sizeof line &&
        ky::DiagnosticLogs::WriteDebugNotice(std::string_view(line, static_cast<size_t>(n))))
        core.untraced = 0;
}

// Tells the monitor of the updates not handed over yet, with the loss
// warning every monitor gets (through HandleAsyncErrorUpdate). True when
// nothing is left untold; when the warning itself cannot be handed over its
// count stays, for the next one.
bool TellUntold(JNIEnv* env, JPIAsyncUpdateBridge::Core& core, const JavaSide& java)
{
    if (core.untold == 0) return true;
    const ky::LostUpdatesWarning warning(core.untold);
    if (!HandOver(env, java, core.monitor, *warning.Record())) return false;
    TraceLost(core, core.untoldHere, "no room in the Java heap to hand them over");
    core.untold = 0;
    core.untoldHere = 0;
    return true;
}

// Counts n updates lost; here: lost by this bridge (else by the queue, which
// traced them).
void CountUntold(JPIAsyncUpdateBridge::Core& core, uint64_t n, bool here)
{
    core.untold += n;
    if (here) core.untoldHere += n;
}

// False once the stop has begun; else the delivery counts as running until
// EndDelivery.
bool BeginDelivery(JPIAsyncUpdateBridge::Core& core)
{
    {
        std::lock_guard<std::mutex> guard(core.deliveryLock);
        if (core.stopping) return false;
        core.delivering = true;
    }
    core.roomMade.notify_all();  // a record was taken: a waiting hand-off may go on
    return true;
}

void EndDelivery(JPIAsyncUpdateBridge::Core& core)
{
    {
        std::lock_guard<std::mutex> guard(core.deliveryLock);
        core.delivering = false;
    }
    core.deliveryEnded.notify_all();
}

// Hands one record to the monitor's handler, unless the stop has begun. A
// loss warning of the queue, and an update that cannot be handed over, join
// the updates still untold; those are told first, before the next update,
// so that the warning stands where they are missing. While that warning
// cannot be handed over, the next update cannot come before it and is
// counted with it.
void DeliverOne(JNIEnv* env, JPIAsyncUpdateBridge::Core& core, const JavaSide* java, const CVAsyncData& record)
{
    if (!BeginDelivery(core)) return;
    const uint64_t queueLost = ky::LostUpdatesWarning::CountIn(&record);
    if (java == nullptr) {
        CountUntold(core, std::max<uint64_t>(queueLost, 1), queueLost == 0);
    } else if (queueLost > 0) {
        CountUntold(core, queueLost, false);
        TellUntold(env, core, *java);
    } else if (!TellUntold(env, core, *java) || !HandOver(env, *java, core.monitor, record)) {
        CountUntold(core, 1, true);
    }
    EndDelivery(core);
}

// Tries again to tell what is untold when no update came to carry it.
void RetryUntold(JNIEnv* env, JPIAsyncUpdateBridge::Core& core, const JavaSide* java)
{
    if (java == nullptr || core.untold == 0 || !BeginDelivery(core)) return;
    TellUntold(env, core, *java);
    EndDelivery(core);
}

// Hands every record to Java until the stop flag is set. While updates are
// untold and none comes, the worker tries again every kRetryMs: the Java
// heap may have room again.
void Deliver(JNIEnv* env, JPIAsyncUpdateBridge::Core& core, const JavaSide* java)
{
    constexpr uint32_t kRetryMs = 100;
    while (!core.stopping) {
        if (java != nullptr && core.untold > 0) {
            if (core.wakeUp.timedwait(kRetryMs)) RetryUntold(env, core, java);
        } else {
            core.wakeUp.wait();
        }
        const auto deliver = [&](const CVAsyncData* record) { DeliverOne(env, core, java, *record); };
        while (!core.stopping && core.queue.DeliverNext(deliver)) {
        }
    }
    // Not told, and now never: the monitor is gone (or Java was never reached).
    TraceLost(core, core.untoldHere, "never handed over: the monitor was removed or Java could not be reached");
}

// Makes loader (null: nothing to do) the calling thread's context class
// loader, as the registering thread had it. False (nothing pending) when a
// JNI call failed.
bool SetContextLoader(JNIEnv* env, jobject loader)
{
    using jpi::JpiMembers;
    if (loader == nullptr) return true;
    jobject self = JpiMembers::CurrentThread(env);
    if (self == nullptr) {
        Failed(env);  // clears what the call left pending
        return false;
    }
    env->CallVoidMethod(self, JpiMembers::Method(env, jpi::Member::ThreadSetContextClassLoader), loader);
    const bool done = !Failed(env);
    env->DeleteLocalRef(self);
    return done;
}

// Once the worker has stopped taking records, a hand-off must not wait
// for it any more: what still comes is queued (and freed with the bridge).
void EndRoomWaits(JPIAsyncUpdateBridge::Core& core)
{
    {
        std::lock_guard<std::mutex> guard(core.deliveryLock);
        core.workerDone = true;
    }
    core.roomMade.notify_all();
}

uint32_t TxWorker(const std::shared_ptr<JPIAsyncUpdateBridge::Core>& core)
{
    tServing = core.get();
    JNIEnv* env = nullptr;
    char name[] = "user";
    JavaVMAttachArgs args{JNI_VERSION_1_4, name, nullptr};
    // A daemon: a monitor that nobody removes never keeps the JVM from exiting.
    if (core->vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK || env == nullptr) {
        Ky_Debug(1, "JPIAsyncUpdateBridge::TxWorker() could not attach to the Java VM\n");
        try {
            Deliver(nullptr, *core, nullptr);  // frees what arrives until the stop
        } catch (...) {
        }
        EndRoomWaits(*core);
        return 5;
    }
    {
        std::lock_guard<std::mutex> guard(core->referenceLock);
        core->attached = true;
    }
    if (!SetContextLoader(env, core->contextLoader))
        Ky_Debug(1, "JPIAsyncUpdateBridge::TxWorker() could not set the context class loader\n");
    uint32_t exitCode = 0;
    JavaSide java;
    const bool resolved = Resolve(env, java);
    if (!resolved) Ky_Debug(1, "JPIAsyncUpdateBridge::TxWorker() could not resolve the monitor classes\n");
    try {
        Deliver(env, *core, resolved ? &java : nullptr);
    } catch (...) {
        Ky_Debug(1, "*** Caught unexpected exception in JPIAsyncUpdateBridge::TxWorker() { location 2 }!!\n");
        exitCode = 5;
    }
    EndRoomWaits(*core);
    {
        std::lock_guard<std::mutex> guard(core->referenceLock);
        if (!core->released) {
            env->DeleteGlobalRef(core->monitor);
            if (core->contextLoader != nullptr) env->DeleteGlobalRef(core->contextLoader);
        }
        core->monitor = nullptr;
        core->contextLoader = nullptr;
        core->released = true;
    }
    core->vm->DetachCurrentThread();
    ky::WorkerThread::ThreadHandle own = nullptr;
    {
        std::lock_guard<std::mutex> guard(core->referenceLock);
        core->workerEnded = true;
        std::swap(own, core->orphan);
    }
    if (own != nullptr) ky::WorkerThread::Instance().Stop(own, 0);  // on itself: detaches at once
    return exitCode;
}

// Releases the monitor's reference from the calling thread (attached for the
// moment when it is not a Java thread).
void ReleaseReference(JavaVM* vm, jobject reference)
{
    if (vm == nullptr || reference == nullptr) return;
    JNIEnv* env = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
    if (state == JNI_OK) {
        env->DeleteGlobalRef(reference);
    } else if (state == JNI_EDETACHED && vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
        env->DeleteGlobalRef(reference);
        vm->DetachCurrentThread();
    }
}

} // namespace

JPIAsyncUpdateBridge::JPIAsyncUpdateBridge(JavaVM* vm, jobject monitor, int32_t monitorID, jobject contextLoader,
                                           Backlog backlog)
    : core_(std::make_shared<Core>())
{
    core_->bounded = backlog == Backlog::InPackets;
    core_->vm = vm;
    core_->monitor = monitor;
    core_->contextLoader = contextLoader;
    core_->monitorID = monitorID;
    std::shared_ptr<Core> core = core_;
    thread_ = ky::WorkerThread::Instance().Start([core] { return TxWorker(core); }, 0, "JPIAsyncUpdateBridge::TxWorker");
    if (thread_ == nullptr) {
        ReleaseReference(vm, monitor);
        ReleaseReference(vm, contextLoader);
        throw std::runtime_error("Unable to start the monitor bridge's worker thread");
    }
}

JPIAsyncUpdateBridge::~JPIAsyncUpdateBridge()
{
    // On a bridge thread (inside a handler) nothing is waited for: two
    // handlers that remove each other's monitors would wait for each other.
    const bool onBridgeThread = OnBridgeThread();
    BeginStop();
    if (!onBridgeThread) {
        std::unique_lock<std::mutex> lock(core_->deliveryLock);
        core_->deliveryEnded.wait(lock, [this] { return !core_->delivering; });
    }
    // The backlog goes with the monitor, also when the worker is still in a
    // handler (it takes no record once the stop has begun).
    core_->FreeQueue();
    try {
        core_->wakeUp.signal();
    } catch (...) {
        // Nothing more can wake it; the join below waits its time and leaves it.
    }
    uint32_t exitCode = 0;
    bool ended = false;
    if (onBridgeThread) {
        std::lock_guard<std::mutex> guard(core_->referenceLock);
        if (core_->workerEnded)
            ended = ky::WorkerThread::Instance().Stop(thread_, kStopTimeoutMs, exitCode);  // joins at once
        else
            core_->orphan = thread_;
    } else {
        ended = ky::WorkerThread::Instance().Stop(thread_, kStopTimeoutMs, exitCode);
        if (!ended)
            Ky_Debug(1, "JPIAsyncUpdateBridge: its worker did not end within %u ms; left to finish by itself\n",
                     static_cast<unsigned>(kStopTimeoutMs));
    }
    std::lock_guard<std::mutex> guard(core_->referenceLock);
    // A worker that attached releases the reference itself, also when it
    // ends after this time-out.
    if ((ended || !core_->attached) && !core_->released) {
        ReleaseReference(core_->vm, core_->monitor);
        ReleaseReference(core_->vm, core_->contextLoader);
        core_->monitor = nullptr;
        core_->contextLoader = nullptr;
        core_->released = true;
    }
}

void JPIAsyncUpdateBridge::BeginStop()
{
    {
        std::lock_guard<std::mutex> guard(core_->deliveryLock);
        core_->stopping = true;
    }
    core_->deliveryEnded.notify_all();  // AwaitHandlers waits for the stop too
    core_->roomMade.notify_all();
}

void JPIAsyncUpdateBridge::SetBacklog(Backlog backlog)
{
    {
        std::lock_guard<std::mutex> guard(core_->deliveryLock);
        core_->bounded = backlog == Backlog::InPackets;
    }
    core_->roomMade.notify_all();
}

void JPIAsyncUpdateBridge::HandleAsyncData(const CVAsyncData* data)
{
    if (data == nullptr || core_->stopping) return;
    core_->queue.PushCopy(*data);
    try {
        core_->wakeUp.signal();
    } catch (...) {
        // Nothing reaches the library's delivering thread.
    }
    // Behind a slow handler the updates wait in the translator, as packets.
    // A bridge thread never waits here: it may be the one to make room.
    if (OnBridgeThread()) return;
    Core& core = *core_;
    try {
        std::unique_lock<std::mutex> lock(core.deliveryLock);
        core.roomMade.wait(lock, [&core] {
            return core.stopping || !core.bounded || core.workerDone || core.queue.Size() < kHandful;
        });
    } catch (...) {
        // A lock that fails only costs the bound: the record is queued.
    }
}

bool JPIAsyncUpdateBridge::IsOwnWorker() const { return tServing == core_.get(); }

bool JPIAsyncUpdateBridge::OnBridgeThread() { return tServing != nullptr; }

std::shared_ptr<JPIAsyncUpdateBridge::Core> JPIAsyncUpdateBridge::Shared() const { return core_; }

void JPIAsyncUpdateBridge::AwaitHandlers(Core& core)
{
    std::unique_lock<std::mutex> lock(core.deliveryLock);
    core.deliveryEnded.wait(lock, [&core] { return core.stopping && !core.delivering; });
}

bool JPIAsyncUpdateBridge::HandlersOver(Core& core)
{
    std::lock_guard<std::mutex> guard(core.deliveryLock);
    return core.stopping && !core.delivering;
}
