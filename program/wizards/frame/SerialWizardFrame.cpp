/*
 * Connects a wizard's slider and element list to registers on a board reached over a serial link
 * or stood in for by a demo device. Selecting an element reads it through ReadElement and places
 * the slider; moving the slider records an undo value and writes through WriteElement. Both
 * transfers first pass EnsureConnected, and both clear the failure count that the link's events
 * raise and look at it afterwards, because a transfer can fail without an exception. The element
 * name, undo value and last value belong together and describe what the slider shows. The derived
 * wizard has to build its menus and bind the serial items before any link command or transfer
 * runs.
 */
#include "SerialWizardFrame.h"

#include "ElementRegisters.h"
#include "ElementValueText.h"

#include "error/ProgramError.h"
#include "model/ConnectToProduct.h"
#include "model/RuntimeError.h"
#include "model/TindrelData.h"
#include "shell/AppState.h"
#include "text/TextCase.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace tdl {

// The link would otherwise keep this window as the receiver of its events after the window is
// gone.
SerialWizardFrame::~SerialWizardFrame() { ReleaseSerialLink(); }

// Item gives nullptr for a name the menu table lacks. EnableLinkCommands uses StartLogging,
// SyncToFlash and RestoreFlash without a check, so these three must be in the table.
void SerialWizardFrame::BindSerialItems() {
    SerialPortSettings = Item("SerialPortSettings");
    Enable_DisableCOM = Item("Enable_DisableCOM");
    StartLogging = Item("StartLogging");
    SyncToFlash = Item("SyncToFlash");
    RestoreFlash = Item("RestoreFlash");
}

void SerialWizardFrame::BindSerialWizard(std::shared_ptr<IConfigController> controller,
                                         std::shared_ptr<IDevice> device, std::shared_ptr<IWizardHost> host) {
    // The arguments are moved away here, so everything below works on the members.
    BindWizard(std::move(controller), std::move(device), std::move(host));
    deviceType_ = m_device ? m_device->DeviceType() : std::string();
    if (deviceType_ == "SerialKynet") {
        HoldSerialLink();
        // The settings go in before this method returns, so a later connect finds the port and its
        // parameters already set.
        if (ehSerialKynet) ehSerialKynet->SetCommParameters(AppState::Instance().serialSettings);
    }
    if (host_) host_->SetPrefAutoLoadOnOpen(true);
}

bool SerialWizardFrame::LoadSettingsFromFile(const std::string& path, bool autoLoad, const char* source) {
    if (host_) host_->SetPrefAutoLoadOnOpen(autoLoad);
    bool loaded = false;
    // Used when the load returns false without raising an error; a ProgramError replaces it with
    // its own description.
    std::string refusal = "the settings could not be loaded";
    try {
        loaded = m_controller->InitDeviceFromFile(path);
    } catch (const plat::ProgramError& e) {
        refusal = e.Description();
    } catch (...) {
        // Other errors go on to the caller, so the flag must be put back before the rethrow; the
        // line after the try block is not reached then.
        if (host_) host_->SetPrefAutoLoadOnOpen(true);
        throw;
    }
    if (host_) host_->SetPrefAutoLoadOnOpen(true);
    if (!loaded) OpenRefused(path, refusal, source);
    return loaded;
}

void SerialWizardFrame::EnableLinkCommands(bool enabled) {
    for (QMenu* menu : {File, Edit}) {
        menu->setEnabled(enabled);
        // The title in the menu bar is drawn from the menu's action, so the action is switched
        // together with the menu.
        menu->menuAction()->setEnabled(enabled);
    }
    SyncToFlash->setEnabled(enabled);
    RestoreFlash->setEnabled(enabled);
    StartLogging->setEnabled(enabled);
}

// --- data files -------------------------------------------------------------

