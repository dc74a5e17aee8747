#include "CommandLine.h"

#include "text/TextCase.h"

namespace tdl {

namespace {

std::string TrimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::vector<std::string> SplitAtBlankHyphen(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(" -", start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 2;
    }
}

} // namespace

std::string CommandLine::JoinArguments(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

int32_t CommandLine::Parse(const std::string& commandLine) {
    int32_t count = 0;
    for (const std::string& raw : SplitAtBlankHyphen(commandLine)) {
        if (raw.empty()) continue;
        ++count;
        std::string piece = TrimBlanks(raw);
        if (!piece.empty() && piece.front() == '-') piece.erase(0, 1);
        pieces_.push_back(piece);
        const std::string token = plat::Lower(piece);
        if (token == "demo") {
            demo_ = true;
        } else if (token == "ky_unit_test") {
            unitTest_ = true;
        } else if (token == "help" || token == "h" || token == "-help") {
            // "-help" is what "--help" leaves once its first hyphen is dropped.
            help_ = true;
        } else if (token == "auto") {
            auto_ = true;
        } else if (!token.empty() && token.front() == 'w') {
            productName_ = plat::Upper(piece.substr(1));
        } else if (token.find(".xml") != std::string::npos) {
            // A path names a file: its case matters on this system.
            dataFileName_ = piece;
        } else {
            hasUnrecognized_ = true;
            unrecognized_ = token;
            autoBeforeError_ = auto_;
            break;
        }
    }
    std::replace(productName_.begin(), productName_.end(), '_', '-');
    return count;
}

std::string CommandLine::UnrecognizedMessage(const std::string& token) {
    return "Unrecognized command line parameter: " + token;
}

std::string CommandLine::Piece(int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= pieces_.size()) return {};
    return pieces_[static_cast<std::size_t>(index)];
}

StartMode CommandLine::Mode() const {
    if (unitTest_) return StartMode::UnitTests;
    if (help_) return StartMode::Help;
    if (!auto_) return StartMode::Interactive;
    return dataFileName_.empty() ? StartMode::BatchWithoutDataFile : StartMode::Batch;
}

std::string CommandLine::UsageText(const std::string& lineEnd) {
    static const char* const lines[] = {
        "Usage: ",
        " filename.xml  has to be first parameter",
        "-demo  run the app normally but without communicating with target board",
        "-help  display this screen",
        "-auto  batch mode. Open and load filename.xml and exit.",
        "-w<productName>  display the product wizard UI. (choices: Pelder, Lorvet, Wirelyn, Tarn_HD15, or "
        "Tarnex_HD15)",
        "-ky_unit_test  run the unit tests and close",
    };
    std::string text;
    for (const char* line : lines) {
        if (!text.empty()) text += lineEnd;
        text += line;
    }
    return text;
}

std::string CommandLine::UsageTitle(const std::string& executableName, const std::string& versionText) {
    return executableName + " " + versionText;
}

} // namespace tdl
