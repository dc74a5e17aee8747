/*
 * Stands in for a Pelder view by keeping what each call passed in public members that a test reads
 * afterwards, while connected is set beforehand to choose the answer of EnsureConnected.
 */
#pragma once
// A Pelder view that records what the board operations show, for the tests
// of the operations without a window.
#include "pelder/IPelderView.h"

#include <string>
#include <vector>

namespace tdl::test {

class RecordingPelderView : public IPelderView {
public:
    std::vector<std::string> messages;
    std::vector<std::string> resolutions;
    std::vector<int> refreshes;
    std::vector<std::string> updates;  // "hint name"
    bool undoEnabled = false;
    bool connected = true;
    int commFailures = 0;

    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowResolution(int32_t w, int32_t h) override {
        // A mode of 1920 by 1080 is kept as 1920x1080.
        resolutions.push_back(std::to_string(w) + "x" + std::to_string(h));
    }
    void ShowRefresh(int16_t rate) override { refreshes.push_back(rate); }
    void SetUndoEnabled(bool enabled) override { undoEnabled = enabled; }
    void UpdateAllViews(int32_t hint, const std::string& name) override {
        updates.push_back(std::to_string(hint) + " " + name);
    }
    bool EnsureConnected() override { return connected; }
    void ShowCommFailure() override { ++commFailures; }
    void MarkModified() override { modified = true; }
    bool modified = false;
    // Gives an empty string when nothing was shown, because back() on an empty vector is
    // undefined.
    std::string LastMessage() const { return messages.empty() ? std::string() : messages.back(); }
};

} // namespace tdl::test
