#include "ACPLogger.h"

#include "stack/core/CriticalSection.h"
#include "stack/core/KySemaphore.h"
#include "stack/core/KySystemError.h"
#include "stack/core/KynetPacket.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/WorkerThread.h"
#include "CaptureFile.h"
#include "CaptureFormat.h"

#include "paths/DrivePath.h"
#include "stack/diag/DiagnosticLogs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace ky {
namespace {
// How long Close waits for the writer's result after the 1000 ms the writer
// is given to stop: only a disk that hangs takes longer.
constexpr auto kResultWait = std::chrono::seconds(30);

// One queued packet copy, with the packets lost (not queued) between the one
// before and this one. Made with a plain allocation that fails without
// throwing, so that a full memory costs the link thread no exception.
struct Copy {
    Copy* next = nullptr;
    uint64_t lostBefore = 0;
    uint32_t size = 0;
    uint8_t bytes[ACPLogger::kMaxPacketCopy];
};

constexpr const char* kLostText = " packets lost: no memory to queue them";

// The capture's own notice of lost packets, as a packet analyser reads it: a
// core warning report (class 0, reply service 0x41, severity 1, code 1: the
// core protocol's buffer overflow) from address 0 to address 0 whose text is
// "<count> packets lost: no memory to queue them" with its zero byte.
// Returns the packet's length.
uint32_t LostNotice(uint8_t (&out)[KynetPacket::kMaxSize], uint64_t count) {
    constexpr uint8_t kCoreClass = 0, kCoreReplyService = 0x41, kWarning = 1;
    constexpr uint16_t kBufferOverflow = 1;
    std::memset(out, 0, sizeof out);
    KynetPacket::WriteHeader(out, 0, 0, kCoreClass, kCoreReplyService, KynetPacket::Reply, 0);
    char* text = reinterpret_cast<char*>(out + KynetPacket::kStatusHeaderSize);
    const size_t room = sizeof out - KynetPacket::kStatusHeaderSize;
    const int n = std::snprintf(text, room, "%" PRIu64 "%s", count, kLostText);
    const size_t length = std::min<size_t>(n > 0 ? size_t(n) + 1 : 0, room);
    out[KynetPacket::kHeaderSize] = kWarning;
    KynetPacket::WriteU16(out + KynetPacket::kHeaderSize + 1, kBufferOverflow);
    out[KynetPacket::kHeaderSize + 3] = static_cast<uint8_t>(length);
    return static_cast<uint32_t>(KynetPacket::kStatusHeaderSize + length);
}
}  // namespace

struct ACPLogger::State {
    explicit State(const std::filesystem::path& path) : file(path) {}

    ~State() {
        while (Copy* copy = head) {
            head = copy->next;
            delete copy;
        }
    }

    CaptureFile file;
    CriticalSection recordLock;  // the writing of one record
    // The queue (first in, first out) and the packets lost after its last
    // copy, under queueLock.
    CriticalSection queueLock;
    Copy* head = nullptr;
    Copy* tail = nullptr;
    uint64_t lostAfterTail = 0;
    KySemaphore wake;
    std::atomic<bool> synthesizeLinkHeader{true};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};  // a write failed: nothing more is queued
    std::atomic<uint64_t> written{0};
    // Set by the writer once it has closed the file.
    std::mutex resultLock;
    std::condition_variable resultReady;
    bool finished = false;
    bool closedWell = false;
    std::string error;

    // Link thread: queues the copy, or counts the packet lost when there was
    // no memory for it (copy null). Allocates nothing.
    void Queue(Copy* copy) {
        std::lock_guard<CriticalSection> guard(queueLock);
        if (copy == nullptr) {
            ++lostAfterTail;
            return;
        }
        copy->lostBefore = std::exchange(lostAfterTail, 0);
        (tail != nullptr ? tail->next : head) = copy;
        tail = copy;
    }

    // Writer: the next copy (owned by the caller), or null with the packets
    // lost since the last copy in `lostAfter`.
    Copy* Take(uint64_t& lostAfter) {
        std::lock_guard<CriticalSection> guard(queueLock);
        Copy* copy = head;
        lostAfter = 0;
        if (copy == nullptr) {
            lostAfter = std::exchange(lostAfterTail, 0);
            return nullptr;
        }
        head = copy->next;
        if (head == nullptr) tail = nullptr;
        return copy;
    }

    // One record as one write, so that it reaches the file whole or, when
    // the disk fails half-way, as the one incomplete last record. Allocates
    // nothing: it also runs while memory is short.
    void WriteRecord(const uint8_t* packet, uint32_t size) {
        std::lock_guard<CriticalSection> guard(recordLock);
        uint8_t record[CaptureFormat::kRecordHeaderSize + CaptureFormat::kLinkHeaderSize + kMaxPacketCopy];
        size = std::min(size, kMaxPacketCopy);
        const size_t n = CaptureFormat::RecordHeader(record, CaptureFormat::Now(), packet, size, synthesizeLinkHeader);
        std::memcpy(record + n, packet, size);
        if (file.Write(record, n + size)) ++written;
        else failed = true;
    }

    // Tells where they are missing how many packets were lost: a notice in
    // the capture and in the debug trace (whatever its level).
    void WriteLost(uint64_t count) {
        uint8_t notice[KynetPacket::kMaxSize];
        const uint32_t size = LostNotice(notice, count);
        if (!failed) WriteRecord(notice, size);
        char line[128];
        std::snprintf(line, sizeof line, "ACPLogger: %" PRIu64 " packets lost (no memory to queue them)", count);
        DiagnosticLogs::WriteDebugNotice(line);
    }

    // Writes everything queued; returns after the queue was seen empty. After
    // a failed write the rest is dropped: the log ends at the failure.
    void Drain() {
        for (;;) {
            uint64_t lostAfter = 0;
            Copy* copy = Take(lostAfter);
            if (copy == nullptr) {
                if (lostAfter > 0) WriteLost(lostAfter);
                return;
            }
            if (!failed && copy->lostBefore > 0) WriteLost(copy->lostBefore);
            if (!failed) WriteRecord(copy->bytes, copy->size);
            delete copy;
        }
    }

    uint32_t Run() {
        try {
            // The semaphore is two-state: one wake may stand for many packets,
            // so every wake drains the whole queue.
            while (!stop) {
                wake.wait();
                Drain();
            }
            Drain();  // what was queued before the stop
        } catch (...) {
        }
        const bool ok = file.Close();
        std::string reason = file.Error();
        if (!ok && reason.empty()) reason = "Unable to write the capture log " + file.Path().string();
        if (!ok) Ky_Debug(1, "ACPLogger: %s\n", reason.c_str());
        {
            std::lock_guard<std::mutex> guard(resultLock);
            finished = true;
            closedWell = ok;
            error = std::move(reason);
        }
        resultReady.notify_all();
        return 0;
    }
};

