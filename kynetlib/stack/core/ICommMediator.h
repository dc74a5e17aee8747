#pragma once
// What the packet router needs of the comm mediator that owns the bottom of
// the transport stack (frame and driver of the one open link). The link layer
// implements it (the platform mediator) and installs it with SetPlatform();
// tests plug in a scripted one.
//
// Lock rank: mediator (after the router's registration lock, before any
// chain-link lock; see CriticalSection.h). The router calls Open while holding
// its registration lock; the mediator may then wire chain links (SetLower /
// SetUpper) under its own lock, and must never call back into the router's
// registration (RegisterSocket, UnregisterSocket, Add/RemoveInterceptor) or
// the socket manager.
namespace ky {

class PktHandlerChain;

class ICommMediator {
public:
    virtual ~ICommMediator() = default;

    // True when a stack is built and kept open.
    virtual bool IsOpen() = 0;
    // keepOpen true: build the stack under `upper` (the router) when there is
    // none; false: nothing uses the stack any more, so it may be released
    // after the mediator's idle time. Returns whether a stack is built.
    virtual bool Open(PktHandlerChain* upper, bool keepOpen) = 0;
    // Tears the stack down at once; returns true.
    virtual bool Close() = 0;

    // The process-wide mediator used by routers built without one (null until
    // installed; then no link is ever opened). Safe from any thread.
    static void SetPlatform(ICommMediator* mediator);
    static ICommMediator* Platform();
};

} // namespace ky
