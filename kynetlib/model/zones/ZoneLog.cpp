#include "ZoneLog.h"

#include "stack/core/IPktInterceptorHandler.h"
#include "stack/core/KynetSocketManager.h"

namespace ky {
namespace {
constexpr uint32_t kLibraryAddress = 0x00FFDFFA;
KynetSocketManager& Manager() { return KynetSocketManager::Instance(kLibraryAddress); }
} // namespace

ZoneLog::ZoneLog(std::shared_ptr<IPktInterceptorHandler> logger, uint32_t points)
    : logger_(std::move(logger)), points_(points)
{
}

ZoneLog::~ZoneLog() { Stop(); }

void ZoneLog::Start()
{
    Stop();
    try {
        auto interceptor = std::make_unique<PktInterceptor>();
        interceptor->handler = logger_.get();
        interceptor->points = points_;
        Manager().AddInterceptor(interceptor.get());
        active_ = std::move(interceptor);
    } catch (...) {
    }
}

void ZoneLog::Pause()
{
    if (!active_) return;
    try {
        Manager().RemoveInterceptor(active_.get());
        paused_ = std::move(active_);
    } catch (...) {
    }
}

void ZoneLog::Resume()
{
    if (active_ || !paused_) return;
    try {
        Manager().AddInterceptor(paused_.get());
        active_ = std::move(paused_);
    } catch (...) {
    }
}

void ZoneLog::Suspend()
{
    if (!active_) return;
    try {
        Manager().RemoveInterceptor(active_.get());
        suspended_ = std::move(active_);
    } catch (...) {
    }
}

void ZoneLog::Unsuspend()
{
    if (active_ || !suspended_) return;
    try {
        Manager().AddInterceptor(suspended_.get());
        active_ = std::move(suspended_);
    } catch (...) {
    }
}

void ZoneLog::Stop()
{
    try {
        if (active_) Manager().RemoveInterceptor(active_.get());
    } catch (...) {
    }
    active_.reset();
    paused_.reset();
    suspended_.reset();
}

} // namespace ky