ACPLogger::ACPLogger(const char* path) {
    const std::string text = path != nullptr ? path : kDefaultPath;
    std::filesystem::path mapped;
    try {
        mapped = plat::DrivePath::Map(text);
    } catch (...) {
        throw KySystemError("Unable to open log file in the specified directory. ", ENOENT);
    }
    state_ = std::make_shared<State>(mapped);
    // The header goes in at once: from the start the path holds a capture
    // that packet analysers read.
    uint8_t global[CaptureFormat::kGlobalHeaderSize];
    CaptureFormat::GlobalHeader(global);
    if (!state_->file.Write(global, sizeof global)) {
        const int error = state_->file.ErrorNumber();
        state_->file.Close();
        if (state_->file.Created()) {
            std::error_code ignored;
            std::filesystem::remove(mapped, ignored);
        }
        throw KySystemError("Unable to open log file in the specified directory. ", error);
    }
    std::shared_ptr<State> state = state_;
    thread_ = WorkerThread::Instance().Start([state]() { return state->Run(); }, 0, "ACPLogger");
    if (thread_ == nullptr) {
        state_->file.Close();
        throw KySystemError("Unable to start the capture log writer.");
    }
}

ACPLogger::~ACPLogger() {
    Close();
}

bool ACPLogger::Close() {
    if (!closed_) {
        closed_ = true;
        state_->stop = true;
        try {
            state_->wake.signal();
        } catch (...) {
        }
        if (!WorkerThread::Instance().Stop(thread_, 1000))
            Ky_Debug(1, "ACPLogger: its writer did not end within 1000 ms; left to finish by itself\n");
    }
    std::unique_lock<std::mutex> guard(state_->resultLock);
    state_->resultReady.wait_for(guard, kResultWait, [this] { return state_->finished; });
    return state_->finished && state_->closedWell;
}

std::string ACPLogger::Error() const {
    std::lock_guard<std::mutex> guard(state_->resultLock);
    if (!state_->finished) return "the capture log is still being written";
    return state_->error;
}

uint32_t ACPLogger::Intercept(uint32_t point, PktBuffer* packet) {
    const uint32_t pass = (point == 1 || point == 2) ? 3u : 8u;
    if (packet == nullptr || state_->stop || state_->failed) return pass;
    Copy* copy = new (std::nothrow) Copy;
    if (copy != nullptr) copy->size = static_cast<uint32_t>(packet->CopyOut(copy->bytes, sizeof copy->bytes));
    state_->Queue(copy);
    try {
        state_->wake.signal();
    } catch (...) {
        // The writer drains at its next wake or at the stop.
    }
    return pass;
}

void ACPLogger::SetLinkIsEthernet(bool isEthernet) { state_->synthesizeLinkHeader = !isEthernet; }

uint64_t ACPLogger::RecordsWritten() const { return state_->written; }

}  // namespace ky
