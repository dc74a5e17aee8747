#include "ProcessCaptureLog.h"

#include "stack/core/KynetSocketManager.h"
#include "stack/core/PktInterceptor.h"
#include "stack/diag/capture/ACPLogger.h"

namespace ky {
namespace {
constexpr uint32_t kPoints = PktInterceptor::RxBefore | PktInterceptor::TxBefore;
KynetSocketManager& Manager() { return KynetSocketManager::Instance(KynetSocketManager::kDefaultLibraryAddress); }
} // namespace

ProcessCaptureLog& ProcessCaptureLog::Instance()
{
    static ProcessCaptureLog log;
    return log;
}

ProcessCaptureLog::~ProcessCaptureLog()
{
    try {
        if (interceptor_) Manager().RemoveInterceptor(interceptor_.get());
    } catch (...) {
    }
}

bool ProcessCaptureLog::Close()
{
    if (!logger_) return false;
    if (interceptor_) Manager().RemoveInterceptor(interceptor_.get());
    interceptor_.reset();
    const bool saved = logger_->Close();
    logger_.reset();
    return saved;
}

void ProcessCaptureLog::Replace(const std::string& path)
{
    auto logger = std::make_unique<ACPLogger>(path.c_str());
    auto interceptor = std::make_unique<PktInterceptor>();
    interceptor->handler = logger.get();
    interceptor->points = kPoints;
    if (interceptor_) Manager().RemoveInterceptor(interceptor_.get());
    interceptor_.reset();
    logger_ = std::move(logger);
    interceptor_ = std::move(interceptor);
    Manager().AddInterceptor(interceptor_.get());
}

} // namespace ky
