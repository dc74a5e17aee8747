/*
 * The records a C client hands the zone layer to open a zone (link,
 * credentials, capture logs) and the discovery records it fills (nodes,
 * virtual matrices, channels, local presets). Plain C layout (C99 and C++),
 * one definition for the library and its clients, part of the public header
 * (installed beside it); zeroed when made in C++. Plain data in the caller's
 * memory: the library copies what it keeps.
 */
#ifndef KYNETLIB_CVZONERECORDS_H
#define KYNETLIB_CVZONERECORDS_H

#include "AsyncExport.h"

#include <stdint.h>

/* Authentication of a zone; settingType 0 = plain text. */
typedef struct CVAuthSettings {
    uint32_t settingType KY_RECORD_ZERO;
    char username[24] KY_RECORD_ZERO;
    char password[24] KY_RECORD_ZERO;
} CVAuthSettings;

/* The record that opens a zone. settingType: 0 configuration file (path in
 * utilityString), 1 serial port (comID = port number n, "COMn"), 2 Ethernet
 * (adapter name), 3 command language over serial, 4 modem (number),
 * 5 command language over modem, 6 UDP (address), 7 TCP (host). */
typedef struct CVCommMethod {
    uint32_t settingType KY_RECORD_ZERO;
    uint32_t baud KY_RECORD_ZERO;
    const char* utilityString KY_RECORD_ZERO;
    uint8_t keepLinkOpen KY_RECORD_ZERO;
    uint16_t comID KY_RECORD_ZERO;
    CVAuthSettings* authentication KY_RECORD_ZERO; /* may be null */
} CVCommMethod;

/* Capture logs asked for at zone creation: count entries in each array;
 * results (may be null) receives one code per log. */
typedef struct CVDiagnostics {
    uint8_t count KY_RECORD_ZERO;
    const char* const* logPaths KY_RECORD_ZERO;
    const uint32_t* logTypes KY_RECORD_ZERO;
    const uint32_t* interceptionPoints KY_RECORD_ZERO;
    uint32_t* results KY_RECORD_ZERO;
} CVDiagnostics;

/* A node of the system (an enclosure, a controller...): its address
 * (KynetID), product type (CVProductType), qualifier, and texts that are
 * terminated unless they fill their field. */
typedef struct CVNode {
    uint32_t address KY_RECORD_ZERO;
    uint32_t productType KY_RECORD_ZERO;
    uint8_t qualifier KY_RECORD_ZERO;
    char description[64] KY_RECORD_ZERO;
    char name[24] KY_RECORD_ZERO;
    char version[9] KY_RECORD_ZERO;
} CVNode;

/* A virtual matrix: its number, its numbers of sources (inputs),
 * destinations (outputs) and local presets, and its texts (terminated
 * unless they fill their field). */
typedef struct CVVirtualMatrix {
    uint16_t number KY_RECORD_ZERO;
    uint16_t sources KY_RECORD_ZERO;
    uint16_t destinations KY_RECORD_ZERO;
    uint16_t localPresets KY_RECORD_ZERO;
    char description[64] KY_RECORD_ZERO;
    char name[24] KY_RECORD_ZERO;
} CVVirtualMatrix;

/* A virtual channel: number (16 bits used, counted from 0), direction (0
 * source, 1 destination), texts as above. */
typedef struct CVVirtualChannel {
    uint32_t number KY_RECORD_ZERO;
    uint32_t direction KY_RECORD_ZERO;
    char description[64] KY_RECORD_ZERO;
    char name[24] KY_RECORD_ZERO;
} CVVirtualChannel;

/* A local preset: number (counted from 0), number of switches, texts. */
typedef struct CVLocalPreset {
    uint16_t number KY_RECORD_ZERO;
    uint16_t switchCount KY_RECORD_ZERO;
    char description[64] KY_RECORD_ZERO;
    char name[24] KY_RECORD_ZERO;
} CVLocalPreset;

#endif
