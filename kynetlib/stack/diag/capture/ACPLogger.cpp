#include "ACPLogger.h"

#include "stack/core/CriticalSection.h"
#include "stack/core/KySemaphore.h"
#include "stack/core/KySystemError.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/WorkerThread.h"
#include "CaptureFormat.h"

#include "paths/DrivePath.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace ky {

struct ACPLogger::State {
    std::FILE* file = nullptr;
    CriticalSection recordLock;  // the writing of one record
    CriticalSection queueLock;
    std::deque<std::vector<uint8_t>> queue;
    KySemaphore wake;
    std::atomic<bool> synthesizeLinkHeader{true};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> written{0};

    ~State() {
        if (file != nullptr) std::fclose(file);
    }

    void WriteRecord(const std::vector<uint8_t>& packet) {
        std::lock_guard<CriticalSection> guard(recordLock);
        uint8_t header[CaptureFormat::kRecordHeaderSize + CaptureFormat::kLinkHeaderSize];
        const bool link = synthesizeLinkHeader;
        const size_t n = CaptureFormat::RecordHeader(header, CaptureFormat::Now(), packet.data(),
                                                     static_cast<uint32_t>(packet.size()), link);
        if (std::fwrite(header, 1, n, file) != n) return;
        if (!packet.empty() && std::fwrite(packet.data(), 1, packet.size(), file) != packet.size()) return;
        ++written;
    }

    // Writes everything queued; returns after the queue was seen empty.
    void Drain() {
        for (;;) {
            std::deque<std::vector<uint8_t>> batch;
            {
                std::lock_guard<CriticalSection> guard(queueLock);
                batch.swap(queue);
            }
            if (batch.empty()) break;
            for (const auto& packet : batch) WriteRecord(packet);
            std::fflush(file);
        }
    }

    uint32_t Run() {
        try {
            uint8_t global[CaptureFormat::kGlobalHeaderSize];
            CaptureFormat::GlobalHeader(global);
            std::fwrite(global, 1, sizeof global, file);
            std::fflush(file);
            // The semaphore is two-state: one wake may stand for many packets,
            // so every wake drains the whole queue.
            while (!stop) {
                wake.wait();
                Drain();
            }
            Drain();  // what was queued before the stop
        } catch (...) {
        }
        std::fclose(file);
        file = nullptr;
        return 0;
    }
};

ACPLogger::ACPLogger(const char* path) : state_(std::make_shared<State>()) {
    const std::string text = path != nullptr ? path : kDefaultPath;
    std::string mapped;
    try {
        mapped = plat::DrivePath::Map(text).string();
    } catch (...) {
        throw KySystemError("Unable to open log file in the specified directory.", ENOENT);
    }
    state_->file = std::fopen(mapped.c_str(), "wb");
    if (state_->file == nullptr) throw KySystemError("Unable to open log file in the specified directory.");
    std::shared_ptr<State> state = state_;
    thread_ = WorkerThread::Instance().Start([state]() { return state->Run(); }, 0, "ACPLogger");
    if (thread_ == nullptr) {
        std::fclose(state_->file);
        state_->file = nullptr;
        throw KySystemError("Unable to start the capture log writer.");
    }
}

ACPLogger::~ACPLogger() {
    state_->stop = true;
    try {
        state_->wake.signal();
    } catch (...) {
    }
    WorkerThread::Instance().Stop(thread_, 1000);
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
