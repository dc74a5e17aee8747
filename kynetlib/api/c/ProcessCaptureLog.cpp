/*
 * Builds a file logger and an interceptor whose handler points at it, and swaps the pair in the
 * default socket manager under one lock. Replace finishes the new pair before it takes the old one
 * out; Close unregisters the current pair and reports how the file ended. Both take the
 * interceptor from the manager before freeing it, and free it before the logger, because the links
 * between the three are raw pointers.
 */
#include "ProcessCaptureLog.h"

#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktInterceptor.h"
#include "stack/diag/capture/ACPLogger.h"

#include <unistd.h>

namespace ky {
namespace {
constexpr uint32_t kPoints = PktInterceptor::RxBefore | PktInterceptor::TxBefore;
KynetSocketManager& Manager() { return KynetSocketManager::Instance(KynetSocketManager::kDefaultLibraryAddress); }
} // namespace

ProcessCaptureLog& ProcessCaptureLog::Instance()
{
    static ProcessCaptureLog* log = new ProcessCaptureLog;
    return *log;
}

bool ProcessCaptureLog::Close()
{
    // Looked at before the lock: in a forked child the lock may be a copy
    // of one that a thread of the parent held.
    if (owner_.load() != ::getpid()) return false;
    std::lock_guard guard(lock_);
    if (!logger_) return false;
    if (interceptor_) Manager().RemoveInterceptor(interceptor_.get());
    interceptor_.reset();
    const bool saved = logger_->Close();
    logger_.reset();
    // Makes a second Close return false at the owner check, without taking the lock.
    owner_ = 0;
    return saved;
}

void ProcessCaptureLog::Replace(const std::string& path)
{
    auto logger = std::make_unique<ACPLogger>(path.c_str());
    auto interceptor = std::make_unique<PktInterceptor>();
    interceptor->handler = logger.get();
    interceptor->points = kPoints;
    std::lock_guard guard(lock_);
    if (interceptor_) Manager().RemoveInterceptor(interceptor_.get());
    interceptor_.reset();
    logger_ = std::move(logger);
    interceptor_ = std::move(interceptor);
    Manager().AddInterceptor(interceptor_.get());
    owner_ = ::getpid();
}

} // namespace ky
