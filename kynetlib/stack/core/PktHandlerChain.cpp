/*
 * Carries a packet through one layer of the stack and on to the next. Receive and Transmit mirror
 * each other: interceptors before, the layer's own OnReceive or OnTransmit, interceptors after,
 * then the upper or lower neighbour. The interceptor list and the two links have a lock each, held
 * during the calls made through them, so removing an interceptor or a link from another thread
 * waits until such a call is over.
 */
#include "stack/core/PktHandlerChain.h"

#include "stack/core/IPktInterceptorHandler.h"

#include <algorithm>
#include <mutex>

namespace ky {

PktHandlerChain::~PktHandlerChain()
{
    std::lock_guard<CriticalSection> guard(interceptorLock_);
    interceptors_.clear();
}

uint32_t PktHandlerChain::RunInterceptors(uint32_t point, PktBuffer* packet)
{
    const uint32_t pass = (point == PktInterceptor::RxBefore || point == PktInterceptor::RxAfter) ? pkt::RxPass
                                                                                                  : pkt::TxPass;
    std::lock_guard<CriticalSection> guard(interceptorLock_);
    // Interceptors run in the order they were added. The first result other than pass ends the
    // run, and the later ones do not see the packet.
    for (PktInterceptor* interceptor : interceptors_) {
        if ((interceptor->points & point) == 0 || interceptor->handler == nullptr)
            continue;
        const uint32_t result = interceptor->handler->Intercept(point, packet);
        if (result != pass)
            return result;
    }
    return pass;
}

uint32_t PktHandlerChain::Receive(PktBuffer** packet)
{
    uint32_t result = RunInterceptors(PktInterceptor::RxBefore, *packet);
    if (result == pkt::RxPass)
        result = OnReceive(packet);
    // Anything but pass or taken ends the packet's way here, without the after interceptors.
    if (result != pkt::RxPass && result != pkt::RxTaken)
        return result;
    // A taken packet is still shown to these interceptors, but their result counts only for one
    // that was passed.
    const uint32_t after = RunInterceptors(PktInterceptor::RxAfter, *packet);
    if (result != pkt::RxTaken)
        result = after;
    if (result == pkt::RxPass) {
        std::lock_guard<CriticalSection> guard(upperLock_);
        result = upper_ == nullptr ? pkt::RxTop : upper_->Receive(packet);
    }
    // Taken matters only inside the layer: it stops the climb, and the caller sees an ordinary
    // pass. KynetSocket's OnReceive ends this way.
    return result == pkt::RxTaken ? pkt::RxPass : result;
}

// Same steps as Receive, downwards. The link's lock is held for the whole send below, so sends
// from several threads leave this layer one at a time.
uint32_t PktHandlerChain::Transmit(PktBuffer** packet)
{
    uint32_t result = RunInterceptors(PktInterceptor::TxBefore, *packet);
    if (result == pkt::TxPass)
        result = OnTransmit(packet);
    if (result != pkt::TxPass && result != pkt::TxTaken)
        return result;
    const uint32_t after = RunInterceptors(PktInterceptor::TxAfter, *packet);
    if (result != pkt::TxTaken)
        result = after;
    if (result == pkt::TxPass) {
        std::lock_guard<CriticalSection> guard(lowerLock_);
        result = lower_ == nullptr ? pkt::TxBottom : lower_->Transmit(packet);
    }
    return result == pkt::TxTaken ? pkt::TxPass : result;
}

uint32_t PktHandlerChain::SetLower(IPktHandler* link)
{
    std::lock_guard<CriticalSection> guard(lowerLock_);
    lower_ = link;
    return 0;
}

uint32_t PktHandlerChain::SetUpper(IPktHandler* link)
{
    std::lock_guard<CriticalSection> guard(upperLock_);
    upper_ = link;
    return 0;
}

// Hands back the old link; once this returns, Transmit ends with TxBottom until a new one is set.
IPktHandler* PktHandlerChain::ClearLower()
{
    std::lock_guard<CriticalSection> guard(lowerLock_);
    IPktHandler* previous = lower_;
    lower_ = nullptr;
    return previous;
}

IPktHandler* PktHandlerChain::ClearUpper()
{
    std::lock_guard<CriticalSection> guard(upperLock_);
    IPktHandler* previous = upper_;
    upper_ = nullptr;
    return previous;
}

IPktHandler* PktHandlerChain::GetLower()
{
    std::lock_guard<CriticalSection> guard(lowerLock_);
    return lower_;
}

IPktHandler* PktHandlerChain::GetUpper()
{
    std::lock_guard<CriticalSection> guard(upperLock_);
    return upper_;
}

void PktHandlerChain::AddInterceptor(PktInterceptor* interceptor)
{
    if (interceptor == nullptr)
        return;
    std::lock_guard<CriticalSection> guard(interceptorLock_);
    // The list keeps the pointer only, so the interceptor must outlive its stay here. One added
    // twice runs twice, and a single removal takes out both entries.
    interceptors_.push_back(interceptor);
}

void PktHandlerChain::RemoveInterceptor(PktInterceptor* interceptor)
{
    std::lock_guard<CriticalSection> guard(interceptorLock_);
    interceptors_.erase(std::remove(interceptors_.begin(), interceptors_.end(), interceptor), interceptors_.end());
}

size_t PktHandlerChain::InterceptorCount()
{
    std::lock_guard<CriticalSection> guard(interceptorLock_);
    return interceptors_.size();
}

// The default steps let everything through, so a layer overrides only the direction it handles
// itself.
uint32_t PktHandlerChain::OnTransmit(PktBuffer**)
{
    return pkt::TxPass;
}

uint32_t PktHandlerChain::OnReceive(PktBuffer**)
{
    return pkt::RxPass;
}

} // namespace ky
