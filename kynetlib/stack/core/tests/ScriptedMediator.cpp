/*
 * Models a stack that is wired once and then wanted or not: built_ says the chain is connected,
 * keepOpen_ says it should stay so. Dropping the wish leaves the wiring for ReleaseNow to remove,
 * while Close removes it at once. The counters let tests tell these steps apart.
 */
#include "stack/core/tests/ScriptedMediator.h"

#include "stack/core/PktHandlerChain.h"

#include <mutex>

namespace ky::test {

bool ScriptedMediator::IsOpen()
{
    std::lock_guard<CriticalSection> guard(lock_);
    // A released stack reads as not open although it is still wired.
    return built_ && keepOpen_;
}

bool ScriptedMediator::Open(PktHandlerChain* upper, bool keepOpen)
{
    std::lock_guard<CriticalSection> guard(lock_);
    keepOpen_ = keepOpen;
    if (!keepOpen) {
        ++releaseCalls;
        return built_;
    }
    ++keepOpenCalls;
    // On a stack that is still built, the call just renews the wish; the wiring and the build
    // count stay as they were.
    if (!built_) {
        upper_ = upper;
        if (link_ != nullptr) {
            upper_->SetLower(link_);
            link_->SetUpper(upper_);
        }
        built_ = true;
        ++builds;
    }
    return true;
}

bool ScriptedMediator::Close()
{
    std::lock_guard<CriticalSection> guard(lock_);
    ++closes;
    TearDown();
    return true;
}

bool ScriptedMediator::ReleaseNow()
{
    std::lock_guard<CriticalSection> guard(lock_);
    if (!built_ || keepOpen_)
        return false;
    TearDown();
    return true;
}

bool ScriptedMediator::IsBuilt()
{
    std::lock_guard<CriticalSection> guard(lock_);
    return built_;
}

// Expects the caller to hold lock_. When nothing is built it only resets the fields.
void ScriptedMediator::TearDown()
{
    if (built_) {
        if (upper_ != nullptr)
            upper_->ClearLower();
        if (link_ != nullptr)
            link_->ClearUpper();
    }
    upper_ = nullptr;
    built_ = false;
    keepOpen_ = false;
}

} // namespace ky::test
