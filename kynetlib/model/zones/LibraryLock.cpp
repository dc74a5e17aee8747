#include "LibraryLock.h"

#include "model/monitor/DeliveryList.h"

namespace ky {

void LibraryLock::lock()
{
    mutex_.lock();
    DeliveryList::DeferredWaits::Open();
}

bool LibraryLock::try_lock()
{
    if (!mutex_.try_lock()) return false;
    DeliveryList::DeferredWaits::Open();
    return true;
}

void LibraryLock::unlock()
{
    mutex_.unlock();
    // After the release: the outermost release runs the waits put off.
    DeliveryList::DeferredWaits::Close();
}

} // namespace ky
