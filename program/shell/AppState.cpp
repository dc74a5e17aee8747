#include "AppState.h"

namespace tdl {

AppState& AppState::Instance() {
    static AppState state;
    return state;
}

corvane::CVCommMethod AppState::DefaultSerialSettings() {
    corvane::CVCommMethod settings;
    settings.settingType = corvane::CVCommSetting_SerialPort;
    settings.baud = static_cast<corvane::CVControlBaudRate>(9600);
    settings.utilityString.clear();
    settings.keepLinkOpen = true;
    settings.comID = 1;
    settings.authentication = 0;
    return settings;
}

void AppState::SerialSettingsFromPreferences() {
    serialSettings.baud = static_cast<corvane::CVControlBaudRate>(preferences.baud);
    serialSettings.comID = preferences.comPort;
    serialSettings.keepLinkOpen = preferences.keepLinkOpen;
}

void AppState::SerialSettingsToPreferences() {
    preferences.baud = static_cast<int32_t>(serialSettings.baud);
    preferences.comPort = serialSettings.comID;
    preferences.keepLinkOpen = serialSettings.keepLinkOpen;
}

} // namespace tdl
