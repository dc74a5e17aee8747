#pragma once
// Token numbers of the Vorm scanner. Punctuation comes back as its own
// character code (1 to 255), end of input as 0.
#include <cstdint>

namespace ky {

enum VormToken : int {
    VormEnd = 0,
    // A zero byte in the file: no statement accepts it, so a binary file is
    // refused instead of being read as if it ended there.
    VormInvalidCharacter = 256,
    VormSet = 257,
    VormInput = 258,
    VormOutput = 259,
    VormChannel = 260,
    VormDefine = 261,
    VormDeclare = 262,
    VormDirect = 263,
    VormEndWord = 264,
    VormSerialPort = 265,
    VormBaud = 266,
    VormBinding = 267,
    VormControlClass = 268,
    VormJoin = 269,
    VormNamespace = 270,
    VormExport = 271,
    VormLocal = 272,
    VormTopology = 273,
    VormInternal = 274,
    VormExternal = 275,
    VormFrontLink = 276,
    VormBackLink = 277,
    VormBase = 278,
    VormReplicate = 279,
    VormExpandable = 280,
    VormPreset = 281,
    VormPowerSupply = 282,
    VormStatusPanel = 283,
    VormFrontPanel = 284,
    VormSwitch = 285,
    VormMode = 286,
    VormSequenced = 287,
    VormSpanning = 288,
    VormOffset = 289,
    VormEndPreset = 290,
    VormEndTopology = 291,
    VormDescribe = 292,
    VormPassword = 293,
    VormDisconnect = 294,
    VormSlot = 295,
    VormSize = 296,
    VormBlock232 = 297,
    VormBlock422 = 298,
    VormCharacter232 = 299,
    VormCharacter422 = 300,
    VormSignal = 301,
    VormAggregate = 302,
    VormIoSlot = 303,
    VormCenterSlot = 304,
    VormCpuSlot = 305,
    VormSerialNumber = 306,
    VormButton = 307,
    VormFlag = 308,
    VormFlowControl = 309,
    VormSource = 310,
    VormDestination = 311,
    VormMasterPriority = 312,
    VormPartition = 313,
    VormWidth = 314,
    VormIndex = 315,
    VormMonitor = 316,
    VormMacro = 317,
    VormNop = 318,
    VormVmBinding = 319,
    VormProductType = 320,
    VormDisplay = 321,
    VormClear = 322,
    VormMatrix = 323,
    VormOff = 324,
    VormOn = 325,
    VormSubVm = 326,
    VormDecimal = 327,
    VormName = 328,
    VormHexadecimal = 329,
};

// The value of one token: numbers in number (decimal: low 16 bits, hexadecimal:
// 32 bits), names and quoted texts in text (valid until the end of the import).
struct VormTokenValue {
    uint32_t number = 0;
    const char* text = nullptr;
};

} // namespace ky
