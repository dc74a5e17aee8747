#include "netlink/RegisterSerialKynet.h"

#include <QApplication>
#include <QEventLoop>

#include "netlink/SerialKynet.h"
#include "netlink/forms/NoCommHelp.h"
#include "netlink/forms/QueryProgress.h"
#include "netlink/forms/SerialSettings.h"
#include "shell/AppState.h"
#include "shell/SerialDialogs.h"
#include "shell/StartupSeams.h"
#include "ui/qt/ProgramEnd.h"

namespace tdl {

void RegisterSerialKynet() {
    StartupSeams::Instance().RegisterLink(SerialKynet::kDeviceType, []() -> std::shared_ptr<IDevice> {
        SerialKynet::Hooks hooks;
        hooks.makeWaitWindow = []() -> std::unique_ptr<plat::WaitWindow> {
            return std::make_unique<QueryProgress>();
        };
        // While the link waits: windows repaint, and the operator reaches the
        // wait window (application-modal) and nothing else. Until it is up
        // input stays queued; device notices are left for later. A
        // termination signal, whose notice is left for later too, ends the
        // program here.
        hooks.serveEvents = [] {
            plat::EndOnPendingTerminationSignal();
            QEventLoop::ProcessEventsFlags flags = QEventLoop::ExcludeSocketNotifiers;
            if (!qobject_cast<QueryProgress*>(QApplication::activeModalWidget()))
                flags |= QEventLoop::ExcludeUserInputEvents;
            QCoreApplication::processEvents(flags);
        };
        hooks.settings = AppState::Instance().serialSettings;
        auto link = SerialKynet::Create(std::move(hooks));
        AppState::Instance().libraryVersionText = link->LibraryVersionText();
        return link;
    });
    SerialDialogs::Register([] { return std::unique_ptr<ISerialSettingsDialog>(std::make_unique<SerialSettings>()); },
                            [] { return std::unique_ptr<INoCommHelpDialog>(std::make_unique<NoCommHelp>()); });
}

} // namespace tdl
