/*
 * Holds one creator for each serial dialog in a function-local static, which Register replaces and
 * the Create methods call for a new dialog at each request.
 */
#include "SerialDialogs.h"

namespace tdl {

namespace {
SerialDialogs::SettingsCreator& Settings() {
    static SerialDialogs::SettingsCreator creator;
    return creator;
}
SerialDialogs::NoCommCreator& NoComm() {
    static SerialDialogs::NoCommCreator creator;
    return creator;
}
} // namespace

void SerialDialogs::Register(SettingsCreator settings, NoCommCreator noComm) {
    Settings() = std::move(settings);
    NoComm() = std::move(noComm);
}

void SerialDialogs::Clear() { Register({}, {}); }

std::unique_ptr<ISerialSettingsDialog> SerialDialogs::CreateSerialSettings() {
    // Calling an empty std::function throws, so it is tested first.
    return Settings() ? Settings()() : nullptr;
}

std::unique_ptr<INoCommHelpDialog> SerialDialogs::CreateNoCommHelp() { return NoComm() ? NoComm()() : nullptr; }

} // namespace tdl
