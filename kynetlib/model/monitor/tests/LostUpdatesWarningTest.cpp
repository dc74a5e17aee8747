/*
 * Checks both directions of the warning: a count becomes an error record with the count in its
 * text, and CountIn reads it back from there. A record that differs in sender, text, code or type
 * gives 0, as does null.
 */
#include "model/monitor/LostUpdatesWarning.h"

#include "CVAsyncUpdate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

using namespace ky;

namespace {

TEST(LostUpdatesWarning, IsAWarningRecordThatTellsItsCount)
{
    for (uint64_t count : {uint64_t(1), uint64_t(4213), std::numeric_limits<uint64_t>::max()}) {
        const LostUpdatesWarning warning(count);
        const CVAsyncData& r = *warning.Record();
        ASSERT_EQ(r.dataType, 1u);
        const auto& e = *static_cast<const CVAsyncError*>(r.data);
        EXPECT_EQ(e.errorType, 1u);
        EXPECT_EQ(e.errRefinement, 0u);
        EXPECT_EQ(e.errClass, 1u);
        EXPECT_EQ(e.errCode, 1u);
        EXPECT_EQ(r.header->to, 0u);
        EXPECT_EQ(r.header->from, 0u);
        const std::string text = std::to_string(count) + " updates lost: no memory to queue them";
        EXPECT_EQ(std::string(e.errMsg), text);
        // The length includes the terminator: for a count of 1 the text has 39 characters and
        // pduLength is 40.
        EXPECT_EQ(e.pduLength, text.size() + 1);
        EXPECT_EQ(LostUpdatesWarning::CountIn(&r), count);
    }
}

TEST(LostUpdatesWarning, OtherRecordsTellNoCount)
{
    LostUpdatesWarning warning(7);
    // This copies only pointers, so header and error are copied too and hooked in below; the edits
    // then leave the warning's own record alone.
    CVAsyncData record = *warning.Record();
    CVAsyncHeader header = *record.header;
    CVAsyncError error = *static_cast<const CVAsyncError*>(record.data);
    record.header = &header;
    record.data = &error;
    ASSERT_EQ(LostUpdatesWarning::CountIn(&record), 7u);

    header.from = 0x123456;  // a node's own report of the same code
    EXPECT_EQ(LostUpdatesWarning::CountIn(&record), 0u);
    header.from = 0;
    std::strcpy(error.errMsg, "7 updates lost");
    EXPECT_EQ(LostUpdatesWarning::CountIn(&record), 0u);
    // The full text is put back first, so the error code is the one thing that differs.
    std::strcpy(error.errMsg, "7 updates lost: no memory to queue them");
    error.errCode = 2;
    EXPECT_EQ(LostUpdatesWarning::CountIn(&record), 0u);

    CVAsyncUpdate update;
    CVAsyncData data{&header, &update, 0};
    EXPECT_EQ(LostUpdatesWarning::CountIn(&data), 0u);
    EXPECT_EQ(LostUpdatesWarning::CountIn(nullptr), 0u);
}

} // namespace
