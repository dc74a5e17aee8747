/*
 * Turns packets into JSON text, one object a line, and appends them to a file. Write numbers a
 * packet and has Line build the text; Line itself touches no object state, so it can be called
 * without a journal. Line parses the packet, adds the common fields, then extra fields for
 * commands whose payload it can take apart. A packet that does not parse is still logged, with its
 * number and raw bytes only.
 */
#include "RequestJournal.h"

#include "stack/core/KynetPacket.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace ky::simnode {
namespace {

// Two lower-case digits a byte, high half first: 0x2f gives "2f". Zero length gives an empty
// string.
std::string Hex(const uint8_t* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

// The quotes are part of the result, because the value is written as a JSON string: twelve
// characters and the final zero fit the buffer.
std::string Address(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%08x\"", value);
    return text;
}

// The same number means different commands depending on `extended`: 12 is "gain" without it and
// "route-input-stage" with it. Line writes these names unescaped, so they must stay free of quotes
// and backslashes.
const char* Name(uint8_t protocolClass, bool extended, uint8_t command) {
    if (protocolClass == 0) {
        switch (command) {
        case 0: return "device-info";
        case 4: return "ping";
        case 8: return "reboot";
        case 15: return "publish-info";
        case 18: return "get-rid";
        case 19: return "refresh-rid";
        case 20: return "release-rid";
        case 21: return "register-publish-id";
        case 22: return "unregister-publish-id";
        case 23: return "publish-diagnostic";
        default: return "core";
        }
    }
    if (!extended) {
        switch (command) {
        case 0: return "switch";
        case 1: return "status";
        case 3: return "global-preset";
        case 12: return "gain";
        case 13: return "get-gain";
        case 21: return "system-attribute";
        default: return "product";
        }
    }
    switch (command) {
    case 9: return "slot-ids";
    case 10: return "route-identity";
    case 11: return "clear-routes";
    case 12: return "route-input-stage";
    case 13: return "route-center-stage";
    case 14: return "route-output-stage";
    case 15: return "node-list";
    case 16: return "trivant-node-state";
    case 17: return "trivant-metrics";
    case 40: return "sigproc-set";
    case 41: return "sigproc-get";
    default: return "node";
    }
}

}  // namespace

RequestJournal::RequestJournal(const std::string& path) {
    // Mode "w" empties an existing file, so each journal starts fresh.
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) throw std::runtime_error("journal " + path + ": " + std::strerror(errno));
}

RequestJournal::~RequestJournal() {
    if (file_ != nullptr) std::fclose(file_);
}

void RequestJournal::Write(const Bytes& packet) {
    // The lock covers numbering and writing together, so the numbers rise by one from line to
    // line, starting at 1.
    std::lock_guard<std::mutex> guard(mutex_);
    const std::string line = Line(++seq_, packet);
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

std::string RequestJournal::Line(uint64_t seq, const Bytes& packet) {
    std::string line = "{\"seq\":" + std::to_string(seq);
    KynetPacket p;
    if (!p.Parse(packet.data(), packet.size())) return line + ",\"packet\":\"" + Hex(packet.data(), packet.size()) + "\"}";
    const bool extended = p.dispatch == KynetPacket::Dispatch::Request;
    line += ",\"source\":" + Address(p.source) + ",\"destination\":" + Address(p.destination);
    line += ",\"class\":" + std::to_string(p.protocolClass) + ",\"service\":" + std::to_string(p.service);
    line += std::string(",\"extended\":") + (extended ? "true" : "false");
    line += ",\"command\":" + std::to_string(p.command);
    // A reply is named "event" whatever its command number is.
    const char* name = p.kind == KynetPacket::Reply ? "event" : Name(p.protocolClass, extended, p.command);
    line += std::string(",\"name\":\"") + name + "\"";
    line += ",\"data\":\"" + Hex(p.data, p.dataLength) + "\"";
    if (p.protocolClass == 1 && extended && (p.command == 40 || p.command == 41) && p.dataLength >= 8) {
        const uint8_t* d = p.data;
        // One byte holds both: 0x22 gives width 1 and count 2.
        const unsigned width = d[7] >> 5, count = d[7] & 0x1F;
        line += ",\"direction\":" + std::to_string(d[0]) + ",\"aspi\":" + std::to_string(KynetPacket::ReadU16(d + 1)) +
                ",\"sigProcID\":" + std::to_string(KynetPacket::ReadU16(d + 3)) +
                ",\"paramID\":" + std::to_string(KynetPacket::ReadU16(d + 5)) + ",\"width\":" + std::to_string(width) +
                ",\"count\":" + std::to_string(count);
        if (p.command == 40) {
            const size_t room = static_cast<size_t>(p.dataLength) - 8;
            // The value is cut to the bytes that really came: width 2 and count 4 ask for 8 bytes,
            // but a payload of 12 leaves room for 4.
            const size_t n = room < size_t(width) * count ? room : size_t(width) * count;
            line += ",\"value\":\"" + Hex(d + 8, n) + "\"";
        }
    }
    if (p.protocolClass == 1 && !extended && p.command == 0 && p.dataLength >= 4) {
        // The switch log: the source and every destination.
        const uint8_t* d = p.data;
        const size_t sources = KynetPacket::ReadU16(d), destinations = KynetPacket::ReadU16(d + 2);
        // The counts come from the packet, so they are checked against its length before the lists
        // are read: 2 sources and 3 destinations need 14 bytes. If they do not fit, both lists are
        // left out and the line is still written.
        if (p.dataLength >= 4 + 2 * (sources + destinations)) {
            const auto list = [&](size_t from, size_t n) {
                std::string text = "[";
                for (size_t i = 0; i < n; ++i) {
                    if (i)
                        text += ',';
                    text += std::to_string(KynetPacket::ReadU16(d + 4 + 2 * (from + i)));
                }
                return text + "]";
            };
            line += ",\"sources\":" + list(0, sources) + ",\"destinations\":" + list(sources, destinations);
        }
    }
    return line + ",\"packet\":\"" + Hex(packet.data(), packet.size()) + "\"}";
}

}  // namespace ky::simnode
