/*
 * Fixes the numeric value of each enumerator and declares, for each enumeration, a pair of
 * functions named Type2String and String2Type. A value that has a row survives the trip to text
 * and back unchanged. The numbers are written out because the conversion tables repeat them as
 * plain integers: an enumerator that is added or renumbered needs the same change in its table,
 * which the compiler does not check.
 */
#pragma once
// The enumerations that name what a switching system is made of, with their
// text conversions. From text: exact, case-sensitive match of the whole text.
// Both directions throw std::invalid_argument with the enumeration's message
// when there is no row. Pure functions over constant tables: any thread.
#include <cstdint>
#include <string>

namespace ky {

// The fixed uint32_t base lets any 32-bit number be cast to the type with a defined result, so an
// unlisted value such as 36 reaches the conversion and throws there. The values run from 0 to 35
// without a gap.
enum CVCoreRootNode : uint32_t {
    CVCoreRootNode_Matrix = 0, CVCoreRootNode_Sorvik = 1, CVCoreRootNode_Sorvik128 = 2, CVCoreRootNode_Lumeth = 3,
    CVCoreRootNode_Lumeth12x8 = 4, CVCoreRootNode_Lumeth8x8 = 5, CVCoreRootNode_Lumeth8x4 = 6,
    CVCoreRootNode_Lumeth8x4CPU32 = 7, CVCoreRootNode_Lumeth8x8CPU32 = 8, CVCoreRootNode_Lumeth12x8CPU32 = 9,
    CVCoreRootNode_Bay8a = 10, CVCoreRootNode_Bay4r = 11, CVCoreRootNode_Bay4da = 12, CVCoreRootNode_Daverin = 13,
    CVCoreRootNode_Bay16 = 14, CVCoreRootNode_StatusPanel = 15, CVCoreRootNode_PowerSupply = 16,
    CVCoreRootNode_WLM16 = 17, CVCoreRootNode_FrontPanel = 18, CVCoreRootNode_TQ10Controller = 19,
    CVCoreRootNode_40Key_TQ15Controller = 20, CVCoreRootNode_32Key_TQ15Controller = 21,
    CVCoreRootNode_16Key_TQ15Controller = 22, CVCoreRootNode_TQ20Controller = 23,
    CVCoreRootNode_TQ32Controller = 24, CVCoreRootNode_Grid8x4Controller = 25,
    CVCoreRootNode_Grid8x8Controller = 26, CVCoreRootNode_Grid12x8Controller = 27, CVCoreRootNode_RVK3 = 28,
    CVCoreRootNode_RVK12 = 29, CVCoreRootNode_VirtualMatrix = 30, CVCoreRootNode_Signal = 31,
    CVCoreRootNode_AggregateSignal = 32, CVCoreRootNode_SignalDevice = 33, CVCoreRootNode_MSRVM = 34,
    CVCoreRootNode_LoopingVM = 35
};

// 6 is not assigned, so a loop from 0 to 20 that converts each number to text would throw at 6.
enum ConfigNodeType : uint32_t {
    ConfigNodeType_Signal = 0, ConfigNodeType_Enclosure = 1, ConfigNodeType_VirtualMatrix = 2,
    ConfigNodeType_SignalDevice = 3, ConfigNodeType_Bindable = 4, ConfigNodeType_Controller = 5,
    ConfigNodeType_SerialPort = 7, ConfigNodeType_VirtualChannel = 8, ConfigNodeType_Participant = 9,
    ConfigNodeType_IOSlot = 10, ConfigNodeType_CenterSlot = 11, ConfigNodeType_LocalPreset = 12,
    ConfigNodeType_Unclassified = 13, ConfigNodeType_IOBoard = 14, ConfigNodeType_CenterBoard = 15,
    ConfigNodeType_CPUBoard = 16, ConfigNodeType_CPUSlot = 17, ConfigNodeType_Matrix = 18,
    ConfigNodeType_MSRVM = 19, ConfigNodeType_LoopingVM = 20
};

// None is 3 here, not 0: a zero-initialised direction means Input.
enum ConnectorDirection : uint32_t {
    ConnectorDirection_Input = 0, ConnectorDirection_Output = 1, ConnectorDirection_Both = 2,
    ConnectorDirection_None = 3
};

// Unspecified (5) and None (8) are separate values with separate texts, and neither is zero; a
// zero-initialised signal type reads as Audio.
enum ConnectorSignalType : uint32_t {
    ConnectorSignalType_Audio = 0, ConnectorSignalType_Video = 1, ConnectorSignalType_Sync = 2,
    ConnectorSignalType_WideBand = 3, ConnectorSignalType_UltraWide = 4, ConnectorSignalType_Unspecified = 5,
    ConnectorSignalType_HVSync = 6, ConnectorSignalType_Stereo = 7, ConnectorSignalType_None = 8,
    ConnectorSignalType_SerialDigital = 9, ConnectorSignalType_SerialDigitalAudio = 10,
    ConnectorSignalType_SD_SerialDigitalVideo = 11, ConnectorSignalType_HD_SerialDigitalVideo = 12,
    ConnectorSignalType_Firewire = 13, ConnectorSignalType_SVideo = 14, ConnectorSignalType_OpticalDigital = 15,
    ConnectorSignalType_OpticalVideo = 16, ConnectorSignalType_OpticalAudio = 17, ConnectorSignalType_USB = 18,
    ConnectorSignalType_DVI = 19, ConnectorSignalType_422_X = 20, ConnectorSignalType_422_Y = 21,
    ConnectorSignalType_Tarn_1 = 22, ConnectorSignalType_Tarn_2 = 23, ConnectorSignalType_Tarn_3 = 24,
    ConnectorSignalType_Tarn_4 = 25, ConnectorSignalType_HDMI = 26
};

// Enumerators are unscoped and land in namespace ky, so the type's name in front keeps them apart:
// SVideo, DVI and HDMI occur both here and among the signal types, with different numbers. HDMI is
// 16 here and 26 there, so a number means nothing without its type.
enum ConnectorType : uint32_t {
    ConnectorType_BNC = 0, ConnectorType_TerminalBlock = 1, ConnectorType_Coaxial = 2,
    ConnectorType_4PinMiniDIN = 3, ConnectorType_SVideo = 4, ConnectorType_RJ45 = 5, ConnectorType_DB15 = 6,
    ConnectorType_RCA = 7, ConnectorType_DB9 = 8, ConnectorType_SerialDifferential = 9,
    ConnectorType_BackPlane = 10, ConnectorType_Unknown = 11, ConnectorType_Mixed = 12,
    ConnectorType_Optical = 13, ConnectorType_DVI = 14, ConnectorType_MTP_Optical_12 = 15,
    ConnectorType_HDMI = 16, ConnectorType_DMS_59 = 17
};

// The value is the rate itself, so it can be used as a number directly. Zero is not an enumerator,
// so a zero-initialised rate throws when converted to text.
enum CVCoreSerialBaud : uint32_t {
    CVCoreSerialBaud_1200 = 1200, CVCoreSerialBaud_2400 = 2400, CVCoreSerialBaud_4800 = 4800,
    CVCoreSerialBaud_9600 = 9600, CVCoreSerialBaud_19200 = 19200, CVCoreSerialBaud_38400 = 38400,
    CVCoreSerialBaud_57600 = 57600, CVCoreSerialBaud_115200 = 115200, CVCoreSerialBaud_230400 = 230400,
    CVCoreSerialBaud_460800 = 460800
};

// Hardware is 1, Software 2 and Both 3, so Both equals the other two combined bit by bit.
enum CVCoreSerialFlow : uint32_t {
    CVCoreSerialFlow_None = 0, CVCoreSerialFlow_Hardware = 1, CVCoreSerialFlow_Software = 2,
    CVCoreSerialFlow_Both = 3
};

// The values are sparse: 0 to 5, then 63 and 191. Do not use them as an array index or check them
// by range; 127 lies between two valid modes and is not one itself.
enum CVCoreSerialMode : uint32_t {
    CVCoreSerialMode_RS232Block = 0, CVCoreSerialMode_RS422Block = 1, CVCoreSerialMode_RS422Character = 2,
    CVCoreSerialMode_RS232Dynair = 3, CVCoreSerialMode_RS232DynairNoParity = 4,
    CVCoreSerialMode_RS232DynairOddParity = 5, CVCoreSerialMode_RS232Character = 63,
    CVCoreSerialMode_RS232CharacterStat = 191
};

// Other is an ordinary value with its own text, not a fallback: converting an unlisted number such
// as 7 throws instead of giving Other.
enum CPUBoardType : uint32_t {
    CPUBoardType_CPU = 0, CPUBoardType_TAP = 1, CPUBoardType_Modem = 2, CPUBoardType_Bridge = 3,
    CPUBoardType_Repeater = 4, CPUBoardType_VertTiming = 5, CPUBoardType_Other = 6
};

// Values run from 0 to 5. The text keeps the enumerator's spelling, so 3 becomes
// "PhysicalLayerType_10Base2".
enum PhysicalLayerType : uint32_t {
    PhysicalLayerType_RS232 = 0, PhysicalLayerType_RS422 = 1, PhysicalLayerType_RS485 = 2,
    PhysicalLayerType_10Base2 = 3, PhysicalLayerType_10BaseT = 4, PhysicalLayerType_LonTalk = 5
};

// The returned text includes the type's name: CVCoreRootNode_Matrix gives "CVCoreRootNode_Matrix",
// not "Matrix".
std::string CVCoreRootNode2String(CVCoreRootNode value);
// Takes the full form that the function above returns; "Matrix" alone throws.
CVCoreRootNode String2CVCoreRootNode(const std::string& text);
std::string ConfigNodeType2String(ConfigNodeType value);
ConfigNodeType String2ConfigNodeType(const std::string& text);
std::string ConnectorDirection2String(ConnectorDirection value);
ConnectorDirection String2ConnectorDirection(const std::string& text);
std::string ConnectorSignalType2String(ConnectorSignalType value);
ConnectorSignalType String2ConnectorSignalType(const std::string& text);
std::string ConnectorType2String(ConnectorType value);
ConnectorType String2ConnectorType(const std::string& text);
// The serial conversions use no type name: 9600 becomes "9600".
std::string CVCoreSerialBaud2String(CVCoreSerialBaud value);
CVCoreSerialBaud String2CVCoreSerialBaud(const std::string& text);
// "None" and "Both" are complete texts here, while the connector direction's texts for the same
// words start with "ConnectorDirection_".
std::string CVCoreSerialFlow2String(CVCoreSerialFlow value);
CVCoreSerialFlow String2CVCoreSerialFlow(const std::string& text);
// The text has its own hyphenated spelling: CVCoreSerialMode_RS232CharacterStat gives
// "RS-232-Character (Stat)".
std::string CVCoreSerialMode2String(CVCoreSerialMode value);
CVCoreSerialMode String2CVCoreSerialMode(const std::string& text);
std::string CPUBoardType2String(CPUBoardType value);
CPUBoardType String2CPUBoardType(const std::string& text);
std::string PhysicalLayerType2String(PhysicalLayerType value);
PhysicalLayerType String2PhysicalLayerType(const std::string& text);

} // namespace ky
