#pragma once
// Adapts a client's C callback (or another handler) to IAsyncUpdateHandler
// and shields the library from it: a callback that returns false or throws is
// disabled for good (until the same callback is registered again, which
// re-enables it); a wrapped handler that throws is simply skipped for that
// record.
//
// Threads: HandleAsyncData runs on the delivering thread (a translator's
// TxWorker) and is the only writer of the disabled flag besides Enable(),
// which registrations call on client threads; the flag is atomic.
#include "model/monitor/AsyncCallbacks.h"
#include "model/monitor/IAsyncUpdateHandler.h"

#include <atomic>
#include <cstdint>

namespace ky {

class AsyncUpdateHandlerWrapper : public IAsyncUpdateHandler {
public:
    explicit AsyncUpdateHandlerWrapper(CVStatusCallback statusCallback);
    explicit AsyncUpdateHandlerWrapper(CVDataCallback dataCallback);
    explicit AsyncUpdateHandlerWrapper(IAsyncUpdateHandler* handler);
    // Copies the three pointers and the disabled flag.
    AsyncUpdateHandlerWrapper(const AsyncUpdateHandlerWrapper& other);
    AsyncUpdateHandlerWrapper& operator=(const AsyncUpdateHandlerWrapper&) = delete;
    // Releases nothing: callbacks and handler are not owned.
    ~AsyncUpdateHandlerWrapper() override = default;

    CVDataCallback GetDataCallback() const { return dataCallback_; }
    CVStatusCallback GetStatusCallback() const { return statusCallback_; }
    IAsyncUpdateHandler* GetHandler() const { return handler_; }

    bool IsDisabled() const { return disabled_.load(std::memory_order_acquire) != 0; }
    void Enable() { disabled_.store(0, std::memory_order_release); }

    // Never throws. A data callback sees every record; a status callback only
    // update records (data type 0), with their payload; a disabled wrapper
    // sees nothing.
    void HandleAsyncData(const CVAsyncData* data) override;

private:
    CVStatusCallback statusCallback_ = nullptr;
    CVDataCallback dataCallback_ = nullptr;
    IAsyncUpdateHandler* handler_ = nullptr;
    std::atomic<uint8_t> disabled_{0};
};

} // namespace ky
