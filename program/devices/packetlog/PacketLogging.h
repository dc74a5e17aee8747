#pragma once
// The program-wide packet log: one text stream, handed over by the
// application object once it has opened the file, in which the device links
// record their reports, errors, retries and link checks, one line each.
// No stream set means packet logging is off. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace tdl::PacketLogging {

// Sets the stream (nullptr turns logging off). Tests hand a string stream.
void SetPacketLog(std::shared_ptr<std::ostream> stream);
bool IsPacketLogging();
std::shared_ptr<std::ostream> GetPacketLog();

// Writes text and CR LF and flushes it, when logging is on. A stream that
// fails raises plat::ProgramError 57 ("Device I/O error").
void WriteLine(const std::string& text);

// "Packet Tx: " / "Packet Rx: " followed by every byte of the report in
// upper-case hex without leading zero, each followed by a blank, then
// "  (Success with <count>)  [<date and time>]".
std::string PacketLine(const std::string& prefix, const uint8_t* report, size_t length, int32_t count);

// The current date and time in the general form, e.g. "12/3/2026 7:05:09 AM".
std::string NowText();

inline constexpr const char* kTxPrefix = "Packet Tx: ";
inline constexpr const char* kRxPrefix = "Packet Rx: ";
inline constexpr const char* kTxErrorPrefix = "ERROR on Packet Tx: ";
inline constexpr const char* kRxErrorPrefix = "ERROR on Packet Rx: ";

} // namespace tdl::PacketLogging