void SerialWizardFrame::SettingsRestored(const std::string& status, const std::string& title) {
    if (!m_dataFilePath.empty()) {
        // Without a current path the next Save goes to Save As, so the old file is not overwritten
        // with settings it did not hold.
        m_dataFilePath.clear();
        SetCaption("Tindrel");
    }
    SelectElement(ListView1->currentItem());
    host_->UpdateAllViews(*this, 0, "");
    // Set after SelectElement, which ends a successful selection by clearing the status message.
    ShowStatusMessage(status);
    plat::Ui().Message("Success restoring settings.", plat::MsgButtons::OK, title, plat::MsgIcon::Information);
}

void SerialWizardFrame::HoldSerialLink() {
    // The cast gives null for a device that is no serial link; the old link is then released and
    // none is held.
    auto* link = dynamic_cast<ISerialLink*>(m_device.get());
    // The same link again would otherwise be released and subscribed a second time.
    if (link == ehSerialKynet) return;
    ReleaseSerialLink();
    ehSerialKynet = link;
    if (ehSerialKynet) ehSerialKynet->SubscribeSerial(this);
}

void SerialWizardFrame::ReleaseSerialLink() {
    // The pointer does not own the link; it only marks where this window is subscribed, so the two
    // lines belong together.
    if (ehSerialKynet) ehSerialKynet->UnsubscribeSerial(this);
    ehSerialKynet = nullptr;
}

int32_t SerialWizardFrame::ComID() const { return AppState::Instance().serialSettings.comID; }

void SerialWizardFrame::SetComCaption(bool disable) {
    Enable_DisableCOM->setText(
        QString::fromStdString((disable ? "&Disable COM" : "&Enable COM") + std::to_string(ComID())));
}

void SerialWizardFrame::ShowComState() {
    // Called from EnsureConnected too, which may run for a demo device, where the caption has no
    // port to follow.
    if (ehSerialKynet && m_device && Enable_DisableCOM) SetComCaption(m_device->IsConnected());
}

// Returns true only with a link that was already up, or that was connected and passed CheckLink
// just now. On failure the slider is put back through Undo_Click, whose WriteElement comes back
// here and stops at the first test, so the two methods do not call each other endlessly.
bool SerialWizardFrame::EnsureConnected() {
    if (!m_device) return false;
    // The operator has just given up on the link (Cancel to its retry
    // question, No to changing the settings): nothing is asked of it again
    // until the next command.
    if (linkGivenUp_ || UndoingAfterFailure()) {
        ShowStatusMessage("Communication failure");
        return false;
    }
    if (!m_device->IsConnected()) {
        // Stays false when connecting or checking raises an error, so an exception and a plain
        // refusal take the same path below.
        bool verified = false;
        try {
            ConnectToProduct(*m_device, *m_controller);
            verified = CheckLink();
        } catch (...) {
        }
        if (!verified) {
            ShowComState();
            ShowStatusMessage("Communication failure");
            // The undo's own write finds the link given up and sends nothing.
            UndoOnceAfterFailure([this] { Undo_Click(); });
            return false;
        }
    }
    // Reached with a link that was already up as well, so commands switched off by an earlier
    // ShowCommFailure come back with the next transfer.
    EnableLinkCommands(true);
    ShowLinkPicture();
    ShowBoardVersion();
    return true;
}

void SerialWizardFrame::ShowLinkPicture() {
    if (deviceType_ == "Demo device") SetConnectedPicture("demo_on_grey.jpg");
    else if (deviceType_ == "SerialKynet") SetConnectedPicture("connected_on_grey.jpg");
}

void SerialWizardFrame::Enable_DisableCOM_Click() {
    if (!m_device) return;
    // The caption holds the state the operator saw, so it decides the direction of the click. With
    // port 3 it reads "&Disable COM3" or "&Enable COM3"; SetComCaption must keep both prefixes in
    // step with the searches here.
    const std::string caption = Enable_DisableCOM->text().toStdString();
    if (caption.find("&Disable COM") != std::string::npos) {
        if (m_device->IsConnected()) m_device->Disconnect();
    } else if (caption.find("&Enable COM") != std::string::npos && !m_device->IsConnected()) {
        ConnectToProduct(*m_device, *m_controller);
        // ConnectToProduct may return without an error and still leave the link down, so the
        // device itself is asked.
        if (!m_device->IsConnected()) {
            plat::Ui().Message("Unable to connect to COM" + std::to_string(ComID()));
            SetComCaption(false);
        }
    }
    // Whatever the events said: the caption names what the next click does.
    ShowComState();
}

