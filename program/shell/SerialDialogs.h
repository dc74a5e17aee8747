#pragma once
// The serial link's two dialogs as the wizards use them: the serial-settings
// dialog and the no-communication help. The serial link's subsystem registers
// their creators; until it does, Available() is false and a wizard path that
// needs a dialog tells the operator so instead of pretending.
// GUI thread only; Show is modal.
#include "CorvaneTypes.h"

#include <functional>
#include <memory>

class QWidget;

namespace tdl {

class ISerialSettingsDialog {
public:
    virtual ~ISerialSettingsDialog() = default;
    // Fills the port and baud lists and the keep-link-open box.
    virtual void SetCommSettings(const corvane::CVCommMethod& settings) = 0;
    virtual void ShowModal(QWidget* owner) = 0;
    virtual void Unload() = 0;
    // Raised inside ShowModal.
    std::function<void(const corvane::CVCommMethod&)> CommSettingsChanged;
    std::function<void()> UserCancelled;
};

class INoCommHelpDialog {
public:
    virtual ~INoCommHelpDialog() = default;
    virtual void InitSettings(const corvane::CVCommMethod& settings) = 0;
    virtual void ShowModal(QWidget* owner) = 0;
    // Raised inside ShowModal.
    std::function<void(const corvane::CVCommMethod&)> SettingsChanged;
    std::function<void()> UserCancelled;
};

class SerialDialogs {
public:
    using SettingsCreator = std::function<std::unique_ptr<ISerialSettingsDialog>()>;
    using NoCommCreator = std::function<std::unique_ptr<INoCommHelpDialog>()>;

    static void Register(SettingsCreator settings, NoCommCreator noComm);
    static void Clear();
    // Empty when not registered.
    static std::unique_ptr<ISerialSettingsDialog> CreateSerialSettings();
    static std::unique_ptr<INoCommHelpDialog> CreateNoCommHelp();

    // What a wizard shows when a dialog of the serial link is missing.
    static constexpr const char* kNotAvailableText =
        "The serial link's dialogs are not available in this version of Tindrel.";
};

} // namespace tdl
