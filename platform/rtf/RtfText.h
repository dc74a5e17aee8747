#pragma once
// Reads the plain text out of a rich-text (RTF) help tip: paragraphs, tabs,
// escaped characters and hex bytes (taken as Latin-1); font, colour and style
// tables and other destinations are skipped. Enough for the program's help
// tips; anything it does not know it drops rather than shows.
#include <string>

namespace plat {

class RtfText {
public:
    // The text of an RTF document (UTF-8). A text that is not RTF is returned as it is.
    static std::string ToPlainText(const std::string& rtf);
};

} // namespace plat
