/*
 * Lets the program ask the operator through the UiService interface, with Qt dialogs behind it.
 * The calls that ask block until the dialog closes and then return the choice; OpenFile and
 * SaveFile both go through the private FileDialog. The methods share one transcript, and BeginBusy
 * and EndBusy share one depth, so those two must be called in pairs.
 */
#pragma once
// The UI service for operators: Qt dialogs, the wait cursor, and (when
// TINDREL_UI_TRANSCRIPT is set) the same transcript as scripted runs.
#include "ui/UiService.h"
#include "ui/UiTranscript.h"

#include <memory>

namespace plat {

class QtUiService : public UiService {
public:
    // Passing null is allowed: the constructor then makes a transcript object of its own.
    explicit QtUiService(std::shared_ptr<UiTranscript> transcript = UiTranscript::FromEnvironment());

    MsgAnswer MessageBox(const MessageBoxRequest& request) override;
    std::string Form(const std::string& kind, const std::string& title, const std::string& text,
                     const std::function<std::string()>& show,
                     const std::function<bool(const std::string&)>& isAnswer = {}) override;
    std::unique_ptr<WaitWindow> BeginWait(const std::string& form,
                                          const std::function<std::unique_ptr<WaitWindow>()>& make) override;
    std::string InputBox(const std::string& prompt, const std::string& title,
                         const std::string& defaultText) override;
    std::optional<std::string> OpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> SaveFile(const FileDialogRequest& request) override;
    std::optional<std::size_t> PickItem(const std::string& title, const std::string& prompt,
                                        const std::vector<std::string>& items) override;
    void Help(const std::string& file, HelpCommand command, int32_t context) override;
    void ReportStatus(const std::string& form, const std::string& text) override;
    void BeginBusy() override;
    void EndBusy() override;
    int BusyDepth() const override { return busyDepth_; }

    // "XML (*.xml)|*.xml|All (*.*)|*.*" as Qt's "XML (*.xml);;All (*.*)".
    static std::string QtFilter(const std::string& filter);

private:
    std::optional<std::string> FileDialog(bool save, const FileDialogRequest& request);

    // Never null after construction; wait windows from BeginWait hold it too.
    std::shared_ptr<UiTranscript> transcript_;
    // BeginBusy calls not yet matched by EndBusy; never below 0.
    int busyDepth_ = 0;
};

} // namespace plat