void SerialWizardFrame::StartLogging_Click() {
    if (!ehSerialKynet) {
        if (deviceType_ == "Demo device") plat::Ui().Message("Logging not supported in demo mode.");
        else plat::Ui().Message("Logging not supported for unintialized ehSerialKynet");
        return;
    }
    if (ehSerialKynet->StartLogging(ProgramFolder())) {
        // An item must be checkable before it can carry a tick.
        StartLogging->setCheckable(true);
        StartLogging->setChecked(true);
    } else {
        plat::Ui().Message("Tried but failed to start logging on " + ProgramFolder());
    }
}

void SerialWizardFrame::SerialPortSettings_Click() {
    // The dialog survives a cancel when keepSettingsDialogOnCancel_ is set, so its callbacks are
    // attached only when it is created.
    if (!m_serialDlg) {
        m_serialDlg = SerialDialogs::CreateSerialSettings();
        if (!m_serialDlg) {
            plat::Ui().Message(SerialDialogs::kNotAvailableText);
            return;
        }
        // Runs when the dialog reports new settings: they are stored for the whole program, handed
        // to the link, and then the wizard sets its product up again.
        m_serialDlg->CommSettingsChanged = [this](const corvane::CVCommMethod& settings) {
            AppState::Instance().serialSettings = settings;
            if (ehSerialKynet) ehSerialKynet->SetCommParameters(AppState::Instance().serialSettings);
            SerialSettingsApplied();
        };
        m_serialDlg->UserCancelled = [this] { m_serialSettingsCancelled = true; };
    }
    // Cleared before the loop, since a kept dialog may have set it during the previous command.
    m_serialSettingsCancelled = false;
    m_serialDlg->SetCommSettings(AppState::Instance().serialSettings);
    bool gaveUp = false;
    for (;;) {
        m_serialDlg->ShowModal(this);
        if (m_serialSettingsCancelled) {
            // Returns before the dialog is unloaded and before the refresh, so the window stays
            // exactly as it was.
            if (keepSettingsDialogOnCancel_) return;
            break;
        }
        // Reached when the dialog closed without a cancel. A failed check leads to the question
        // below, and Yes shows the same dialog again with what was entered.
        if (VerifySerialSettings()) break;
        ShowCommFailure();
        if (plat::Ui().Message("Unable to communicate to hardware. Do you want to continue to change the "
                               "communication settings?",
                               plat::MsgButtons::YesNo) != plat::MsgAnswer::Yes) {
            gaveUp = true;
            break;
        }
    }
    m_serialDlg->Unload();
    m_serialDlg.reset();
    // After the operator's No the refresh shows what the window holds and
    // does not try the link again.
    const bool wasGivenUp = linkGivenUp_;
    // Set only for the refresh that follows. UpdateUI catches its own errors, so the line after it
    // puts the earlier value back.
    linkGivenUp_ = linkGivenUp_ || gaveUp;
    UpdateUI(0, "");
    linkGivenUp_ = wasGivenUp;
}

bool SerialWizardFrame::DeviceAnswers() {
    try {
        return m_device->VerifyCommunications(0, 0);
    } catch (const plat::ProgramError& e) {
        // ProgramError is handled first because its text comes from Description() and not from
        // what().
        plat::Ui().Message("Unexpected error: " + e.Description());
    } catch (const std::exception& e) {
        plat::Ui().Message(std::string("Unexpected error: ") + e.what());
    }
    return false;
}

// --- link state and events ------------------------------------------------

void SerialWizardFrame::ShowCommFailure() {
    // Callers with a more exact status text, such as the fail step in SelectElement, must set it
    // after this call, which writes the status bar itself.
    ShowValueWarning("Communication Failure");
    ShowStatusMessage("Communication to device lost");
    SetConnectedPicture("brokenlink_on_grey.jpg");
    // LoadHelpTip joins the name to its own HelpTips folder; an absolute path on the right of that
    // join replaces the left side, so a full path works there too.
    LoadHelpTip((std::filesystem::path(ProgramFolder()) / "HelpTips" / commFailureHelpTip_).string());
    EnableLinkCommands(false);
}

