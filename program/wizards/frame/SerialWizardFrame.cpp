#include "SerialWizardFrame.h"

#include "error/ProgramError.h"
#include "model/ConnectToProduct.h"
#include "shell/AppState.h"
#include "ui/Ui.h"

#include <QAction>

namespace tdl {

SerialWizardFrame::~SerialWizardFrame() { ReleaseSerialLink(); }

void SerialWizardFrame::BindSerialItems() {
    SerialPortSettings = Item("SerialPortSettings");
    Enable_DisableCOM = Item("Enable_DisableCOM");
    StartLogging = Item("StartLogging");
}

void SerialWizardFrame::HoldSerialLink() {
    auto* link = dynamic_cast<ISerialLink*>(m_device.get());
    if (link == ehSerialKynet) return;
    ReleaseSerialLink();
    ehSerialKynet = link;
    if (ehSerialKynet) ehSerialKynet->SubscribeSerial(this);
}

void SerialWizardFrame::ReleaseSerialLink() {
    if (ehSerialKynet) ehSerialKynet->UnsubscribeSerial(this);
    ehSerialKynet = nullptr;
}

int32_t SerialWizardFrame::ComID() const { return AppState::Instance().serialSettings.comID; }

void SerialWizardFrame::SetComCaption(bool disable) {
    Enable_DisableCOM->setText(
        QString::fromStdString((disable ? "&Disable COM" : "&Enable COM") + std::to_string(ComID())));
}

void SerialWizardFrame::ShowComState() {
    if (ehSerialKynet && m_device && Enable_DisableCOM) SetComCaption(m_device->IsConnected());
}

bool SerialWizardFrame::EnsureConnected() {
    if (!m_device) return false;
    // The operator has just given up on the link (Cancel to its retry
    // question, No to changing the settings): nothing is asked of it again
    // until the next command.
    if (linkGivenUp_) {
        ShowStatusMessage("Communication failure");
        return false;
    }
    if (!m_device->IsConnected()) {
        bool verified = false;
        try {
            ConnectToProduct(*m_device, *m_controller);
            verified = CheckLink();
        } catch (...) {
        }
        if (!verified) {
            ShowComState();
            ShowStatusMessage("Communication failure");
            // The undo restores the last change; its own write finds the
            // link given up and sends nothing.
            if (!linkGivenUp_) {
                linkGivenUp_ = true;
                try {
                    UndoLastChange();
                } catch (...) {
                }
                linkGivenUp_ = false;
            }
            return false;
        }
    }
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
    const std::string caption = Enable_DisableCOM->text().toStdString();
    if (caption.find("&Disable COM") != std::string::npos) {
        if (m_device->IsConnected()) m_device->Disconnect();
    } else if (caption.find("&Enable COM") != std::string::npos && !m_device->IsConnected()) {
        ConnectToProduct(*m_device, *m_controller);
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
        StartLogging->setCheckable(true);
        StartLogging->setChecked(true);
    } else {
        plat::Ui().Message("Tried but failed to start logging on " + ProgramFolder());
    }
}

void SerialWizardFrame::SerialPortSettings_Click() {
    if (!m_serialDlg) {
        m_serialDlg = SerialDialogs::CreateSerialSettings();
        if (!m_serialDlg) {
            plat::Ui().Message(SerialDialogs::kNotAvailableText);
            return;
        }
        m_serialDlg->CommSettingsChanged = [this](const corvane::CVCommMethod& settings) {
            AppState::Instance().serialSettings = settings;
            if (ehSerialKynet) ehSerialKynet->SetCommParameters(AppState::Instance().serialSettings);
            SerialSettingsApplied();
        };
        m_serialDlg->UserCancelled = [this] { m_serialSettingsCancelled = true; };
    }
    m_serialSettingsCancelled = false;
    m_serialDlg->SetCommSettings(AppState::Instance().serialSettings);
    bool gaveUp = false;
    for (;;) {
        m_serialDlg->ShowModal(this);
        if (m_serialSettingsCancelled) {
            if (keepSettingsDialogOnCancel_) return;
            break;
        }
        if (VerifySerialSettings()) break;
        ShowLinkLost();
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
    linkGivenUp_ = linkGivenUp_ || gaveUp;
    UpdateUI(0, "");
    linkGivenUp_ = wasGivenUp;
}

bool SerialWizardFrame::DeviceAnswers() {
    try {
        return m_device->VerifyCommunications(0, 0);
    } catch (const plat::ProgramError& e) {
        plat::Ui().Message("Unexpected error: " + e.Description());
    } catch (const std::exception& e) {
        plat::Ui().Message(std::string("Unexpected error: ") + e.what());
    }
    return false;
}

} // namespace tdl
