#pragma once
// Program-wide values that the shell sets and other views read: the operator
// preferences, the texts the about box shows, the data-file version of the
// chosen product and the hint that the dependency check gives. One instance;
// GUI thread only.
#include "preferences/UserPreferences.h"

#include "CorvaneTypes.h"

#include <string>

namespace tdl {

class AppState {
public:
    static AppState& Instance();

    // AutoConnect, AutoLoad-on-File-Open, last KynetID and connector texts,
    // and, as stored, the serial settings' baud, COM port and keep-link-open.
    UserPreferences preferences;
    // The serial settings the serial link and its dialogs work with.
    corvane::CVCommMethod serialSettings = DefaultSerialSettings();

    // Serial port 1 at 9600 baud, link kept open, no authentication.
    static corvane::CVCommMethod DefaultSerialSettings();
    // Copies the stored serial values into the serial settings, and back.
    void SerialSettingsFromPreferences();
    void SerialSettingsToPreferences();

    std::string initFileVersionText;  // "Init file version: " + version + " (" + path + ")"
    std::string libraryVersionText;   // set by the serial link when it starts
    std::string firmwareVersionText;  // set by the views when a board answers
    std::string dataFileVersion = "2.4.0";
    std::string dependencyHint;
    // The program's help file (program folder + "Tindrel.hlp").
    std::string helpFile;

    // The program's title and copyright text for the about box.
    static constexpr const char* kTitle = "Tindrel";
    static constexpr const char* kCopyright = "Copyright (C) 2005-2009 Corvane. All rights reserved.";
};

} // namespace tdl
