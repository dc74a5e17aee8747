#pragma once
// Packets a simulated node sends to the library, and a fixture that runs
// sessions over the scripted link with their own socket manager.
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ky::test {

constexpr uint32_t kLibrary = 0x00FFDFFA;
constexpr uint32_t kNode = 0x00000105;

inline void Put32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

inline Bytes Header(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t kind,
                    uint32_t target) {
    Bytes b{0x40};
    Put32(b, source);
    Put32(b, destination);
    b.push_back(protocolClass);
    b.push_back(service);
    b.push_back(kind);
    Put32(b, target);
    return b;
}

// A core reply (kind 2, service 0x41) from the node to the library.
inline Bytes CoreReply(uint32_t target, uint8_t severity, uint16_t code, const Bytes& data = {},
                       uint32_t source = kNode, uint32_t destination = kLibrary) {
    Bytes b = Header(source, destination, 0, 0x41, 2, target);
    b.push_back(severity);
    b.push_back(static_cast<uint8_t>(code >> 8));
    b.push_back(static_cast<uint8_t>(code));
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline Bytes CoreAck(uint32_t target, uint32_t source = kNode) { return Header(source, kLibrary, 0, 0x40, 1, target); }

// A request from the node to the library (kind 0, with a command set).
inline Bytes RequestToLibrary(uint8_t protocolClass, uint8_t command, uint8_t commandSet, const Bytes& data = {},
                              uint32_t target = 0x0105AA00) {
    Bytes b = Header(kNode, kLibrary, protocolClass, protocolClass == 0 ? 0x40 : 0x20, 0, target);
    b.push_back(command);
    b.push_back(commandSet);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline uint32_t Target(const Bytes& packet) {
    return static_cast<uint32_t>(packet[12]) << 24 | static_cast<uint32_t>(packet[13]) << 16 |
           static_cast<uint32_t>(packet[14]) << 8 | packet[15];
}

// Sessions made in a test attach to `manager`, whose link is `link`.
struct SessionFixture : ::testing::Test {
    ScriptedLink link;
    ScriptedMediator mediator{&link};
    KynetSocketManager manager{kLibrary, &mediator};
};

}  // namespace ky::test
