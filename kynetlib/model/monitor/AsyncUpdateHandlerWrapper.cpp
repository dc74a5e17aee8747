/*
 * Forwards a record to the one target its constructor stored, a status callback, a data callback
 * or a handler, and keeps exceptions away from the delivering thread. A callback that returns
 * false or throws sets the disabled flag, which is tested before each delivery.
 */
#include "model/monitor/AsyncUpdateHandlerWrapper.h"

namespace ky {

AsyncUpdateHandlerWrapper::AsyncUpdateHandlerWrapper(CVStatusCallback statusCallback)
    : statusCallback_(statusCallback)
{
}

AsyncUpdateHandlerWrapper::AsyncUpdateHandlerWrapper(CVDataCallback dataCallback) : dataCallback_(dataCallback) {}

AsyncUpdateHandlerWrapper::AsyncUpdateHandlerWrapper(IAsyncUpdateHandler* handler) : handler_(handler) {}

// An atomic has no copy constructor, so the flag is loaded by hand. Afterwards the two flags are
// independent: disabling one wrapper does not affect the other.
AsyncUpdateHandlerWrapper::AsyncUpdateHandlerWrapper(const AsyncUpdateHandlerWrapper& other)
    : IAsyncUpdateHandler(),
      statusCallback_(other.statusCallback_),
      dataCallback_(other.dataCallback_),
      handler_(other.handler_),
      disabled_(other.disabled_.load(std::memory_order_acquire))
{
}

void AsyncUpdateHandlerWrapper::HandleAsyncData(const CVAsyncData* data)
{
    if (!data || IsDisabled()) return;
    if (dataCallback_ && !statusCallback_) {
        bool keep = false;
        try {
            keep = dataCallback_(data);
        } catch (...) {
            // A throw counts as a false return, so the callback is disabled below.
            keep = false;
        }
        if (!keep) disabled_.store(1, std::memory_order_release);
    } else if (statusCallback_ && !dataCallback_) {
        // Error records are not for status callbacks.
        if (data->dataType != 0 || !data->data) return;
        bool keep = false;
        try {
            keep = statusCallback_(static_cast<const CVAsyncUpdate*>(data->data));
        } catch (...) {
            keep = false;
        }
        if (!keep) disabled_.store(1, std::memory_order_release);
    } else if (handler_ && !statusCallback_) {
        try {
            handler_->HandleAsyncData(data);
        } catch (...) {
            // A handler looks after its own failures; it stays registered.
        }
    }
}

} // namespace ky
