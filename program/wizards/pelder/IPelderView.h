#pragma once
// What the Pelder board operations ask of the wizard window: its status-bar
// panels, the Undo item, the refresh of the other views and the link check.
// The window implements it; unit tests give a recording view. GUI thread only.
#include <cstdint>
#include <string>

namespace tdl {

class IPelderView {
public:
    virtual ~IPelderView() = default;
    // The "Message" panel.
    virtual void ShowMessage(const std::string& text) = 0;
    // The "Resolution" panel and the check mark of the matching preset.
    virtual void ShowResolution(int32_t width, int32_t height) = 0;
    // The "Refresh" panel and its check mark; -1 shows none.
    virtual void ShowRefresh(int16_t rate) = 0;
    virtual void SetUndoEnabled(bool enabled) = 0;
    // Has the application object refresh the other views.
    virtual void UpdateAllViews(int32_t hint, const std::string& name) = 0;
    // True when the link answers; reconnects a dropped link first.
    virtual bool EnsureConnected() = 0;
    // The communication-failure state of the window.
    virtual void ShowCommFailure() = 0;
    // A value reached the board: the settings differ from the data file.
    virtual void MarkModified() = 0;
};

} // namespace tdl
