#pragma once
// Releases a record built on the heap (as ky::CVAsyncDataClone makes them):
// the payload by its data type, then the header, then the record.
#include "CVAsyncData.h"
#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"

namespace ky {

inline void ReleaseAsyncData(CVAsyncData* data)
{
    if (data == nullptr)
        return;
    if (data->dataType == 0)
        delete static_cast<CVAsyncUpdate*>(data->data);
    else if (data->dataType == 1)
        delete static_cast<CVAsyncError*>(data->data);
    delete data->header;
    delete data;
}

} // namespace ky
