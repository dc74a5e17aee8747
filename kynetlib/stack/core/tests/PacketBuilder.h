/*
 * Composes packets as plain byte vectors: a header from KynetPacket::WriteHeader, then the part
 * that belongs to the kind. No length or content is checked, so a test can build malformed or
 * overlong packets and patch single bytes afterwards.
 */
#pragma once
// Builds raw Kynet packets for tests (not shipped), as a node would send them.
#include "stack/core/KynetPacket.h"

#include <cstdint>
#include <vector>

namespace ky::test {

struct PacketBuilder {
    static std::vector<uint8_t> Header(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                       uint8_t service, uint8_t kind, uint32_t target)
    {
        // Sized in full first, because WriteHeader gets only a bare pointer and cannot grow the
        // vector.
        std::vector<uint8_t> p(KynetPacket::kHeaderSize);
        KynetPacket::WriteHeader(p.data(), source, destination, protocolClass, service, kind, target);
        return p;
    }
    // kind 2: severity, code, length byte = data size, data.
    static std::vector<uint8_t> Reply(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                      uint8_t service, uint32_t target, uint8_t severity, uint16_t code,
                                      const std::vector<uint8_t>& data = {})
    {
        auto p = Header(source, destination, protocolClass, service, KynetPacket::Reply, target);
        p.push_back(severity);
        // High byte first: code 0x0102 becomes 01 02.
        p.push_back(uint8_t(code >> 8));
        p.push_back(uint8_t(code));
        // Only the low eight bits are kept, so 256 data bytes would announce a length of 0.
        p.push_back(uint8_t(data.size()));
        p.insert(p.end(), data.begin(), data.end());
        return p;
    }
    // kind 1: data behind the header.
    static std::vector<uint8_t> Short(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                      uint8_t service, uint32_t target, const std::vector<uint8_t>& data = {})
    {
        auto p = Header(source, destination, protocolClass, service, KynetPacket::ShortMessage, target);
        p.insert(p.end(), data.begin(), data.end());
        return p;
    }
    // kind 0: the body as given (command [, command set], data).
    static std::vector<uint8_t> Request(uint32_t source, uint32_t destination, uint8_t protocolClass,
                                        uint8_t service, uint32_t target, const std::vector<uint8_t>& body)
    {
        // The caller must match body and destination: a command set belongs in it only when the
        // destination's top bit is clear.
        auto p = Header(source, destination, protocolClass, service, KynetPacket::Request, target);
        p.insert(p.end(), body.begin(), body.end());
        return p;
    }
};

} // namespace ky::test
