// Parses arbitrary text as an asynchronous record and writes what parsed back.
#include "AsyncRecordOps.h"
#include "AsyncRecordText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // FromString reads a C string; the copy supplies the closing zero that the raw input lacks.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CVAsyncData envelope;
    ky::FromString(text.c_str(), envelope);
    char buffer[8192];
    // The pointer, not the parse result, decides here, so records left by a parse that reported
    // failure are freed too.
    if (envelope.header != nullptr) {
        ky::ToString(envelope, buffer, sizeof buffer);
        CVAsyncData* clone = ky::CVAsyncDataClone(envelope);
        if (clone != nullptr) {
            (void)(*clone == envelope);
            delete clone->header;
            // The payload pointer is untyped, so dataType picks the type to delete it as.
            if (clone->dataType == 1) delete static_cast<CVAsyncError*>(clone->data);
            else delete static_cast<CVAsyncUpdate*>(clone->data);
            delete clone;
        }
        delete envelope.header;
        if (envelope.dataType == 1) delete static_cast<CVAsyncError*>(envelope.data);
        else delete static_cast<CVAsyncUpdate*>(envelope.data);
    }
    CVAsyncError error;
    // A size of 100 makes longer texts take the cutting path.
    if (ky::FromString(text.c_str(), error)) ky::ToString(error, CVAsyncHeader{}, buffer, 100);
    return 0;
}
