// Arbitrary bytes as a UI script: split into lines and answered to the
// prompts a run puts, in turn, with the script's actions taken between them
// as the driver takes them. Whatever the script holds, each step takes at
// least one line or ends the run with exit code 70, so a script never makes
// a run loop or hang; nothing is read past the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ScriptedUiService.h"

using plat::ScriptedUiService;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines =
        ScriptedUiService::SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += line.size() + 1;
    if (bytes > size + 1)
        std::abort();
    ScriptedUiService service(lines, nullptr);
    bool ended = false;
    service.SetExitHandler([&](int code) {
        if (code != ScriptedUiService::kScriptExitCode)
            std::abort();
        ended = true;
    });
    plat::MessageBoxRequest box;
    box.text = "Save  file before closing?";
    plat::FileDialogRequest dialog;
    dialog.initialFolder = "/data";
    dialog.defaultExtension = "xml";
    const std::vector<std::string> items = {"Gristan videoCage (0x32C3)", "", "OK", "@menu"};
    for (size_t step = 0; !ended && service.HasLines(); ++step) {
        const size_t before = service.NextLineNumber();
        if (service.NextIsAction()) {
            const ScriptedUiService::ActionPlan plan = service.TakeNextAction();
            if (plan.status == ScriptedUiService::ActionPlan::Status::NotReady)
                service.FailNextAction(plan.reason);
        } else {
            switch (step % 9) {
            case 0: box.buttons = plat::MsgButtons::OK; box.help.reset(); service.MessageBox(box); break;
            case 1:
                box.buttons = plat::MsgButtons::RetryCancel;
                box.help = plat::HelpTopic{"Tindrel.hlp", 3002};
                service.MessageBox(box);
                break;
            case 2: box.buttons = plat::MsgButtons::YesNoCancel; box.help.reset(); service.MessageBox(box); break;
            case 3: service.InputBox("Register value", "Tindrel", "0"); break;
            case 4: service.OpenFile(dialog); break;
            case 5: service.SaveFile(dialog); break;
            case 6: service.PickItem("Choose", "Enclosure", items); break;
            case 7: service.Form("serialsettings", "Serial settings", "COM1 9600", [] { return std::string(); }); break;
            default: service.FailUnusedAnswer();  // the driver: an answer that no prompt came for
            }
        }
        if (!ended && service.NextLineNumber() <= before)
            std::abort();  // a step that took no line: a run would loop here
        if (service.NextLineNumber() > lines.size() + 1)
            std::abort();
    }
    return 0;
}
