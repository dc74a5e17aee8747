#pragma once
// The text form of the asynchronous records: every field is a key ("To_",
// "From_", ...), its value and a closing ":". Clients log these texts and
// hand them back to FromString, so the layout is fixed.
//
// ToString writes at most `length` characters into the caller's buffer, always
// terminated inside it, and returns the full text length plus 1 (even when the
// text was cut). A record that cannot be written (a value without a name, a
// list count beyond its list) gives an empty buffer and 0. Nothing throws.
//
// FromString returns false for any text it cannot read; the caller's record is
// then left as it was (see the notes on each function).
#include "AsyncExport.h"
#include "CVAsyncData.h"
#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"
#include <cstdint>

namespace ky {

// Type 0: the update's text; type 1: the error's text with the envelope's
// header; any other type (or a missing header or payload): 0, nothing written.
KY_ASYNC_EXPORT uint16_t ToString(const CVAsyncData& data, char* buffer, uint16_t length);
KY_ASYNC_EXPORT uint16_t ToString(const CVAsyncError& error, const CVAsyncHeader& header, char* buffer,
                                  uint16_t length);
KY_ASYNC_EXPORT uint16_t ToString(const CVAsyncUpdate& update, char* buffer, uint16_t length);

// Parses an envelope: a new header and a new payload (an error record when the
// text has "DataType_ErrorUpdate", else an update) are created and stored in
// `data` once the payload has been parsed, also when that parse failed; the
// caller then owns and deletes both. A text without the header keys leaves
// `data` unchanged. `text` must be 0-terminated.
KY_ASYNC_EXPORT bool FromString(const char* text, CVAsyncData& data);
// Parses an error's fields; `error` is changed only on success.
KY_ASYNC_EXPORT bool FromString(const char* text, CVAsyncError& error);
// Parses an update; `update` is changed only on success, except that an empty
// payload for a type that needs one stores the header fields with cleared
// lists before false is returned.
KY_ASYNC_EXPORT bool FromString(const char* text, CVAsyncUpdate& update);

}  // namespace ky
