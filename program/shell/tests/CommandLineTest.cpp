/*
 * Checks the command-line parser on plain strings, without starting the program. A table pairs
 * each command line with the flags, names, start mode and piece count expected from one Parse
 * call. Separate tests cover how arguments are joined into that string, how single pieces are read
 * back, and the fixed usage and error texts.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace tdl {
namespace {

// One command line and its expected results; an empty dataFile or product means that none was
// given.
struct Row {
    const char* text;
    bool demo, unitTest, help, isAuto;
    const char* dataFile;
    const char* product;
    const char* unrecognized; // nullptr: everything recognised
    bool showBox;
    StartMode mode;
    int count;
};

TEST(CommandLine, OptionTable) {
    // Product names come out in upper case with "_" turned into "-", so -wtarn_hd15 gives
    // TARN-HD15, and the later of two wins; a data file keeps its case. Order matters for unknown
    // options: "-bogus -auto" ends at the first piece, with count 1, auto unset and the box shown,
    // while "-auto -Bogus" counts 2 and shows no box. Unit tests take precedence over help.
    const Row rows[] = {
        {"", false, false, false, false, "", "", nullptr, false, StartMode::Interactive, 0},
        {"-demo", true, false, false, false, "", "", nullptr, false, StartMode::Interactive, 1},
        {"-DEMO -Help", true, false, true, false, "", "", nullptr, false, StartMode::Help, 2},
        {"-H", false, false, true, false, "", "", nullptr, false, StartMode::Help, 1},
        {"--help", false, false, true, false, "", "", nullptr, false, StartMode::Help, 1},
        {"-demo --HELP", true, false, true, false, "", "", nullptr, false, StartMode::Help, 2},
        {"-ky_unit_test -help", false, true, true, false, "", "", nullptr, false, StartMode::UnitTests, 2},
        {"-auto", false, false, false, true, "", "", nullptr, false, StartMode::BatchWithoutDataFile, 1},
        {"/Data/My Board.XML -auto", false, false, false, true, "/Data/My Board.XML", "", nullptr, false,
         StartMode::Batch, 2},
        {"c:\\work\\x.xml", false, false, false, false, "c:\\work\\x.xml", "", nullptr, false,
         StartMode::Interactive, 1},
        {"-demo -wpelder", true, false, false, false, "", "PELDER", nullptr, false, StartMode::Interactive, 2},
        {"-wtarn_hd15", false, false, false, false, "", "TARN-HD15", nullptr, false, StartMode::Interactive, 1},
        {"-wPelder -wLorvet", false, false, false, false, "", "LORVET", nullptr, false, StartMode::Interactive, 2},
        {"-bogus", false, false, false, false, "", "", "bogus", true, StartMode::Interactive, 1},
        {"-auto -Bogus", false, false, false, true, "", "", "bogus", false, StartMode::BatchWithoutDataFile, 2},
        {"-bogus -auto", false, false, false, false, "", "", "bogus", true, StartMode::Interactive, 1},
        // A path holding " -" is cut there; its first part is no option.
        {"/a -b.xml", false, false, false, false, "", "", "/a", true, StartMode::Interactive, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // A new parser for each row, so no flag carries over from the row before.
        CommandLine cl;
        EXPECT_EQ(cl.Parse(r.text), r.count);
        EXPECT_EQ(cl.Demo(), r.demo);
        EXPECT_EQ(cl.UnitTest(), r.unitTest);
        EXPECT_EQ(cl.Help(), r.help);
        EXPECT_EQ(cl.Auto(), r.isAuto);
        EXPECT_EQ(cl.DataFileName(), r.dataFile);
        EXPECT_EQ(cl.ProductName(), r.product);
        EXPECT_EQ(cl.HasUnrecognized(), r.unrecognized != nullptr);
        // A null pointer cannot be compared as a string, so the text is checked only where one is
        // expected.
        if (r.unrecognized) {
            EXPECT_EQ(cl.Unrecognized(), r.unrecognized);
        }
        EXPECT_EQ(cl.ShowUnrecognizedMessage(), r.showBox);
        EXPECT_EQ(cl.Mode(), r.mode);
    }
}

TEST(CommandLine, JoinAndPieces) {
    const char* argv[] = {"Tindrel", "data.xml", "-demo", "-wWirelyn"};
    // The program name in argv[0] is left out, so four arguments give three pieces.
    const std::string text = CommandLine::JoinArguments(4, argv);
    EXPECT_EQ(text, "data.xml -demo -wWirelyn");
    CommandLine cl;
    EXPECT_EQ(cl.Parse(text), 3);
    EXPECT_EQ(cl.Piece(0), "data.xml");
    // A piece loses its leading dash but keeps its case; an index outside 0 to 2 gives an empty
    // string here.
    EXPECT_EQ(cl.Piece(2), "wWirelyn");
    EXPECT_EQ(cl.Piece(3), "");
    EXPECT_EQ(cl.Piece(-1), "");
}

TEST(CommandLine, UsageAndMessages) {
    EXPECT_EQ(CommandLine::UnrecognizedMessage("x"), "Unrecognized command line parameter: x");
    EXPECT_EQ(CommandLine::UsageTitle("Tindrel", "v2.5.0"), "Tindrel v2.5.0");
    const std::string usage = CommandLine::UsageText();
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(usage.rfind("Usage: \r\n filename.xml  has to be first parameter\r\n", 0), 0u);
    EXPECT_NE(usage.find("\r\n-ky_unit_test  run the unit tests and close"), std::string::npos);
    // The text must end in a letter, without a closing line break.
    EXPECT_EQ(usage.back(), 'e');
}

} // namespace
} // namespace tdl