void SerialWizardFrame::Connected() {
    ShowStatusMessage("Serial port connected on COM " + std::to_string(ComID()));
    if (ehSerialKynet) {
        SetComCaption(true);
        // The port's settings stay closed while the link is up; Disconnected opens them again.
        SerialPortSettings->setEnabled(false);
    }
    if (host_) {
        host_->SetKynetID(m_device ? m_device->ProductID() : 0);
        if (host_->AdvancedViewVisible()) host_->UpdateAdvancedView(0, "");
    }
    // Hint 0 selects the current element again, which reads its value from the board that has just
    // connected.
    UpdateUI(0, "");
}

void SerialWizardFrame::Disconnected() {
    ShowCommFailure();
    if (OffersReconnect()) {
        SetComCaption(false);
        SerialPortSettings->setEnabled(true);
    }
}

// The four transfer events only count. WriteElement and ReadElement set the counts to 0 before a
// transfer and treat any failure counted by its end as a failure of the whole transfer.
void SerialWizardFrame::ReadFailure(int32_t, int32_t) { ++m_failureCount; }

void SerialWizardFrame::ReadSuccess(int32_t, int32_t) { ++m_successCount; }

void SerialWizardFrame::WriteFailure(int32_t, int32_t) { ++m_failureCount; }

void SerialWizardFrame::WriteSuccess(int32_t, int32_t) {
    ++m_successCount;
    MarkModified();
}

// --- slider ---------------------------------------------------------------

void SerialWizardFrame::SetScrollRange(int32_t value, int32_t maximum, int32_t minimum) {
    // Widened first, because 2147483647 minus a negative minimum would overflow 32 bits.
    const int64_t span = std::llabs(static_cast<int64_t>(maximum) - minimum);
    if (value < minimum || value > maximum) {
        HScroll1->setRange(1, 1);
        HScroll1->setValue(1);
        throw plat::ProgramError(kErrValueOutOfRange, formName_ + "::SetScrollRange", "Value out of range");
    }
    // The slider's fields are 16-bit.
    if (maximum > INT16_MAX || minimum < INT16_MIN) throw RuntimeError(plat::kErrOverflow);
    // Changing the limits can already move the slider, as Qt clamps the current value to the new
    // range; SelectElement therefore holds its ProgramMove around the whole call.
    HScroll1->setMaximum(maximum);
    HScroll1->setMinimum(minimum);
    // The checks above keep both ends within 16 bits, so the span is at most 32767 + 32768 = 65535
    // and the cast loses nothing.
    HScroll1->setPageStep(PageStepFor(static_cast<int32_t>(span)));
    HScroll1->setSingleStep(1);
    HScroll1->setValue(value);
}

void SerialWizardFrame::HScroll1_Change() {
    QListWidgetItem* item = ListView1->currentItem();
    // No element selected, or not the one the slider shows: nothing to record or write.
    if (!item) return;
    const std::string selected = item->text().toStdString();
    if (selected != m_elementName) return;
    // The last value moves into the undo value only from the second change on. After a selection
    // at 10 the pair is (10, -1); a move to 12 makes it (10, 12), and a further move to 15 makes
    // it (12, 15), so Undo returns to 12.
    if (m_lastValue != -1) m_undoValue = m_lastValue;
    m_lastValue = HScroll1->value();
    Undo->setEnabled(true);
    const int32_t value = HScroll1->value();
    ShowValueText(ElementValueText::FormatValueText(selected, value));
    // While m_updating is set the move is still shown and recorded, but nothing is sent to the
    // board.
    if (!m_updating) WriteElement(selected, value);
}

