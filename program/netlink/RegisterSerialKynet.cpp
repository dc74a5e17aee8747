#include "netlink/RegisterSerialKynet.h"

#include <QCoreApplication>
#include <QEvent>

#include "netlink/SerialKynet.h"
#include "netlink/forms/NoCommHelp.h"
#include "netlink/forms/QueryProgress.h"
#include "netlink/forms/SerialSettings.h"
#include "shell/AppState.h"
#include "shell/SerialDialogs.h"
#include "shell/StartupSeams.h"

namespace tdl {

void RegisterSerialKynet() {
    StartupSeams::Instance().RegisterLink(SerialKynet::kDeviceType, []() -> std::shared_ptr<IDevice> {
        SerialKynet::Hooks hooks;
        hooks.showProgress = []() -> std::unique_ptr<SerialKynet::ProgressWindow> {
            auto window = std::make_unique<QueryProgress>();
            window->show();
            return window;
        };
        // Pauses repaint the windows and nothing else: no input, no timers.
        hooks.repaint = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); };
        hooks.settings = AppState::Instance().serialSettings;
        auto link = SerialKynet::Create(std::move(hooks));
        AppState::Instance().libraryVersionText = link->LibraryVersionText();
        return link;
    });
    SerialDialogs::Register([] { return std::unique_ptr<ISerialSettingsDialog>(std::make_unique<SerialSettings>()); },
                            [] { return std::unique_ptr<INoCommHelpDialog>(std::make_unique<NoCommHelp>()); });
}

} // namespace tdl
