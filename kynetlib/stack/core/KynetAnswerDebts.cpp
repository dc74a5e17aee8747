/*
 * Keeps at most one open debt for each local address in a map. Nothing runs on a timer: a debt
 * whose time has passed is removed and reported when Owes or Count next looks at it.
 */
#include "stack/core/KynetAnswerDebts.h"

#include <algorithm>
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
    // Assignment replaces any debt already on this address and restarts its time.
    debts_[localAddress] = Debt {Clock::now(), bound_, false};
}

void KynetAnswerDebts::OpenForNextAnswer(uint32_t localAddress, Clock::duration atMost)
{
    // The shorter time wins: with atMost 7000 ms and a bound of 70000 ms, the debt stands for 7000
    // ms.
    debts_[localAddress] = Debt {Clock::now(), std::min(atMost, bound_), true};
}

void KynetAnswerDebts::Delivered(uint32_t localAddress)
{
    debts_.erase(localAddress);
    std::erase_if(debts_, [](const auto& debt) { return debt.second.untilNextAnswer; });
}

void KynetAnswerDebts::End(uint32_t localAddress)
{
    debts_.erase(localAddress);
}

bool KynetAnswerDebts::Lapsed(std::map<uint32_t, Debt>::iterator debt, Clock::time_point now)
{
    const auto stood = now - debt->second.since;
    if (stood < debt->second.standsFor)
        return false;
    // Copied out first, because erasing the entry invalidates the iterator it is read from.
    const uint32_t localAddress = debt->first;
    debts_.erase(debt);
    if (LapseReport report = lapseReport.load())
        report(peerAddress_, localAddress,
               static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(stood).count()));
    return true;
}

bool KynetAnswerDebts::Owes(uint32_t localAddress)
{
    auto debt = debts_.find(localAddress);
    return debt != debts_.end() && !Lapsed(debt, Clock::now());
}

size_t KynetAnswerDebts::Count()
{
    const auto now = Clock::now();
    for (auto debt = debts_.begin(); debt != debts_.end();) {
        // Lapsed may erase the current entry, so the next position is taken before the call.
        auto next = std::next(debt);
        Lapsed(debt, now);
        debt = next;
    }
    return debts_.size();
}

} // namespace ky