void SerialWizardFrame::Undo_Click() {
    if (m_undoValue == -1 || m_undoValue == HScroll1->value()) {
        ShowStatusMessage("Nothing to undo");
        return;
    }
    ShowStatusMessage("Undoing " + m_elementName);
    // Copied because the slider's move below can run HScroll1_Change, which overwrites
    // m_undoValue.
    const int32_t value = m_undoValue;
    // A failed write is reported inside WriteElement and not to this method, so the slider goes
    // back either way. EnsureConnected relies on this: after a failed change from 10 to 12 the
    // slider shows 10 again.
    WriteElement(m_elementName, value);
    {
        // Written just above: the slider follows.
        std::optional<ProgramMove> quiet;
        // The optional lets the guard last to the end of this block, yet exist only when the move
        // is not to be written a second time.
        if (!undoMoveWritesAgain_) quiet.emplace(*this);
        HScroll1->setValue(value);
    }
    ShowValueText(ElementValueText::FormatValueText(m_elementName, HScroll1->value()));
    // Reset after the slider's move, since HScroll1_Change may have recorded a new undo value and
    // enabled Undo during it.
    m_undoValue = -1;
    Undo->setEnabled(false);
}

// --- element selection and refresh -----------------------------------------

void SerialWizardFrame::ClearSliderElement() {
    // With an empty name HScroll1_Change finds no match with the selected item, so moves of the
    // slider are neither recorded nor written.
    m_elementName.clear();
    m_undoValue = -1;
    m_lastValue = -1;
    Undo->setEnabled(false);
}

void SerialWizardFrame::SelectElement(QListWidgetItem* item) {
    plat::BusyCursor busy;
    const std::string text = item ? item->text().toStdString() : std::string();
    auto fail = [&] {
        ShowCommFailure();
        if (item) ShowStatusMessage("Failed to get current status of " + text + " setting.");
    };
    if (!EnsureConnected()) {
        fail();
        return;
    }
    // Picture, help and description are extras; an error in them does not keep the value from
    // being read and shown.
    try {
        Picture1->setPixmap(GetProductPicture(text));
        ShowElementHelp(text);
        ShowElementDescription(text);
    } catch (...) {
    }
    if (!ValueTargetChosen()) return;
    int32_t value = 0, maximum = 0, minimum = 0;
    try {
        // A missing item ends in the catch below: the lost link is shown, but fail names no
        // element in the status bar.
        if (!item) throw RuntimeError(kErrObjectNotSet);
        // The read comes first, because ElementMaximum and ElementMinimum look at the failure
        // count it leaves.
        value = ReadElement(text);
        maximum = ElementMaximum(text);
        minimum = ElementMinimum(text);
    } catch (...) {
        fail();
        return;
    }
    // The board answered: an element the slider refuses is the slider's
    // limit, not a lost link.
    if (SliderRefuses(text, maximum)) return;
    try {
        {
            // A selection shows the element's value; it never writes to the board.
            ProgramMove quiet(*this);
            SetScrollRange(value, maximum, minimum);
        }
        HScroll1->setEnabled(true);
        ShowStatusMessage("");
        ShowValueText(ElementValueText::FormatValueText(text, HScroll1->value()));
        // Set only after the slider has its new range and value. Until then the name is still that
        // of the previous element, so HScroll1_Change does not take the move for a change to the
        // new one.
        m_elementName = text;
        m_undoValue = HScroll1->value();
        // Marks that the operator has made no change yet, so the first move keeps the value read
        // from the board as the undo value.
        m_lastValue = -1;
    } catch (const plat::ProgramError& e) {
        // Any other error, such as a range beyond the slider's 16 bits, is treated like a failed
        // read.
        if (e.Number() != kErrValueOutOfRange) {
            fail();
            return;
        }
        // The board answered; its value is only not one the element can show.
        ClearSliderElement();
        ShowRangeFailure(text, value, minimum, maximum);
    } catch (...) {
        fail();
    }
}

