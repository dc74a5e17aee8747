// The command-language grammar as a table of texts and what they parse to.
#include "ParlParse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ky {
namespace {

using List = std::vector<int>;

List Entries(const ParlList& l, bool isSigned = false)
{
    List out;
    for (uint16_t i = 0; i < l.count; ++i)
        out.push_back(isSigned ? static_cast<int16_t>(l.entries[i]) : l.entries[i]);
    return out;
}

struct Parsed {
    int32_t result;
    ParlCommand command {200, 512, 512, 512};
};

// Parses the text with a fresh parser; the result of the last character.
void ParseText(const std::string& text, Parsed& p, uint16_t defaultLevel = 0)
{
    ParlParse parser;
    p.command.defaultLevel = defaultLevel;
    parser.SetRecord(&p.command);
    parser.Reset();
    p.result = ParlParse::kInProgress;
    for (char c : text)
        p.result = parser.Parse(static_cast<uint8_t>(c));
}

struct GrammarCase {
    const char* text;
    int32_t result;
    int kind;
    List levels, inputs, outputs, values;
    int gainMode = 0;
};

class ParlGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(ParlGrammar, ParsesToRecord)
{
    const GrammarCase& c = GetParam();
    Parsed p;
    ParseText(c.text, p, 1);
    EXPECT_EQ(p.result, c.result) << c.text;
    if (c.result == ParlParse::kComplete) {
        EXPECT_EQ(p.command.kind, c.kind) << c.text;
        EXPECT_EQ(Entries(p.command.levels), c.levels) << c.text;
        EXPECT_EQ(Entries(p.command.inputs), c.inputs) << c.text;
        EXPECT_EQ(Entries(p.command.outputs), c.outputs) << c.text;
        EXPECT_EQ(Entries(p.command.values, true), c.values) << c.text;
        EXPECT_EQ(p.command.gainMode, c.gainMode) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ParlGrammar,
    ::testing::Values(
        GrammarCase {"CL1I2O3,4T", 0, 0, {1}, {2}, {3, 4}, {}},
        GrammarCase {"cl1i2o3t", 0, 0, {1}, {2}, {3}, {}},
        GrammarCase {"cl12i100o3 4 5t", 0, 0, {12}, {100}, {3, 4, 5}, {}},
        GrammarCase {"SL1O3T", 0, 1, {1}, {}, {3}, {}},
        GrammarCase {"SL1I2T", 0, 1, {1}, {2}, {}, {}},
        GrammarCase {"DL1*T", 0, 8, {1}, {}, {}, {}},
        GrammarCase {"DL1I1,2T", 0, 2, {1}, {1, 2}, {}, {}},
        GrammarCase {"DL1O5T", 0, 2, {1}, {}, {5}, {}},
        GrammarCase {"R7T", 0, 3, {1}, {}, {7}, {}},
        GrammarCase {"R0T", 0, 3, {1}, {}, {0}, {}},
        GrammarCase {"RL1P1,3T", 0, 4, {1}, {}, {1, 3}, {}},
        GrammarCase {"CL1I3*T", 0, 14, {1}, {3}, {}, {}},
        GrammarCase {"CL1I4VA-6T", 0, 12, {1}, {4}, {}, {-6}, 0},
        GrammarCase {"CL1O2VR12T", 0, 12, {1}, {}, {2}, {12}, 1},
        GrammarCase {"CL1I4VMT", 0, 12, {1}, {4}, {}, {}, 4},
        GrammarCase {"CL1I4VUT", 0, 12, {1}, {4}, {}, {}, 5},
        GrammarCase {"CL1I4VS+T", 0, 12, {1}, {4}, {}, {}, 2},
        GrammarCase {"CL1I4VS-T", 0, 12, {1}, {4}, {}, {}, 3},
        GrammarCase {"SL1I4VT", 0, 13, {1}, {4}, {}, {}},
        GrammarCase {"CL1I1O1:3T", 0, 0, {1}, {1}, {1, 2, 3}, {}},
        GrammarCase {"CL1I1O5:3,9T", 0, 0, {1}, {1}, {3, 4, 5, 9}, {}},
        // Shorthands take the default verb (connect) and level (1 here).
        GrammarCase {"5O2T", 0, 0, {1}, {5}, {2}, {}},
        GrammarCase {"I5O2T", 0, 0, {1}, {5}, {2}, {}},
        GrammarCase {"L2I5O2T", 0, 0, {2}, {5}, {2}, {}},
        // Incomplete or malformed commands.
        GrammarCase {"CL1I2T", 3, 0, {}, {}, {}, {}},
        // In a status or disconnect, the later of the input and output lists wins.
        GrammarCase {"DL1I1O1T", 0, 2, {1}, {}, {1}, {}},
        GrammarCase {"SL1O1I2T", 0, 1, {1}, {2}, {}, {}},
        GrammarCase {"T", 3, 0, {}, {}, {}, {}},
        GrammarCase {"?", 3, 0, {}, {}, {}, {}},
        GrammarCase {"CL1I2X", 4, 0, {}, {}, {}, {}},
        GrammarCase {"CL1I2O3\r", 4, 0, {}, {}, {}, {}},
        GrammarCase {"CL1I2O3\n", 4, 0, {}, {}, {}, {}},
        GrammarCase {"CL1I2O3.", 1, 0, {}, {}, {}, {}},
        GrammarCase {"CL1I2O3", 2, 0, {}, {}, {}, {}},
        GrammarCase {"~IOS!", 6, 0, {}, {}, {}, {}},
        GrammarCase {"~APP!", 6, 0, {}, {}, {}, {}},
        GrammarCase {"~SCR!", 6, 0, {}, {}, {}, {}},
        GrammarCase {"~IOS", 2, 0, {}, {}, {}, {}},
        GrammarCase {"~", 9, 0, {}, {}, {}, {}},
        GrammarCase {"@RT", 8, 0, {}, {}, {}, {}},
        GrammarCase {"$BIND=1FT", 12, 0, {}, {}, {}, {}},
        GrammarCase {"$VM=5!", 12, 0, {}, {}, {}, {}}));

TEST(ParlParse, AnswerListAndPerCharacterResults)
{
    Parsed p;
    ParlParse parser;
    parser.SetRecord(&p.command);
    parser.Reset();
    std::vector<int32_t> results;
    for (char c : std::string("SL1O3T( 5 )"))
        results.push_back(parser.Parse(static_cast<uint8_t>(c)));
    const std::vector<int32_t> expected {2, 2, 2, 2, 2, 0, 10, 2, 2, 2, 11};
    EXPECT_EQ(results, expected);
    EXPECT_EQ(p.command.kind, 1); // kept across the answer list
    EXPECT_EQ(Entries(p.command.outputs), (List {5}));
}

TEST(ParlParse, BlankAfterCompleteCommandReportsNothingNew)
{
    Parsed p;
    ParseText("CL1I1O2T ", p);
    EXPECT_EQ(p.result, ParlParse::kInProgress);
    ParseText("CL1I1O2T,", p);
    EXPECT_EQ(p.result, ParlParse::kInProgress);
}

TEST(ParlParse, FeedStopsAtError)
{
    Parsed p;
    ParlParse parser;
    parser.SetRecord(&p.command);
    parser.Reset();
    EXPECT_EQ(parser.Feed("?CL1I2O3T"), ParlParse::kError);
    EXPECT_EQ(parser.Feed("CL1I2O3T"), ParlParse::kComplete);
}

TEST(ParlParse, UntrustedInputStaysInBounds)
{
    // More entries than the list holds, numbers far beyond 16 bits, a range
    // over the whole number space, and every byte value.
    Parsed p;
    ParlCommand small(2, 3, 3, 2);
    ParlParse parser;
    parser.SetRecord(&small);
    parser.Reset();
    parser.Feed("CL1,2,3,4I1,2,3,4,5,6,7O99999999999,1T");
    EXPECT_LE(small.levels.count, 2);
    EXPECT_LE(small.inputs.count, 3);
    parser.Feed("CL1I1O1:65535T");
    EXPECT_EQ(small.outputs.count, 3);
    EXPECT_EQ(Entries(small.outputs), (List {1, 2, 3}));
    EXPECT_TRUE(small.Overflowed());
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    for (int i = 0; i < 4; ++i)
        for (char c : all)
            parser.Parse(static_cast<uint8_t>(c));
    parser.Feed("X");
    EXPECT_EQ(parser.Feed("CL1I2O3T"), ParlParse::kComplete);

    ParseText("CL1I99999O1T", p);
    EXPECT_EQ(p.result, ParlParse::kComplete);
    EXPECT_EQ(p.command.inputs.entries[0], 0xFFFF); // saturated, never wrapped
}

TEST(ParlParse, ValueAfterFullValuesListStaysInsideIt)
{
    // Outputs hold more than values: once "=" finds the values list full, the
    // cursor must leave its place among the outputs. The value that has no
    // room stays inside the list, and the command is refused as overflowed.
    ParlCommand command(4, 8, 8, 4);
    ParlParse parser;
    parser.SetRecord(&command);
    parser.Reset();
    parser.Feed("3===,4,4,4=,4,4=4");
    EXPECT_EQ(Entries(command.outputs), (List {4, 4, 4, 4, 4}));
    EXPECT_EQ(command.values.count, 4);
    EXPECT_EQ(command.values.entries.size(), 4u);
    EXPECT_TRUE(command.Overflowed());
}

// A list that holds more numbers than its room is not wrapped or cut into
// another command: the command is marked overflowed (and refused by its
// readers); the room itself, and a new command after a reset, are fine.
TEST(ParlParse, AListLongerThanItsRoomMarksTheCommandOverflowed)
{
    auto list = [](int first, int last) {
        std::string text;
        for (int n = first; n <= last; ++n)
            text += (n == first ? "" : ",") + std::to_string(n);
        return text;
    };
    const struct {
        std::string text;
        bool overflowed;
        size_t outputs;
    } cases[] = {
        {"CL1I1O" + list(1, 512) + "T", false, 512},
        {"CL1I1O" + list(1, 513) + "T", true, 512},
        {"CL1I1O" + list(1, 3000) + "T", true, 512},
        {"CL1I1O1:512T", false, 512},
        {"CL1I1O1:513T", true, 512},
        {"CL1I1O1:3000T", true, 512},
        {"CL1I1O" + list(1, 500) + ",1:20T", true, 512},
        {"CL1I1O2T", false, 1},
    };
    for (const auto& c : cases) {
        Parsed p;
        ParseText(c.text, p);
        EXPECT_EQ(p.result, ParlParse::kComplete) << c.text.substr(0, 24);
        EXPECT_EQ(p.command.Overflowed(), c.overflowed) << c.text.substr(0, 24);
        EXPECT_EQ(p.command.outputs.count, c.outputs) << c.text.substr(0, 24);
        // Never wrapped: the first entries are the first numbers written.
        EXPECT_EQ(p.command.outputs.entries[0], c.outputs == 1 ? 2 : 1) << c.text.substr(0, 24);
    }
    // The mark goes with the command: the next one starts clean.
    ParlCommand command(200, 512, 512, 512);
    ParlParse parser;
    parser.SetRecord(&command);
    parser.Reset();
    parser.Feed(("CL1I1O" + list(1, 600) + "T").c_str());
    EXPECT_TRUE(command.Overflowed());
    EXPECT_EQ(parser.Feed("CL1I2O3T"), ParlParse::kComplete);
    EXPECT_FALSE(command.Overflowed());
}

TEST(ParlParse, ClassTable)
{
    EXPECT_EQ(ParlParse::ClassOf('X'), 0);
    EXPECT_EQ(ParlParse::ClassOf(0xFF), 0);
    EXPECT_EQ(ParlParse::ClassOf('\r'), 0);
    EXPECT_EQ(ParlParse::ClassOf('t'), 5);
    EXPECT_EQ(ParlParse::ClassOf(','), 21);
    EXPECT_EQ(ParlParse::ClassOf('z'), 41);
    EXPECT_EQ(ParlParse::ClassOf('='), 29);
}

} // namespace
} // namespace ky
