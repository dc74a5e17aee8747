// System: the zone table, the version gate, return codes and the capture log.
#include "system/System.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <iostream>

#include "modules/Utility.h"
#include "text/TextCase.h"

namespace corvane {
namespace {

// Links without credentials of their own log in with these.
constexpr char kDefaultUser[] = "yuj qrrf";
constexpr char kDefaultPassword[] = "elm dew";

// Decides whether two opens mean the same link. The sixth field is left out; the four open members
// set it to 0.
bool SameZoneSettings(const CVCommMethod& a, const CVCommMethod& b) {
    return a.settingType == b.settingType && a.utilityString == b.utilityString && a.comID == b.comID &&
           a.baud == b.baud && a.keepLinkOpen == b.keepLinkOpen;
}

} // namespace

System::System() : System(KynetExports::Default()) {}

System::System(std::shared_ptr<KynetExports> kynet) : kynet_(std::move(kynet)) {
    for (auto& zone : zones_) zone = VBIZone{-1, false, 0};
}

// Undoes the signed view of a code by adding 2^32 to a negative value: -16777216 becomes
// 4278190080, which is 0xFF000000. Other codes pass unchanged.
double System::ToUnsigned(double code) { return code < 0 ? code + 4294967296.0 : code; }

double System::lastError() const { return ToUnsigned(lastReturnCode_); }

// The code is kept in its signed form, so 0xFF020002 is stored as -16646142 and lastError turns it
// back. A double holds each 32-bit value exactly.
void System::KeepReturnCode(uint32_t code) { lastReturnCode_ = static_cast<double>(static_cast<int32_t>(code)); }

bool System::Reject() {
    KeepReturnCode(kynet::kBadValue);
    return false;
}

// --- zone table -------------------------------------------------------------

VBIZone System::GetZone(int16_t zoneID) const {
    // A number outside the used part of the table falls back to entry 0, so there is a record to
    // return even before the first open; its registered flag is then false.
    return zones_[zoneID >= 0 && zoneID < counter_ ? zoneID : 0];
}

uint32_t* System::ZoneHandlePtr(int16_t zoneID) {
    // The library takes its zone handle as an unsigned 32-bit value.
    return reinterpret_cast<uint32_t*>(&zones_[zoneID > 0 && zoneID < counter_ ? zoneID : 0].handleValue);
}

uint32_t* System::OpenZoneHandle(int16_t zoneID) {
    // GetZone and ZoneHandlePtr map a number the same way, so the flag tested belongs to the
    // handle returned. With zone 0 as the only open zone, number 7 yields the handle of zone 0.
    return GetZone(zoneID).registered ? ZoneHandlePtr(zoneID) : nullptr;
}

const VBIZone* System::ZoneRecordPtr(int16_t zoneID) const {
    return zoneID > 0 && zoneID < counter_ ? &zones_[zoneID] : nullptr;
}

// Settings outlive CloseZone, so the match can also be a closed zone, whose number is then used
// again. Returns -1 when nothing matches.
int System::FindOpenZone(const ZoneSettings& wanted) const {
    for (int i = 0; i < counter_; ++i) {
        const auto& stored = settings_[i];
        // An IP zone's credentials are part of what it is: another user on
        // the same address is another zone.
        if (stored && SameZoneSettings(stored->method, wanted.method) && stored->username == wanted.username &&
            stored->password == wanted.password) {
            return i;
        }
    }
    return -1;
}

// While the table has room, the same settings give the same number: an open zone is returned as it
// is, a closed one is opened again under its old number, and new settings take the next number.
// Once an open has succeeded, its number is not passed on to other settings.
int16_t System::OpenZone(const ZoneSettings& settings) {
    if (counter_ >= kZoneCount) {
        KeepReturnCode(kynet::kBadValue);
        return -1;
    }
    int zone = FindOpenZone(settings);
    const bool newNumber = zone < 0;
    if (newNumber) {
        zone = counter_++;
        zones_[zone].zoneID = zone;
    }
    if (zones_[zone].registered) return static_cast<int16_t>(zone);
    if (CommInit(settings, zone)) return static_cast<int16_t>(zone);
    zones_[zone].zoneID = -1;
    // Gives a new number back, so a failed open uses up no place in the table; a number found by
    // its settings was counted before and stays.
    if (newNumber) --counter_;
    return -1;
}

int16_t System::OpenSerialZone(int16_t id, CVControlBaudRate baud, bool keepOpen) {
    ZoneSettings settings;
    settings.method = CVCommMethod{CVCommSetting_SerialPort, baud, "", keepOpen, id, 0};
    return OpenZone(settings);
}

int16_t System::OpenEthernetZone(int16_t id, int32_t mCastFilter) {
    if (mCastFilter != -1) {
        // Multicast filtering is not offered; say why the open failed.
        KeepReturnCode(kynet::kBadValue);
        return -1;
    }
    ZoneSettings settings;
    settings.method = CVCommMethod{CVCommSetting_Ethernet, CVControlBaudRate_9600, "", true, id, 0};
    return OpenZone(settings);
}

int16_t System::OpenConfigFile(const std::string& fullPath) {
    ZoneSettings settings;
    settings.method = CVCommMethod{CVCommSetting_VormFile, CVControlBaudRate_9600, fullPath, false, 0, 0};
    return OpenZone(settings);
}

int16_t System::OpenIPZone(const std::string& ipAddress, const std::string& username, const std::string& password,
                           int32_t port) {
    if (port < 0 || port > 32767) {
        // The port is kept in a 16-bit signed field; a larger one would wrap.
        KeepReturnCode(kynet::kBadValue);
        return -1;
    }
    ZoneSettings settings;
    settings.method =
        CVCommMethod{CVCommSetting_TCP, CVControlBaudRate_9600, ipAddress, true, static_cast<int16_t>(port), 0};
    settings.username = username;
    settings.password = password;
    return OpenZone(settings);
}

bool System::CommInit(const ZoneSettings& settings, int zone) {
    if (!CheckLibraryVersion()) {
        // Replaces a code that the version query itself may have kept, so the caller sees the
        // version check as the reason.
        KeepReturnCode(kynet::kIncompatibleDlls);
        return false;
    }
    // Only the IP zone brings credentials; every other link logs in with the
    // defaults.
    const bool own = settings.method.settingType == CVCommSetting_TCP;
    const std::string user = own ? settings.username : kDefaultUser;
    const std::string password = own ? settings.password : kDefaultPassword;
    // The records only point at the text, so user, password and utility are locals that live until
    // the call has returned.
    kynet::CAuthSettings auth{static_cast<uint32_t>(AuthType_PlainText), user.c_str(), password.c_str()};
    const std::string utility = settings.method.utilityString;
    kynet::CCommMethod method{static_cast<uint32_t>(settings.method.settingType),
                              static_cast<uint32_t>(settings.method.baud),
                              utility.c_str(),
                              static_cast<uint8_t>(settings.method.keepLinkOpen ? 1 : 0),
                              static_cast<uint16_t>(settings.method.comID),
                              nullptr};
    uint32_t handle = 0;
    uint32_t code = 0;
    try {
        code = Bind<kynet::CommInit>(kynet::kCommInit)(&method, &auth, &handle);
    } catch (const std::exception&) {
        return false; // library or export missing
    }
    if (code != kynet::kSuccess) {
        KeepReturnCode(code);
        return false;
    }
    // Stored only after success, so FindOpenZone does not match settings that have never opened.
    settings_[zone] = settings;
    zones_[zone].handleValue = static_cast<int32_t>(handle);
    zones_[zone].registered = true;
    return true;
}

void System::CloseZone(int16_t zoneID) {
    // Only a zone this object opened is closed: a number never handed out
    // (or one already closed) would otherwise reach another zone's handle.
    if (zoneID < 0 || zoneID >= counter_ || !zones_[zoneID].registered) return;
    uint32_t code = 0;
    try {
        code = Bind<kynet::CommDestroy>(kynet::kCommDestroy)(ZoneHandlePtr(zoneID));
    } catch (const std::exception&) {
        return;
    }
    // When the library refuses, the zone stays registered and can be closed again. On success the
    // number and settings remain, which lets the same settings return to this entry.
    if (code == kynet::kSuccess) zones_[zoneID].registered = false;
    else KeepReturnCode(code);
}

// --- versions ---------------------------------------------------------------

std::optional<std::string> System::GetLibraryVersionString() {
    try {
        auto* getVersion = Bind<kynet::GetLibraryVersion>(kynet::kGetLibraryVersion);
        // Room for 8 characters and the terminator; strnlen below bounds the read even if all 9
        // bytes are filled.
        char buffer[9];
        std::memset(buffer, 0, sizeof buffer); // the fill: whatever the library leaves is cut
        const uint32_t code = getVersion(buffer, sizeof buffer);
        if (code != kynet::kSuccess) {
            KeepReturnCode(code);
            return std::nullopt;
        }
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    } catch (const std::exception&) {
        // The library or its export is missing: the version is unknown.
        return std::nullopt;
    }
}

std::string System::Version() {
    const auto library = GetLibraryVersionString();
    return (library ? *library : std::string("Unknown")) + "-" + kOwnVersion;
}

std::optional<std::string> System::LibraryVersion() {
    const std::string version = Version();
    const std::string library = version.substr(0, version.find('-'));
    if (library == "Unknown") return std::nullopt;
    return library;
}

std::string System::MinimumKynetLibVersion() {
    const std::string version = Version();
    return version.substr(0, version.find('-'));
}

// Accepts 1.5 with a patch of 18 or more. The parts are compared as numbers, so "1.5.9" fails
// although 9 sorts after 1 as text, and "1.6.0" fails because the first two parts must match
// exactly. Fewer than three numbers fail too, while text after the third is ignored: "1.5.20b"
// passes.
bool System::CheckLibraryVersion() {
    const auto version = LibraryVersion();
    if (!version) return false;
    int parts[3] = {};
    const char* at = version->data();
    const char* end = at + version->size();
    for (int i = 0; i < 3; ++i) {
        const auto [next, ec] = std::from_chars(at, end, parts[i]);
        if (ec != std::errc() || next == at) return false;
        at = next;
        if (i < 2) {
            if (at == end || *at != '.') return false;
            ++at;
        }
    }
    return parts[0] == 1 && parts[1] == 5 && parts[2] >= 18;
}

// The first part that differs decides: 1.0.99 is met because minor 0 is below 1, whatever the
// patch, while 1.1.12 is not, as 12 is above 11.
bool System::MinimumVersion(int16_t major, int16_t minor, int16_t patch) const {
    if (major != kMajor) return major < kMajor;
    if (minor != kMinor) return minor < kMinor;
    return patch <= kPatch;
}

// --- return codes -----------------------------------------------------------

std::string System::TranslateReturnType(double error) {
    double code = error;
    // Both forms of a code are accepted: 4278190080 from lastError becomes -16777216 here, and a
    // negative value stays.
    if (code >= 2147483648.0) code -= 4294967296.0;
    // Written as a negated test so that NaN, which fails both comparisons, is refused too; casting
    // it to int32_t would be undefined.
    if (!(code >= -2147483648.0 && code <= 2147483647.0)) return "";
    char buffer[256] = {};
    try {
        // The library is told 255 of the 256 bytes, which leaves a zero at the end. The clamp
        // turns a negative length into an empty text and keeps a large one inside the buffer.
        const int length = Bind<kynet::TranslateReturnType>(kynet::kTranslateReturnType)(
            static_cast<uint32_t>(static_cast<int32_t>(code)), buffer, 255);
        return std::string(buffer, static_cast<size_t>(std::clamp(length, 0, 255)));
    } catch (const std::exception&) {
        return "";
    }
}

std::string System::LastErrorMsg() {
    return TranslateReturnType(lastError()) + " Last System Error: " +
           Utility::SystemErrorText(Utility::LastSystemError());
}

// --- capture log ------------------------------------------------------------

void System::ShowMessage(const std::string& text) {
    if (messageHook_) messageHook_(text);
    else std::cerr << text << '\n';
}

bool System::SetLogFilePath(const std::string& path, bool overwriteExisting, const std::string& extension) {
    if (!plat::EqualsNoCase(extension, ".acp")) {
        ShowMessage("Only .acp logging extensions supported.");
        KeepReturnCode(kynet::kFileOpenFailed);
        return false;
    }
    if (!overwriteExisting) {
        ShowMessage("Appending to log file not supported yet.");
        KeepReturnCode(kynet::kFileOpenFailed);
        return false;
    }
    std::string folder = path;
    // Drops one trailing backslash so that the join below does not double it: "c:\" goes to the
    // library as "c:" and is kept as "c:\KynetLib.acp".
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    uint32_t code = 0;
    try {
        code = Bind<kynet::SetLogFilePath>(kynet::kSetLogFilePath)(folder.c_str());
    } catch (const std::exception&) {
        return false;
    }
    if (code != kynet::kSuccess) {
        KeepReturnCode(code);
        return false;
    }
    // Changes only after the library has accepted the folder, so a failed call leaves the earlier
    // path in LogFilePath.
    logFilePath_ = folder + "\\KynetLib.acp";
    return true;
}

} // namespace corvane
