#pragma once
// The program's command line: options introduced by " -", matched without
// regard to case, and the start mode they choose. Plain C++ so that the table
// of options can be tested without a display.
#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

// What the program does after the init file is open.
enum class StartMode {
    UnitTests,            // run the built-in unit tests
    Help,                 // show the usage box, exit 0
    Interactive,          // open the advanced view or a product wizard
    Batch,                // "-auto" with a data file: exit 2
    BatchWithoutDataFile, // "-auto" alone: exit 5
};

class CommandLine {
public:
    // Joins the process arguments (without the program name) into the one
    // command-line text the parser reads.
    static std::string JoinArguments(int argc, const char* const* argv);

    // Splits the text at every " -" and reads each piece in order. Stops at the
    // first piece it does not recognise (see Unrecognized()). Returns the number
    // of pieces counted, the unrecognised one included.
    int32_t Parse(const std::string& commandLine);

    bool Demo() const { return demo_; }
    bool UnitTest() const { return unitTest_; }
    bool Help() const { return help_; }
    bool Auto() const { return auto_; }
    // The ".xml" token as given (its letter case kept: it names a file).
    const std::string& DataFileName() const { return dataFileName_; }
    // The "-w" product in upper case, "_" replaced by "-".
    const std::string& ProductName() const { return productName_; }

    // A piece that is no option; empty when every piece was recognised.
    bool HasUnrecognized() const { return hasUnrecognized_; }
    const std::string& Unrecognized() const { return unrecognized_; }
    // The message box is left out when "-auto" came before the bad piece, so
    // that a batch run ends without a window.
    bool ShowUnrecognizedMessage() const { return HasUnrecognized() && !autoBeforeError_; }
    static std::string UnrecognizedMessage(const std::string& token);

    // The piece at a position (0-based) as it was read, trimmed; empty when
    // there is none.
    std::string Piece(int32_t index) const;

    StartMode Mode() const;

    // The usage box: text (lines joined by lineEnd) and title (executable
    // name + " " + version text).
    static std::string UsageText(const std::string& lineEnd = "\r\n");
    static std::string UsageTitle(const std::string& executableName, const std::string& versionText);

private:
    bool demo_ = false;
    bool unitTest_ = false;
    bool help_ = false;
    bool auto_ = false;
    bool autoBeforeError_ = false;
    bool hasUnrecognized_ = false;
    std::string dataFileName_;
    std::string productName_;
    std::string unrecognized_;
    std::vector<std::string> pieces_;
};

} // namespace tdl
