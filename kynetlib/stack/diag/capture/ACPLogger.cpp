#include "ACPLogger.h"

#include "stack/core/CriticalSection.h"
#include "stack/core/KySemaphore.h"
#include "stack/core/KySystemError.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/WorkerThread.h"
#include "CaptureFormat.h"

#include "file/AtomicFile.h"
#include "paths/DrivePath.h"
#include "stack/diag/DiagnosticLogs.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace ky {

struct ACPLogger::State {
    explicit State(std::filesystem::path target) : file(std::move(target)) {}

    plat::AtomicFile file;  // the log beside its path until it is put in place
    CriticalSection recordLock;  // the writing of one record
    CriticalSection queueLock;
    std::deque<std::vector<uint8_t>> queue;
    KySemaphore wake;
    std::atomic<bool> synthesizeLinkHeader{true};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> written{0};
    // Set by the writer once it has finished.
    std::mutex resultLock;
    bool finished = false;
    bool saved = false;
    std::string error;

    // Appends one record to `out`.
    void AddRecord(const std::vector<uint8_t>& packet, std::vector<uint8_t>& out) {
        uint8_t header[CaptureFormat::kRecordHeaderSize + CaptureFormat::kLinkHeaderSize];
        const bool link = synthesizeLinkHeader;
        const size_t n = CaptureFormat::RecordHeader(header, CaptureFormat::Now(), packet.data(),
                                                     static_cast<uint32_t>(packet.size()), link);
        out.insert(out.end(), header, header + n);
        out.insert(out.end(), packet.begin(), packet.end());
    }

    // Writes everything queued, one write per batch; returns after the queue
    // was seen empty.
    void Drain() {
        std::vector<uint8_t> records;
        for (;;) {
            std::deque<std::vector<uint8_t>> batch;
            {
                std::lock_guard<CriticalSection> guard(queueLock);
                batch.swap(queue);
            }
            if (batch.empty()) break;
            std::lock_guard<CriticalSection> guard(recordLock);
            records.clear();
            for (const auto& packet : batch) AddRecord(packet, records);
            // After a failed write the log is lost (it is never put in
            // place), so the records behind it are not counted.
            if (file.Write(records.data(), records.size())) written += batch.size();
        }
    }

    uint32_t Run() {
        try {
            uint8_t global[CaptureFormat::kGlobalHeaderSize];
            CaptureFormat::GlobalHeader(global);
            file.Write(global, sizeof global);
            // The semaphore is two-state: one wake may stand for many packets,
            // so every wake drains the whole queue.
            while (!stop) {
                wake.wait();
                Drain();
            }
            Drain();  // what was queued before the stop
        } catch (...) {
            file.Discard();
        }
        const bool ok = file.Commit();
        std::string reason = ok ? std::string() : file.Error();
        if (!ok && reason.empty()) reason = "Unable to save " + file.Target().string();
        if (!ok) Ky_Debug(1, "ACPLogger: %s\n", reason.c_str());
        std::lock_guard<std::mutex> guard(resultLock);
        finished = true;
        saved = ok;
        error = std::move(reason);
        return 0;
    }
};

ACPLogger::ACPLogger(const char* path) {
    const std::string text = path != nullptr ? path : kDefaultPath;
    std::filesystem::path mapped;
    try {
        mapped = plat::DrivePath::Map(text);
    } catch (...) {
        throw KySystemError("Unable to open log file in the specified directory.", ENOENT);
    }
    state_ = std::make_shared<State>(mapped);
    if (!state_->file.Open()) throw KySystemError("Unable to open log file in the specified directory.");
    std::shared_ptr<State> state = state_;
    thread_ = WorkerThread::Instance().Start([state]() { return state->Run(); }, 0, "ACPLogger");
    if (thread_ == nullptr) {
        state_->file.Discard();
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
    std::lock_guard<std::mutex> guard(state_->resultLock);
    return state_->finished && state_->saved;
}

std::string ACPLogger::SaveError() const {
    std::lock_guard<std::mutex> guard(state_->resultLock);
    if (!state_->finished) return "the capture log is still being written";
    return state_->error;
}

uint32_t ACPLogger::Intercept(uint32_t point, PktBuffer* packet) {
    const uint32_t pass = (point == 1 || point == 2) ? 3u : 8u;
    try {
        if (packet == nullptr || state_->stop) return pass;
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
