#pragma once
// Ownership of a notification record built on the heap: the payload (by its
// data type), then the header, then the envelope.
#include "CVAsyncData.h"

#include <memory>

namespace ky {

struct AsyncRecordDeleter {
    void operator()(CVAsyncData* record) const;
};

using AsyncRecordPtr = std::unique_ptr<CVAsyncData, AsyncRecordDeleter>;

// A new record of the given data type (0 update, 1 error) with a default
// payload and the header of the packet (to, from, class, service). An update
// payload gets the same four header fields. Throws std::bad_alloc.
AsyncRecordPtr NewAsyncRecord(uint32_t dataType, uint32_t to, uint32_t from, uint8_t msgClass, uint8_t version);

} // namespace ky
