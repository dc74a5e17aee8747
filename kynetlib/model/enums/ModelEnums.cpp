/*
 * Turns enumeration values into text and back through one constant table per enumeration. Two
 * templates scan a table from its first row: one looks for the value and puts a prefix before the
 * row's text, the other builds the same prefixed text row by row until it equals the input. A
 * macro at the end defines the public pair of functions for each enumeration, binding its table,
 * prefix and two error messages, so both directions read the same rows.
 */
#include "ModelEnums.h"

#include <stdexcept>
#include <utility>

namespace ky {
namespace {

// One value with its text, prefix left out. Both must be unique within a table: a search stops at
// the first match, so a duplicate would not convert back to itself.
struct Row {
    uint32_t value;
    const char* text;
};

// N is deduced from the array, so a row can be added without changing a count. Values are compared
// rather than used as an index, because some tables have gaps.
template <size_t N>
std::string ToText(const Row (&rows)[N], uint32_t value, const char* prefix, const char* error)
{
    for (const Row& row : rows)
        if (row.value == value) return std::string(prefix) + row.text;
    // The value is not added to the message: CVCoreRootNode 36 gives just "Invalid Enumeration
    // Type: ".
    throw std::invalid_argument(error);
}

// The prefix is part of the match: for ConnectorType, "ConnectorType_BNC" gives 0 while "BNC"
// throws.
template <size_t N>
uint32_t FromText(const Row (&rows)[N], const std::string& text, const char* prefix, const char* error)
{
    for (const Row& row : rows)
        if (text == std::string(prefix) + row.text) return row.value;
    // The rejected text ends the message, as in "Invalid Enumeration String: BNC".
    throw std::invalid_argument(std::string(error) + text);
}

constexpr const char* kBadString = "Invalid Enumeration String: ";

// Prefix plus text spells the enumerator's name, so 20 gives
// "CVCoreRootNode_40Key_TQ15Controller". An enumerator added to the header without a row here
// still compiles, but converting it throws.
const Row kRootNode[] = {
    {0, "Matrix"}, {1, "Sorvik"}, {2, "Sorvik128"}, {3, "Lumeth"}, {4, "Lumeth12x8"}, {5, "Lumeth8x8"},
    {6, "Lumeth8x4"}, {7, "Lumeth8x4CPU32"}, {8, "Lumeth8x8CPU32"}, {9, "Lumeth12x8CPU32"}, {10, "Bay8a"},
    {11, "Bay4r"}, {12, "Bay4da"}, {13, "Daverin"}, {14, "Bay16"}, {15, "StatusPanel"}, {16, "PowerSupply"},
    {17, "WLM16"}, {18, "FrontPanel"}, {19, "TQ10Controller"}, {20, "40Key_TQ15Controller"},
    {21, "32Key_TQ15Controller"}, {22, "16Key_TQ15Controller"}, {23, "TQ20Controller"}, {24, "TQ32Controller"},
    {25, "Grid8x4Controller"}, {26, "Grid8x8Controller"}, {27, "Grid12x8Controller"}, {28, "RVK3"}, {29, "RVK12"},
    {30, "VirtualMatrix"}, {31, "Signal"}, {32, "AggregateSignal"}, {33, "SignalDevice"}, {34, "MSRVM"},
    {35, "LoopingVM"}};

// There is no row for 6, so that value throws although its neighbours 5 and 7 convert.
const Row kConfigNode[] = {
    {0, "Signal"}, {1, "Enclosure"}, {2, "VirtualMatrix"}, {3, "SignalDevice"}, {4, "Bindable"},
    {5, "Controller"}, {7, "SerialPort"}, {8, "VirtualChannel"}, {9, "Participant"}, {10, "IOSlot"},
    {11, "CenterSlot"}, {12, "LocalPreset"}, {13, "Unclassified"}, {14, "IOBoard"}, {15, "CenterBoard"},
    {16, "CPUBoard"}, {17, "CPUSlot"}, {18, "Matrix"}, {19, "MSRVM"}, {20, "LoopingVM"}};

const Row kDirection[] = {{0, "Input"}, {1, "Output"}, {2, "Both"}, {3, "None"}};

const Row kSignalType[] = {
    {0, "Audio"}, {1, "Video"}, {2, "Sync"}, {3, "WideBand"}, {4, "UltraWide"}, {5, "Unspecified"},
    {6, "HVSync"}, {7, "Stereo"}, {8, "None"}, {9, "SerialDigital"}, {10, "SerialDigitalAudio"},
    {11, "SD_SerialDigitalVideo"}, {12, "HD_SerialDigitalVideo"}, {13, "Firewire"}, {14, "SVideo"},
    {15, "OpticalDigital"}, {16, "OpticalVideo"}, {17, "OpticalAudio"}, {18, "USB"}, {19, "DVI"},
    {20, "422_X"}, {21, "422_Y"}, {22, "Tarn_1"}, {23, "Tarn_2"}, {24, "Tarn_3"}, {25, "Tarn_4"}, {26, "HDMI"}};

const Row kConnector[] = {
    {0, "BNC"}, {1, "TerminalBlock"}, {2, "Coaxial"}, {3, "4PinMiniDIN"}, {4, "SVideo"}, {5, "RJ45"},
    {6, "DB15"}, {7, "RCA"}, {8, "DB9"}, {9, "SerialDifferential"}, {10, "BackPlane"}, {11, "Unknown"},
    {12, "Mixed"}, {13, "Optical"}, {14, "DVI"}, {15, "MTP_Optical_12"}, {16, "HDMI"}, {17, "DMS_59"}};

// The text is compared, not parsed as a number: "9600" gives 9600, but "09600" throws.
const Row kBaud[] = {{1200, "1200"},     {2400, "2400"},     {4800, "4800"},   {9600, "9600"},
                     {19200, "19200"},   {38400, "38400"},   {57600, "57600"}, {115200, "115200"},
                     {230400, "230400"}, {460800, "460800"}};

const Row kFlow[] = {{0, "None"}, {1, "Hardware"}, {2, "Software"}, {3, "Both"}};

// These texts differ from the enumerator names, and the values jump from 5 to 63 and 191.
const Row kMode[] = {{0, "RS-232-Block"},           {1, "RS-422-Block"},
                     {2, "RS-422-Character"},       {3, "RS-232-Dynair"},
                     {4, "RS-232-Dynair-NoParity"}, {5, "RS-232-Dynair-OddParity"},
                     {63, "RS-232-Character"},      {191, "RS-232-Character (Stat)"}};

const Row kCpuBoard[] = {{0, "CPU"},      {1, "TAP"},        {2, "Modem"}, {3, "Bridge"},
                         {4, "Repeater"}, {5, "VertTiming"}, {6, "Other"}};

const Row kPhysical[] = {{0, "RS232"}, {1, "RS422"}, {2, "RS485"}, {3, "10Base2"}, {4, "10BaseT"}, {5, "LonTalk"}};

} // namespace

// The ## operator joins the type's name into both function names, which must match the header's
// declarations. The cast is needed because an integer does not convert to an enumeration
// implicitly.
#define KY_ENUM_TEXT(Type, rows, prefix, toError, fromError)                                                      \
    std::string Type##2String(Type value) { return ToText(rows, value, prefix, toError); }                      \
    Type String2##Type(const std::string& text) { return static_cast<Type>(FromText(rows, text, prefix, fromError)); }

// The three serial types pass an empty prefix, so their text is the bare row, such as "Hardware";
// the others put the type's name in front.
KY_ENUM_TEXT(CVCoreRootNode, kRootNode, "CVCoreRootNode_", "Invalid Enumeration Type: ", kBadString)
KY_ENUM_TEXT(ConfigNodeType, kConfigNode, "ConfigNodeType_", "Invalid ConfigNodeType: ", kBadString)
KY_ENUM_TEXT(ConnectorDirection, kDirection, "ConnectorDirection_", "Invalid ConnectorDirection: ", kBadString)
KY_ENUM_TEXT(ConnectorSignalType, kSignalType, "ConnectorSignalType_", "Invalid ConnectorSignalType Enumeration",
             kBadString)
KY_ENUM_TEXT(ConnectorType, kConnector, "ConnectorType_", "Invalid Connectortype: ", kBadString)
KY_ENUM_TEXT(CVCoreSerialBaud, kBaud, "", "Invalid CVCoreSerialBaud type", kBadString)
KY_ENUM_TEXT(CVCoreSerialFlow, kFlow, "", "Invalid CVCoreSerialFlow type", "Invalid Serial Flow Type String: ")
KY_ENUM_TEXT(CVCoreSerialMode, kMode, "", "Invalid CVCoreSerialMode type", "Invalid Serial Mode Type String: ")
KY_ENUM_TEXT(CPUBoardType, kCpuBoard, "CPUBoardType_", "Invalid CPUBoardType", kBadString)
KY_ENUM_TEXT(PhysicalLayerType, kPhysical, "PhysicalLayerType_", "Invalid PhysicalLayerType", kBadString)

#undef KY_ENUM_TEXT

} // namespace ky
