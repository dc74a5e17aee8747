// Kynet requests in, command-language text out.
#include "Kynet2ParlTranslator.h"
#include "RecordingParl.h"

#include <gtest/gtest.h>

#include <functional>

namespace ky {
namespace {

using Texts = std::vector<std::string>;

// One row of the table: a request to make and the exact texts it must put on the line.
struct RequestCase {
    const char* name;
    // Takes the translator by reference, so that each test runs the request on a fresh one.
    std::function<void(Kynet2ParlTranslator&)> request;
    // Compared in order and in number; an empty list means the request must send nothing.
    Texts expected;
};

// Inputs, outputs and presets as the requests carry them, counted from 0; the command text counts
// from 1. The length is passed separately, so a row may use fewer entries than the array holds.
const uint16_t k0[] = {0};
const uint16_t k012[] = {0, 1, 2};
const uint16_t k25[] = {2, 5};
const uint16_t k3456[] = {3, 4, 5, 6};
const uint16_t k345[] = {3, 4, 5};
const uint16_t k3[] = {3};
// Its 1-based form would be 65536, which 16 bits cannot hold.
const uint16_t kBad[] = {0xFFFF};

class K2P : public ::testing::TestWithParam<RequestCase> {};

// The output is attached before the request, since a translator without one sends nothing.
TEST_P(K2P, SendsCommandText)
{
    test::RecordingParl line;
    Kynet2ParlTranslator translator;
    translator.SetOutput(&line);
    GetParam().request(translator);
    EXPECT_EQ(line.commands, GetParam().expected) << GetParam().name;
}

// Switch rows pair inputs with outputs in order, and the last input takes the outputs left over:
// inputs 0, 1, 2 to outputs 3, 4, 5, 6 give "i1o4", "i2o5" and "i3o6,7". In the gain rows the
// argument after the second picks the form in modes 0 to 5: "va", "vr", "v+", "v-", "vm", "vu". A
// negative gain travels as a 16-bit pattern, so -6 is passed as 65530 and must come out as "-6".
// Local preset 0 becomes "p1", while global presets keep their number: 7 gives "r7t" and 0 gives
// "r0t".
INSTANTIATE_TEST_SUITE_P(
    Requests, K2P,
    ::testing::Values(
        RequestCase {"one input to two outputs", [](auto& t) { t.RxSwitchRequest(1, 0, 1, k0, 2, k25); },
                     {"cl1i1o3,6t"}},
        RequestCase {"one input to three outputs", [](auto& t) { t.RxSwitchRequest(1, 0, 1, k3, 3, k345); },
                     {"cl1i4o4,5,6t"}},
        RequestCase {"three to three", [](auto& t) { t.RxSwitchRequest(1, 0, 3, k012, 3, k345); },
                     {"cl1i1o4t", "cl1i2o5t", "cl1i3o6t"}},
        RequestCase {"three to four", [](auto& t) { t.RxSwitchRequest(1, 0, 3, k012, 4, k3456); },
                     {"cl1i1o4t", "cl1i2o5t", "cl1i3o6,7t"}},
        RequestCase {"more inputs than outputs is refused",
                     [](auto& t) { t.RxSwitchRequest(1, 0, 3, k012, 1, k3); }, {}},
        RequestCase {"status", [](auto& t) { t.RxMultiStatusRequest(1, 0, k0, 1); }, {"sl1o1t"}},
        RequestCase {"multi status", [](auto& t) { t.RxMultiStatusRequest(2, 0, k25, 2); }, {"sl2o3t", "sl2o6t"}},
        RequestCase {"status range", [](auto& t) { t.RxOutputStatusRangeRequest(1, 0, 9, 2); },
                     {"sl1o1t", "sl1o2t"}},
        RequestCase {"source disconnect", [](auto& t) { t.RxSourceDisconnectRequest(1, 0, 2, k25); },
                     {"dl1i3,6t"}},
        RequestCase {"destination disconnect", [](auto& t) { t.RxDestinationDisconnectRequest(1, 0, 1, k3); },
                     {"dl1o4t"}},
        RequestCase {"local preset 0", [](auto& t) { t.RxExecuteLocalPresetsRequest(1, 0, 1, k0); }, {"rl1p1t"}},
        RequestCase {"one to all", [](auto& t) { t.RxOneToAllRequest(1, 0, 4); }, {"cl1i5*t"}},
        RequestCase {"absolute gain", [](auto& t) { t.RxInputGainRequest(1, 0, 0, static_cast<uint16_t>(-6), 1, k3); },
                     {"cl1i4va-6t"}},
        RequestCase {"relative gain", [](auto& t) { t.RxOutputGainRequest(1, 0, 1, 3, 2, k25); },
                     {"cl1o3,6vr3t"}},
        RequestCase {"step up", [](auto& t) { t.RxInputGainRequest(1, 0, 2, 0, 1, k0); }, {"cl1i1v+t"}},
        RequestCase {"step down", [](auto& t) { t.RxInputGainRequest(1, 0, 3, 0, 1, k0); }, {"cl1i1v-t"}},
        RequestCase {"mute", [](auto& t) { t.RxOutputGainRequest(1, 0, 4, 0, 1, k0); }, {"cl1o1vmt"}},
        RequestCase {"unmute", [](auto& t) { t.RxOutputGainRequest(1, 0, 5, 0, 1, k0); }, {"cl1o1vut"}},
        RequestCase {"gain mode 6 sends nothing", [](auto& t) { t.RxInputGainRequest(1, 0, 6, 0, 1, k0); }, {}},
        RequestCase {"get input gain", [](auto& t) { t.RxGetInputGainRequest(1, 0, 2); }, {"sl1i3vt"}},
        RequestCase {"get output gain", [](auto& t) { t.RxGetOutputGainRequest(1, 0, 0); }, {"sl1o1vt"}},
        RequestCase {"disconnect all", [](auto& t) { t.RxDisconnectAllRequest(3, 0); }, {"dl3*t"}},
        RequestCase {"switch list", [](auto& t) { t.RxGetSwitchListRequest(1, 0, 1, 0); }, {"sl1i2t"}},
        RequestCase {"global preset 7", [](auto& t) { t.RxExecuteGlobalPresetRequest(0x80FFFFFF, 0, 7); }, {"r7t"}},
        RequestCase {"global preset 0", [](auto& t) { t.RxExecuteGlobalPresetRequest(0x80FFFFFF, 0, 0); }, {"r0t"}},
        RequestCase {"available presets: no text", [](auto& t) { t.RxGetAvailablePresetsRequest(1, 0, 0); }, {}},
        RequestCase {"define global preset: no text", [](auto& t) { t.RxDefineGlobalPresetRequest(1, 0, 3); }, {}},
        RequestCase {"empty list", [](auto& t) { t.RxSourceDisconnectRequest(1, 0, 0, k0); }, {}},
        RequestCase {"number without a 1-based form", [](auto& t) { t.RxDestinationDisconnectRequest(1, 0, 1, kBad); },
                     {}}));

// A request made before an output is set is dropped, not kept for later: two requests are made,
// yet the line holds one text. SetOutput is expected to return false on the first call and true on
// the second, when an output is already in place, so its result does not tell whether the new
// output was accepted.
TEST(Kynet2ParlTranslator, NothingWithoutOutput)
{
    test::RecordingParl line;
    Kynet2ParlTranslator translator;
    translator.RxDisconnectAllRequest(1, 0);
    EXPECT_FALSE(translator.SetOutput(&line));
    EXPECT_TRUE(translator.SetOutput(&line));
    translator.RxDisconnectAllRequest(1, 0);
    EXPECT_EQ(line.commands, Texts {"dl1*t"});
}

} // namespace
} // namespace ky
