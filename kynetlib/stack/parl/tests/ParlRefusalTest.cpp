// Which command text a refusal on the line refuses: the one whose beginning
// the system echoed, at whose next character the refusal mark stands. The
// echo is the end of the line's text, whatever stands before it, and began
// after the text was written.
#include "ParlRefusal.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

// Runs a table of refusals through Refuses and compares each result with the row's expected one. A
// row pairs the characters read up to a mark, X or ?, with one command text that may be waiting.
// Several rows differ from another in one detail only, which pins both sides of a limit.
TEST(ParlRefusal, RefusesTheTextItEchoesAtTheCharacterItStandsFor)
{
    const struct {
        const char* what;
        // The optional third value is the position on the line of the first character read. An
        // echo's start is that value plus its offset: in "okCL1I2O3" at 10 the echo starts at 12.
        ParlRefusal refusal;
        // Matched without regard to case. X must stand exactly where the final t would: "CL1I2O3"
        // then X refuses cl1i2o3t but not cl1i2o30t, whose next character is 0.
        std::string text;
        // For ?, a single echoed letter counts only at the start or after a line end, since
        // "READYC" may be noise; two letters, as in "READYCL", are enough.
        bool refuses;
        // An echo starting exactly here still counts: start 10 refuses with 10, not with 11.
        uint64_t writtenAt = 0;  // characters read from the line before the text was written
    } rows[] = {
        {"the whole echo, then X instead of the terminator", {"CL1I2O3", 'X'}, "cl1i2o3t", true},
        {"cut partway by ?", {"CL1I2", '?'}, "cl1i2o3t", true},
        {"cut by ? after the first letter", {"C", '?'}, "cl1i2o3t", true},
        {"the echo in the case it was written", {"cl1i1", '?'}, "CL1I1O3T", true},
        {"? where the text stops forming a command", {"SL1I1O2", '?'}, "sl1i1o2t", true},
        {"a lone ? for a text whose first character begins no command", {"", '?'}, "?l1i2o3t", true},
        {"a lone ? while a well-formed command waits", {"", '?'}, "cl1i2o3t", false},
        {"a lone X while a well-formed command waits", {"", 'X'}, "cl1i2o3t", false},
        {"X before the text's end: the refusal of a shorter command", {"CL1I2O3", 'X'}, "cl1i2o30t", false},
        {"the echo of another command", {"CL1I2O", '?'}, "sl1o3t", false},
        {"an echo as long as the text", {"CL1I2O3T", '?'}, "cl1i2o3t", false},
        {"an echo that differs", {"CL1I3", '?'}, "cl1i2o3t", false},
        {"noise with no line end before the echo", {"okREADY12345 CL1ICL1I2O3", 'X'}, "cl1i2o3t", true},
        {"a prompt before an echo cut by ?", {"> CL1I2", '?'}, "cl1i2o3t", true},
        {"a partial echo before a ? after the first letter", {"CL1IC", '?'}, "cl1i2o3t", false},
        {"noise that ends in the first letter, then ?", {"READYC", '?'}, "cl1i2o3t", false},
        {"a prompt, the first letter, then ?", {"> C", '?'}, "cl1i2o3t", false},
        {"an error line's text, the first letter, then ?", {"ERROR C", '?'}, "cl1i2o3t", false},
        {"noise and a line end, the first letter, then ?", {"READY\r\nC", '?'}, "cl1i2o3t", true},
        {"noise, two letters of echo, then ?", {"READYCL", '?'}, "cl1i2o3t", true},
        {"X after noise that ends like a beginning of the text", {"READYCL1I2O", 'X'}, "cl1i2o3t", false},
        {"? after noise that begins no text", {"READY", '?'}, "cl1i2o3t", false},
        {"a run of one digit, then ?", {"C" + std::string(5000, '1'), '?'}, "cl1i1o3t", false},
        {"an echo that began before the text was written", {"CL1I2O3", 'X', 10}, "cl1i2o3t", false, 11},
        {"an echo that began as the text was written", {"CL1I2O3", 'X', 10}, "cl1i2o3t", true, 10},
        {"noise before the write, the echo after it", {"okCL1I2O3", 'X', 10}, "cl1i2o3t", true, 12},
        {"a ? whose echo began before the write", {"CL1ICL1I2", '?', 0}, "cl1i2o3t", false, 5},
        {"a ? whose shorter echo began after the write", {"CL1ICL1I2", '?', 0}, "cl1i2o3t", true, 4},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and what names the failing one.
    for (const auto& row : rows)
        EXPECT_EQ(row.refusal.Refuses(row.text, row.writtenAt), row.refuses) << row.what;
}

} // namespace
} // namespace ky
