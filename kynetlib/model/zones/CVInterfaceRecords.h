#pragma once
// The records a client passes to open a zone, and the discovery records the
// model fills (their C layouts). Plain data in the caller's memory; the
// library copies what it keeps.
#include "stack/session/records/CVAsyncData.h"
#include "stack/session/records/CVAsyncUpdate.h"

#include <cstdint>

namespace ky {

using CVDataCallback = bool (*)(const CVAsyncData*);
using CVStatusCallback = bool (*)(const CVAsyncUpdate*);

struct CVAuthSettings {
    uint32_t settingType = 0;  // CVAuthType: 0 plain text
    char username[24] = {};
    char password[24] = {};
};

struct CVCommMethod {
    uint32_t settingType = 0;  // CVCommSetting 0..7
    uint32_t baud = 0;
    const char* utilityString = nullptr;
    uint8_t keepLinkOpen = 0;
    uint16_t comID = 0;
    CVAuthSettings* authentication = nullptr;
};

struct CVDiagnostics {
    uint8_t count = 0;
    const char* const* logPaths = nullptr;
    const uint32_t* logTypes = nullptr;
    const uint32_t* interceptionPoints = nullptr;
    uint32_t* results = nullptr;
};

struct CVVirtualMatrix {
    uint16_t number = 0;
    uint16_t sources = 0;
    uint16_t destinations = 0;
    uint16_t localPresets = 0;
    char description[64] = {};
    char name[24] = {};
};

struct CVVirtualChannel {
    uint32_t number = 0;     // 16 bits used
    uint32_t direction = 0;  // 0 source, 1 destination, 2 any other definition
    char description[64] = {};
    char name[24] = {};
};

struct CVLocalPreset {
    uint16_t number = 0;
    uint16_t switchCount = 0;
    char description[64] = {};
    char name[24] = {};
};

struct CVNode {
    uint32_t address = 0;
    uint32_t productType = 0;  // CVProductType
    uint8_t qualifier = 0;
    char description[64] = {};
    char name[24] = {};
    char version[9] = {};
};

static_assert(sizeof(CVVirtualMatrix) == 96);
static_assert(sizeof(CVVirtualChannel) == 96);
static_assert(sizeof(CVLocalPreset) == 92);
static_assert(sizeof(CVNode) == 108);

} // namespace ky
