#pragma once
// The record of a run's prompts, status texts, help calls and script actions:
// one line per event, "kind<TAB>title<TAB>text<TAB>answer", appended to the
// file named by TINDREL_UI_TRANSCRIPT and flushed line by line, so that it is
// complete however the program ends.
//
// Kinds and fields:
//   msgbox  title  text              button ("OK", "Yes", "Help"...)
//   input   title  prompt            text entered
//   open    title  initial folder    path chosen (empty: cancelled)
//   save    title  initial folder    path chosen (empty: cancelled)
//   pick    title  the prompt, then the items, each after a \n   item picked (empty: cancelled)
//   help    file   command number    context number
//   status  form   text              (empty)
//   progress form  what a long wait waits for   "<n> s" when its window came up, "Cancel"
//   serialsettings / nocomm   title   the settings shown   the answer (modal forms)
//   action  @name  arguments         (empty, or "FAILED: reason")
//   script  (empty) the script line  "NO-PROMPT" (an answer no prompt took)
// A prompt that had no answer in the script has "NO-ANSWER" as its answer.
// Inside a field, backslash, tab, carriage return and line feed are written
// as \\, \t, \r and \n; ParseLine undoes that.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class UiTranscript {
public:
    // Empty path: a transcript that writes nothing.
    explicit UiTranscript(const std::string& path);
    ~UiTranscript();
    UiTranscript(const UiTranscript&) = delete;
    UiTranscript& operator=(const UiTranscript&) = delete;

    // The transcript named by TINDREL_UI_TRANSCRIPT (one per process).
    static std::shared_ptr<UiTranscript> FromEnvironment();

    bool Enabled() const { return file_ != nullptr; }
    void Write(std::string_view kind, std::string_view title, std::string_view text,
               std::string_view answer);

    static std::string Escape(std::string_view field);
    // The four fields of a line (missing fields are empty), unescaped.
    static std::array<std::string, 4> ParseLine(std::string_view line);

private:
    std::FILE* file_ = nullptr;
};

} // namespace plat
