/*
 * Moves one interceptor between three owning slots: the log runs while it sits in active_, and
 * Detach and Attach carry it to and from the paused or suspended slot. A slot changes hands only
 * after the socket manager call has returned, so a throw there leaves the log in its former state.
 */
#include "ZoneLog.h"

#include "stack/core/IPktInterceptorHandler.h"
#include "stack/diag/capture/ACPLogger.h"
#include "stack/core/KynetSocketManager.h"

namespace ky {
namespace {
constexpr uint32_t kLibraryAddress = 0x00FFDFFA;
KynetSocketManager& Manager() { return KynetSocketManager::Instance(kLibraryAddress); }
} // namespace

ZoneLog::ZoneLog(std::shared_ptr<ACPLogger> logger, uint32_t points)
    : logger_(std::move(logger)), points_(points)
{
}

ZoneLog::~ZoneLog() { Stop(); }

void ZoneLog::Start()
{
    // Also drops a paused or suspended interceptor, so a later Resume or Unsuspend cannot bring
    // back an old one.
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

bool ZoneLog::Close()
{
    Stop();
    return logger_->Close();
}

std::string ZoneLog::Error() const { return logger_->Error(); }

void ZoneLog::Pause() { Detach(paused_); }

void ZoneLog::Resume() { Attach(paused_); }

void ZoneLog::Suspend() { Detach(suspended_); }

void ZoneLog::Unsuspend() { Attach(suspended_); }

void ZoneLog::Detach(std::unique_ptr<PktInterceptor>& aside)
{
    if (!active_) return;
    try {
        Manager().RemoveInterceptor(active_.get());
        aside = std::move(active_);
    } catch (...) {
    }
}

void ZoneLog::Attach(std::unique_ptr<PktInterceptor>& aside)
{
    // An interceptor already running stays; the one in aside is not registered beside it.
    if (active_ || !aside) return;
    try {
        Manager().AddInterceptor(aside.get());
        active_ = std::move(aside);
    } catch (...) {
    }
}

void ZoneLog::Stop()
{
    try {
        if (active_) Manager().RemoveInterceptor(active_.get());
    } catch (...) {
    }
    // Emptied even when the removal above threw.
    active_.reset();
    paused_.reset();
    suspended_.reset();
}

} // namespace ky
