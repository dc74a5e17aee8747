/*
 * Builds and destroys notification records, with dataType deciding the payload's real type on both
 * sides. A new payload type has to be added to the deleter and to NewAsyncRecord together.
 */
#include "model/monitor/AsyncRecordDeleter.h"

#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"

namespace ky {

void AsyncRecordDeleter::operator()(CVAsyncData* record) const
{
    if (!record) return;
    if (record->dataType == 1)
        delete static_cast<CVAsyncError*>(record->data);
    else
        delete static_cast<CVAsyncUpdate*>(record->data);
    delete record->header;
    delete record;
}

AsyncRecordPtr NewAsyncRecord(uint32_t dataType, uint32_t to, uint32_t from, uint8_t msgClass, uint8_t version)
{
    AsyncRecordPtr record(new CVAsyncData);
    // Set before the payload is allocated, because the deleter picks the type to delete by it,
    // even when a later allocation throws.
    record->dataType = dataType;
    record->header = new CVAsyncHeader{to, from, msgClass, version};
    if (dataType == 1) {
        record->data = new CVAsyncError;
    } else {
        auto* update = new CVAsyncUpdate;
        update->to = to;
        update->from = from;
        update->msgClass = msgClass;
        update->version = version;
        record->data = update;
    }
    return record;
}

} // namespace ky