void SerialWizardFrame::UpdateUI(int32_t hint, const std::string& name) {
    try {
        QListWidgetItem* item = ListView1->currentItem();
        if (!item) return;
        const std::string selected = item->text().toStdString();
        auto readIntoSlider = [this, &selected] {
            // Read before the guard is made and before the slider is touched, so a failed read
            // leaves the old position standing.
            const int32_t value = ReadElement(selected);
            ProgramMove quiet(*this);
            HScroll1->setValue(value);
        };
        if (hint == 2 && plat::EqualsNoCase(name, selected)) {
            readIntoSlider();
        } else if (hint == 0) {
            if (refreshIsOwnMove_) m_updating = true;
            SelectElement(item);
            if (refreshIsOwnMove_) m_updating = false;
        } else if (hint == 1) {
            auto property = m_controller->GetPropertyByName(selected);
            if (!property) return;
            // An element may be spread over several registers; a match with one of them is enough,
            // as the read fetches all its bit sets at once.
            for (int16_t i = 0; i < property->BitsetCount(); ++i) {
                if (plat::EqualsNoCase(property->GetBitset(i)->ParentRegister(), name)) {
                    readIntoSlider();
                    break;
                }
            }
        }
    } catch (...) {
        // A refresh that fails leaves the window as it was.
    }
    // Repeated here for the case that SelectElement raised an error and the reset after it was
    // skipped.
    if (refreshIsOwnMove_) m_updating = false;
}

// --- element values on the board --------------------------------------------

plat::ProgramError SerialWizardFrame::ReadFailed() const {
    // One error number for each kind of failed read lets ReadElement recognise its own error and
    // pass it on unchanged.
    return plat::ProgramError(kErrReadFailed, formName_ + "::ReadElement", "Unable to read the element");
}

void SerialWizardFrame::WriteElement(const std::string& name, int32_t value) {
    m_failureCount = 0;
    m_successCount = 0;
    plat::BusyCursor busy;
    if (!EnsureConnected()) {
        ShowCommFailure();
        return;
    }
    try {
        // Raises an error for an unknown element, so the write below is not started for it.
        ShowElementHelp(name);
        ElementRegisters::Write(*m_controller, name, value, *m_device,
                                [this](const RegisterObject& reg) { return RegisterAddress(reg); });
        if (m_failureCount < 1) {
            // Hint 2 tells the views that this one element has changed, so they need to read only
            // that element again.
            host_->UpdateAllViews(*this, 2, name);
            MarkModified();
            return;
        }
    } catch (...) {
    }
    // Reached when the transfer raised an error or when the link counted at least one failure.
    ShowCommFailure();
}

int32_t SerialWizardFrame::ReadElement(const std::string& name) {
    m_failureCount = 0;
    m_successCount = 0;
    plat::BusyCursor busy;
    try {
        if (!EnsureConnected()) throw ReadFailed();
        const int32_t result = ElementRegisters::Read(*m_controller, name, *m_device,
                                                      [this](const RegisterObject& reg) { return RegisterAddress(reg); });
        // A failed register read may show only in the count, and the value put together from it
        // must not be used.
        if (m_failureCount != 0) throw ReadFailed();
        return result;
    } catch (const plat::ProgramError& e) {
        // The method's own error passes unchanged; every other one becomes the same read error, so
        // callers have a single case to handle.
        if (e.Number() == kErrReadFailed) throw;
        throw ReadFailed();
    } catch (...) {
        throw ReadFailed();
    }
}

int32_t SerialWizardFrame::ElementMaximum(const std::string& name) {
    if (!m_controller->GetPropertyByName(name)) throw RuntimeError(kErrObjectNotSet);
    // The count is the one left by the last transfer, so this belongs directly after a
    // ReadElement. An element of 10 bits then gives 1023.
    if (m_failureCount != 0) throw ReadFailed();
    return ElementRegisters::Maximum(*m_controller, name);
}

int32_t SerialWizardFrame::ElementMinimum(const std::string& name) {
    if (!m_controller->GetPropertyByName(name)) throw RuntimeError(kErrObjectNotSet);
    // The same checks as for the maximum, though the answer is fixed, so both fail under the same
    // conditions.
    if (m_failureCount != 0) throw ReadFailed();
    return 0;
}

} // namespace tdl
