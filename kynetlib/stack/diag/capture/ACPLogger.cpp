#include "ACPLogger.h"

#include "stack/core/CriticalSection.h"
#include "stack/core/KySemaphore.h"
#include "stack/core/KySystemError.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/WorkerThread.h"
#include "CaptureFile.h"
#include "CaptureFormat.h"

#include "paths/DrivePath.h"
#include "stack/diag/DiagnosticLogs.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace ky {
namespace {
// How long Close waits for the writer's result after the 1000 ms the writer
// is given to stop: only a disk that hangs takes longer.
constexpr auto kResultWait = std::chrono::seconds(30);
}  // namespace

struct ACPLogger::State {
    explicit State(const std::filesystem::path& path) : file(path) {}

    CaptureFile file;
    CriticalSection recordLock;  // the writing of one record
    CriticalSection queueLock;
    std::deque<std::vector<uint8_t>> queue;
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

    // One record as one write, so that it reaches the file whole or, when
    // the disk fails half-way, as the one incomplete last record.
    void WriteRecord(const std::vector<uint8_t>& packet) {
        std::lock_guard<CriticalSection> guard(recordLock);
        uint8_t header[CaptureFormat::kRecordHeaderSize + CaptureFormat::kLinkHeaderSize];
        const size_t n = CaptureFormat::RecordHeader(header, CaptureFormat::Now(), packet.data(),
                                                     static_cast<uint32_t>(packet.size()), synthesizeLinkHeader);
        std::vector<uint8_t> record(header, header + n);
        record.insert(record.end(), packet.begin(), packet.end());
        if (file.Write(record.data(), record.size())) ++written;
        else failed = true;
    }

    // Writes everything queued; returns after the queue was seen empty.
    void Drain() {
        for (;;) {
            std::deque<std::vector<uint8_t>> batch;
            {
                std::lock_guard<CriticalSection> guard(queueLock);
                batch.swap(queue);
            }
            if (batch.empty()) return;
            for (const auto& packet : batch) {
                if (failed) return;  // the rest is dropped: the log ends at the failure
                WriteRecord(packet);
            }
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
        WorkerThread::Instance().Stop(thread_, 1000);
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
    try {
        if (packet == nullptr || state_->stop || state_->failed) return pass;
        uint8_t bytes[kMaxPacketCopy];
        const size_t n = packet->CopyOut(bytes, sizeof bytes);
        {
            std::lock_guard<CriticalSection> guard(state_->queueLock);
            state_->queue.emplace_back(bytes, bytes + n);
        }
        state_->wake.signal();
    } catch (...) {
    }
    return pass;
}

void ACPLogger::SetLinkIsEthernet(bool isEthernet) { state_->synthesizeLinkHeader = !isEthernet; }

uint64_t ACPLogger::RecordsWritten() const { return state_->written; }

}  // namespace ky
