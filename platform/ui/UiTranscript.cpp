/*
 * Appends events to a file as escaped, tab-separated lines and splits such lines again. Write
 * escapes each field before adding the separators, so a raw tab always parts two fields and a raw
 * line feed always ends a line; ParseLine builds on that. Without an open file, Write does
 * nothing.
 */
#include "ui/UiTranscript.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {

UiTranscript::UiTranscript(const std::string& path) {
    if (path.empty())
        return;
    file_ = std::fopen(path.c_str(), "a");
    if (!file_)
        std::fprintf(stderr, "Cannot open the UI transcript %s: %s\n", path.c_str(), std::strerror(errno));
}

UiTranscript::~UiTranscript() {
    if (file_)
        std::fclose(file_);
}

std::shared_ptr<UiTranscript> UiTranscript::FromEnvironment() {
    // The environment is read at the first call only; a later change of the variable has no
    // effect.
    static std::shared_ptr<UiTranscript> shared = [] {
        const char* path = std::getenv("TINDREL_UI_TRANSCRIPT");
        return std::make_shared<UiTranscript>(path ? path : "");
    }();
    return shared;
}

void UiTranscript::Write(std::string_view kind, std::string_view title, std::string_view text,
                         std::string_view answer) {
    if (!file_)
        return;
    std::string line = Escape(kind);
    for (std::string_view field : {title, text, answer}) {
        line += '\t';
        line += Escape(field);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

std::string UiTranscript::Escape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::array<std::string, 4> UiTranscript::ParseLine(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    std::array<std::string, 4> fields;
    std::size_t index = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            // Tabs beyond the third stay in the last field: "a", "b", "c", "d", "e" parted by tabs
            // give "d", a tab and "e" as the fourth.
            if (index + 1 < fields.size())
                ++index;
            else
                fields[index] += c;
            continue;
        }
        // Taking the backslash and its follower together keeps an escaped backslash before a "t"
        // from turning into a tab. A lone backslash at the end is kept as it is.
        if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            fields[index] += n == 't' ? '\t' : n == 'r' ? '\r' : n == 'n' ? '\n' : n;
            continue;
        }
        fields[index] += c;
    }
    return fields;
}

} // namespace plat
