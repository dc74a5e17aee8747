#pragma once
// The library's 32-bit return code: namespace in bits 31-24 (0x00 core "Ky",
// 0x01 product "CV", 0xFF library; 0x02-0xFE library error families), level in
// bits 23-16 (0 INFO, 1 WARNING, 2 ERROR, 3 ALARM, 4 PANIC; the area in the
// families), code in bits 15-0. 0xFF000000 is success.
#include <cstdint>

namespace ky {

// class << 24 | subclass << 16 | code (only the low byte of class survives).
constexpr uint32_t MakeResultCode(uint32_t resultClass, uint8_t subclass, uint16_t code)
{
    return (resultClass << 24) | (uint32_t(subclass) << 16) | code;
}

namespace rc {
constexpr uint32_t Success = 0xFF000000;
constexpr uint32_t SendOnly = 0xFF000001;          // the session only sends (no name)
constexpr uint32_t UnknownError = 0xFF020000;
constexpr uint32_t SocketMismatch = 0xFF020001;
constexpr uint32_t BadValue = 0xFF020002;
constexpr uint32_t SystemError = 0xFF020003;
constexpr uint32_t UnsupportedOperation = 0xFF020004;
constexpr uint32_t BufferOverflow = 0xFF020006;
constexpr uint32_t BufferUnderflow = 0xFF020007;
constexpr uint32_t UnexpectedEvent = 0xFF028000;
constexpr uint32_t UnexpectedTIDMatch = 0xFF028001;
constexpr uint32_t Timeout = 0xFF028002;
constexpr uint32_t PacketOverflow = 0xFF028003;
constexpr uint32_t UnexpectedValue = 0xFF028004;

constexpr uint32_t InvalidNodeAddress = 0xFD060001;
constexpr uint32_t InvalidVMNumber = 0xFD070001;
constexpr uint32_t InvalidVCNumber = 0xFD070003;
constexpr uint32_t InvalidLPNumber = 0xFD07000D;
constexpr uint32_t NoNodesFound = 0xFD0A000B;
constexpr uint32_t CommunicationFailure = 0xFD0D0001;
constexpr uint32_t InvalidName = 0xFD0D0002;
constexpr uint32_t InvalidDescription = 0xFD0D0003;
constexpr uint32_t AuthenticationFailure = 0xFD0D0004;
constexpr uint32_t UnsupportedOnCommLink = 0xFD0D0005;
constexpr uint32_t InvalidUserName = 0xFD0D0006;
constexpr uint32_t InvalidPassword = 0xFD0D0007;
constexpr uint32_t InvalidCommMethod = 0xFD0D0008;
constexpr uint32_t UnrecognizedZoneHandle = 0xFD0D0009;
constexpr uint32_t LSMCreationFailure = 0xFD0D000A;
constexpr uint32_t InvalidMonitorParameter = 0xFD0D000B;
constexpr uint32_t MonitorFailure = 0xFD0D000C;
constexpr uint32_t LogFailure = 0xFD0D000D;
constexpr uint32_t UnrecognizedLog = 0xFD0D000E;
constexpr uint32_t InvalidLogParameter = 0xFD0D000F;
constexpr uint32_t IncompatibleDlls = 0xFD0D0010;
// Every local address of the library is in use or still owes the node an
// answer: the request was not sent. Nothing reaches the node meanwhile, so
// only a late answer to a request it owes, or the lapse of its oldest debt
// after the bound, lets a request to it go out again.
constexpr uint32_t AnswersOwed = 0xFD0D0012;
constexpr uint32_t FileOpenFailed = 0xFE010001;
constexpr uint32_t SerialPortUnavailable = 0xFE010002;
constexpr uint32_t NICUnavailable = 0xFE010003;
constexpr uint32_t UDPUnavailable = 0xFE010004;
constexpr uint32_t TCPUnavailable = 0xFE010005;
} // namespace rc

} // namespace ky
