#pragma once
// Copy, comparison and cloning of the asynchronous records. List counts
// beyond a list's 128 entries (and message lengths beyond its 128 characters)
// are never followed past the array.
#include "AsyncExport.h"
#include "CVAsyncData.h"
#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"

namespace ky {
// Field-wise copy: the scalars and counts, then each list up to its count.
KY_ASYNC_EXPORT void Assign(CVAsyncUpdate& target, const CVAsyncUpdate& source);
// Type, codes and pduLength, then pduLength message characters, terminated
// when 0 < pduLength < 128.
KY_ASYNC_EXPORT void Assign(CVAsyncError& target, const CVAsyncError& source);
// A new header, a new payload and a new envelope, all owned by the caller;
// null for a data type other than 0 or 1 (or a missing header or payload).
KY_ASYNC_EXPORT CVAsyncData* CVAsyncDataClone(const CVAsyncData& data);
}  // namespace ky

KY_ASYNC_EXPORT bool operator==(const CVAsyncUpdate& a, const CVAsyncUpdate& b);
KY_ASYNC_EXPORT bool operator!=(const CVAsyncUpdate& a, const CVAsyncUpdate& b);
KY_ASYNC_EXPORT bool operator==(const CVAsyncError& a, const CVAsyncError& b);
KY_ASYNC_EXPORT bool operator!=(const CVAsyncError& a, const CVAsyncError& b);
KY_ASYNC_EXPORT bool operator==(const CVAsyncData& a, const CVAsyncData& b);
KY_ASYNC_EXPORT bool operator!=(const CVAsyncData& a, const CVAsyncData& b);
