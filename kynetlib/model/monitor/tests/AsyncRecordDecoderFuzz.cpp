// Fuzz target of the traffic decoder: the input is a run of packets, each
// preceded by its length byte, decoded by one decoder (so that held-back
// group requests meet their acknowledgements). Every record must keep its
// counts inside its lists and have a text form that can be written.
#include "AsyncRecordText.h"
#include "CVAsyncError.h"
#include "CVAsyncUpdate.h"
#include "model/monitor/AsyncRecordDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ky::AsyncRecordDecoder decoder;
    size_t at = 0;
    size_t packets = 0;
    while (at < size) {
        ++packets;
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        // An exact-size copy, so that a read past the packet is caught.
        std::vector<uint8_t> packet(data + at + 1, data + at + 1 + length);
        at += 1 + length;
        ky::AsyncRecordPtr record = decoder.Decode(packet.empty() ? nullptr : packet.data(), packet.size());
        if (!record) continue;
        if (record->dataType == 0) {
            const auto* u = static_cast<const CVAsyncUpdate*>(record->data);
            if (u->inputCount > 128 && u->updateType != 13) std::abort();
            if (u->outputCount > 128 || u->presetCount > 128) std::abort();
            if (u->updateType == 13 && u->inputCount > 2 * 128) std::abort();
        } else {
            const auto* e = static_cast<const CVAsyncError*>(record->data);
            if (e->pduLength > 127 || std::memchr(e->errMsg, 0, sizeof e->errMsg) == nullptr) std::abort();
        }
        char text[4096];
        ky::ToString(*record, text, sizeof text);
    }
    // At most one held-back request per packet.
    if (decoder.PendingCount() > packets) std::abort();
    return 0;
}
