#include "stack/core/KynetAnswerDebts.h"

#include <atomic>

namespace ky {

namespace {
std::atomic<KynetAnswerDebts::LapseReport> lapseReport{nullptr};
}

void KynetAnswerDebts::SetLapseReport(LapseReport report)
{
    lapseReport.store(report);
}

KynetAnswerDebts::KynetAnswerDebts(uint32_t peerAddress, Clock::duration bound)
    : peerAddress_(peerAddress), bound_(bound)
{
}

void KynetAnswerDebts::Open(uint32_t localAddress)
{
    since_[localAddress] = Clock::now();
}

void KynetAnswerDebts::End(uint32_t localAddress)
{
    since_.erase(localAddress);
}

bool KynetAnswerDebts::Lapsed(std::map<uint32_t, Clock::time_point>::iterator debt, Clock::time_point now)
{
    const auto stood = now - debt->second;
    if (stood < bound_)
        return false;
    const uint32_t localAddress = debt->first;
    since_.erase(debt);
    if (LapseReport report = lapseReport.load())
        report(peerAddress_, localAddress,
               static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(stood).count()));
    return true;
}

bool KynetAnswerDebts::Owes(uint32_t localAddress)
{
    auto debt = since_.find(localAddress);
    return debt != since_.end() && !Lapsed(debt, Clock::now());
}

size_t KynetAnswerDebts::Count()
{
    const auto now = Clock::now();
    for (auto debt = since_.begin(); debt != since_.end();) {
        auto next = std::next(debt);
        Lapsed(debt, now);
        debt = next;
    }
    return since_.size();
}

} // namespace ky
