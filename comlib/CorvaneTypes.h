#pragma once
// Records and enumerations of the Corvane type library: the contract between
// CorvaneSystem and its clients (the program uses CVProductType, CVNode and
// CVCommMethod). Widths as the library declares them: Integer int16_t,
// Long int32_t, Byte uint8_t, Boolean bool, String std::string.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

enum CVControlBaudRate : int32_t {
    CVControlBaudRate_9600 = 9600,
    CVControlBaudRate_19200 = 19200,
    CVControlBaudRate_38400 = 38400,
    CVControlBaudRate_57600 = 57600,
};

enum CVChannelDirection : int32_t {
    CVChannelDirection_Source = 0,
    CVChannelDirection_Destination = 1,
    CVChannelDirection_Both = 2,
};

enum StatusState : int32_t {
    DISCONNECTED = -1,
};

enum zoneID : int32_t {
    INVALID_ZONE = -1,
    DEFAULT_ZONE = 0,
    ZONE1 = 1, ZONE2 = 2, ZONE3 = 3, ZONE4 = 4, ZONE5 = 5, ZONE6 = 6, ZONE7 = 7, ZONE8 = 8,
    ZONE9 = 9, ZONE10 = 10, ZONE11 = 11, ZONE12 = 12, ZONE13 = 13, ZONE14 = 14, ZONE15 = 15,
};

enum CVCommSetting : int32_t {
    CVCommSetting_VormFile = 0,
    CVCommSetting_SerialPort = 1,
    CVCommSetting_Ethernet = 2,
    CVCommSetting_Parl_Serial_Setting = 3,
    CVCommSetting_Modem = 4,
    CVCommSetting_Parl_Modem_Setting = 5,
    CVCommSetting_UDP = 6,
    CVCommSetting_TCP = 7,
};

enum CVAuthType : int32_t {
    AuthType_PlainText = 0,
    AuthType_Invalid = 1,
};

enum TrivantStage : int32_t {
    TrivantStage_Input = 0,
    TrivantStage_Center = 1,
    TrivantStage_Output = 2,
};

// Node product types; 17 to 20 are classes used in queries.
enum CVProductType : int32_t {
    CVProductType_Sorvik = 0,
    CVProductType_Gristan = 1,
    CVProductType_Lumeth = 2,
    CVProductType_Bay8a = 3,
    CVProductType_Daverin = 4,
    CVProductType_Grid12x8 = 5,
    CVProductType_Grid8x8 = 6,
    CVProductType_Grid8x4 = 7,
    CVProductType_TQ10 = 8,
    CVProductType_TQ20 = 9,
    CVProductType_SorvikFP = 10,
    CVProductType_TQ32 = 11,
    CVProductType_3KeyRVK = 12,
    CVProductType_12KeyRVK = 13,
    CVProductType_WLM16 = 14,
    CVProductType_Sorvik_StatusPanel = 15,
    CVProductType_Sorvik_PowerSupply = 16,
    CVProductType_Class_Accessory = 17,
    CVProductType_Class_Controller = 18,
    CVProductType_Class_Enclosure = 19,
    CVProductType_Class_All = 20,
    CVProductType_TQ15 = 21,
    CVProductType_3KeyRVK_LP = 22,
    CVProductType_12KeyRVK_LP = 23,
    CVProductType_SorvikD = 24,
};

// Text form of each product type, indexed by its value.
inline constexpr std::array<std::string_view, 25> kCVProductTypeTexts{
    "CVProductType_Sorvik",           "CVProductType_Gristan",          "CVProductType_Lumeth",
    "CVProductType_Bay8a",            "CVProductType_Daverin",          "CVProductType_Grid12x8",
    "CVProductType_Grid8x8",          "CVProductType_Grid8x4",          "CVProductType_TQ10",
    "CVProductType_TQ20",             "CVProductType_SorvikFP",         "CVProductType_TQ32",
    "CVProductType_3KeyRVK",          "CVProductType_12KeyRVK",         "CVProductType_WLM16",
    "CVProductType_Sorvik_StatusPanel", "CVProductType_Sorvik_PowerSupply", "CVProductType_Class_Accessory",
    "CVProductType_Class_Controller", "CVProductType_Class_Enclosure",  "CVProductType_Class_All",
    "CVProductType_TQ15",             "CVProductType_3KeyRVK_LP",       "CVProductType_12KeyRVK_LP",
    "CVProductType_SorvikD",
};

// Text for a value outside the table.
inline constexpr std::string_view kUnrecognizedCVProductType = "unrecognized CVProductType";

struct CVZone {
    int32_t zoneID = 0;
};

struct VBIZone {
    int32_t zoneID = 0;
    bool registered = false;
    int32_t handleValue = 0;
};

struct CVAuthSettings {
    CVAuthType settingType = AuthType_PlainText;
    std::string username;
    std::string password;
};

struct CVCommMethod {
    CVCommSetting settingType = CVCommSetting_VormFile;
    CVControlBaudRate baud = static_cast<CVControlBaudRate>(0);
    std::string utilityString; // port, address or file path
    bool keepLinkOpen = false;
    int16_t comID = 0;
    int32_t authentication = 0;
};

struct CVNode {
    int32_t kynetID = 0;
    CVProductType deviceType = CVProductType_Sorvik;
    uint8_t productQualifier = 0;
    std::string description;
    std::string name;
    std::string Version;
};

struct CVVirtualMatrix {
    int16_t number = 0;
    int16_t numInputs = 0;
    int16_t numOutputs = 0;
    int16_t numPresets = 0;
    std::string description;
    std::string name;
};

struct CVVirtualChannel {
    int16_t number = 0;
    int16_t direction = 0;
    std::string description;
    std::string name;
};

struct CVLocalPreset {
    int16_t number = 0;
    int16_t numSwitches = 0;
    std::string description;
    std::string name;
};

struct CVTrivantMetrics {
    int16_t Si = 0; // input node count
    int16_t So = 0; // output node count
    int16_t k = 0;  // centre node count
    int16_t ni = 0; // inputs on each input node
    int16_t no = 0; // outputs on each output node
};

} // namespace corvane
