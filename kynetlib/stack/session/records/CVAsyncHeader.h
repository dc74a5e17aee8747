#pragma once
#include <cstdint>

// Who sent a notification to whom. Plain value; owned by whoever created the
// envelope (CVAsyncData) that points at it.
struct CVAsyncHeader {
    uint32_t to = 0;       // destination address (KynetID or group address)
    uint32_t from = 0;     // source address
    uint8_t msgClass = 0;  // protocol class byte of the packet
    uint8_t version = 0;   // protocol version byte
};
