// Which command text a refusal on the line refuses: the one whose beginning
// the system echoed, at whose next character the refusal mark stands.
#include "ParlRefusal.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(ParlRefusal, RefusesTheTextItEchoesAtTheCharacterItStandsFor)
{
    const struct {
        const char* what;
        ParlRefusal refusal;
        std::string text;
        bool refuses;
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
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.refusal.Refuses(row.text), row.refuses) << row.what;
}

} // namespace
} // namespace ky
