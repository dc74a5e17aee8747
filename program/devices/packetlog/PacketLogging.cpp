/*
 * Keeps one shared stream for the whole program and writes finished lines to it. PacketLine only
 * formats a report, taking its time from NowText, and the caller passes the result to WriteLine,
 * which does nothing while no stream is set.
 */
#include "devices/packetlog/PacketLogging.h"

#include <cstdio>
#include <ctime>

#include "error/ProgramError.h"

namespace tdl::PacketLogging {

namespace {
std::shared_ptr<std::ostream>& Stream() {
    static std::shared_ptr<std::ostream> stream;
    return stream;
}
} // namespace

void SetPacketLog(std::shared_ptr<std::ostream> stream) { Stream() = std::move(stream); }

bool IsPacketLogging() { return Stream() != nullptr; }

std::shared_ptr<std::ostream> GetPacketLog() { return Stream(); }

void WriteLine(const std::string& text) {
    const std::shared_ptr<std::ostream> stream = Stream();
    if (!stream) return;
    *stream << text << "\r\n";
    stream->flush();
    // Checked after the flush, so that an error in writing out buffered text is noticed as well.
    if (!*stream) throw plat::ProgramError(57, "PacketLogging::WriteLine", "Device I/O error");
}

std::string PacketLine(const std::string& prefix, const uint8_t* report, size_t length, int32_t count) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string line = prefix;
    // Each byte takes at most three characters, as in "FF "; the 64 leaves room for the closing
    // text.
    line.reserve(prefix.size() + length * 3 + 64);
    for (size_t i = 0; i < length; ++i) {
        // Below 16 the high digit is left out: 0x0A becomes "A", and 0 still gives "0".
        if (report[i] >= 16) line += kHex[report[i] >> 4];
        line += kHex[report[i] & 15];
        line += ' ';
    }
    line += "  (Success with " + std::to_string(count) + ")";
    line += "  [" + NowText() + "]";
    return line;
}

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d %s", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, hour12, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
    return text;
}

} // namespace tdl::PacketLogging
