/*
 * Holds the process-wide mediator in an atomic pointer, so installing and reading it take no lock.
 */
#include "stack/core/ICommMediator.h"

#include <atomic>

namespace ky {

namespace {
std::atomic<ICommMediator*> platformMediator{nullptr};
}

void ICommMediator::SetPlatform(ICommMediator* mediator)
{
    platformMediator.store(mediator);
}

ICommMediator* ICommMediator::Platform()
{
    return platformMediator.load();
}

} // namespace ky
