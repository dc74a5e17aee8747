/*
 * Checks assignment, comparison and cloning of the asynchronous records. Counts and the message
 * length decide which part of a fixed array matters, so the tests plant values beyond them and
 * expect these to be neither copied nor compared. Clones are checked by address, by equality and
 * by changing the original afterwards.
 */
#include "AsyncEnumNames.h"
#include "AsyncRecordOps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

CVAsyncUpdate SampleUpdate() {
    CVAsyncUpdate u;
    u.to = 1, u.from = 2, u.updateType = UpdateChange;
    u.inputCount = u.outputCount = 2;
    u.inputs[0] = 10, u.inputs[1] = 11, u.outputs[0] = 20, u.outputs[1] = 21;
    return u;
}

TEST(AsyncRecordOps, AssignCopiesUpToTheCounts) {
    CVAsyncUpdate source = SampleUpdate();
    source.inputs[5] = 99;  // beyond the count: not copied
    CVAsyncUpdate target;
    ky::Assign(target, source);
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.inputs[5], 0);

    source.presetCount = 500;  // hostile count: copied as a value, lists bounded by their size
    ky::Assign(target, source);
    EXPECT_EQ(target.presetCount, 500);

    CVAsyncError e;
    e.errorType = AsyncError;
    std::strcpy(e.errMsg, "abcdef");
    e.pduLength = 3;
    CVAsyncError copy;
    // The fill shows that the copy writes its own closing zero: three bytes of abcdef arrive as
    // abc, without a trailing x.
    std::memset(copy.errMsg, 'x', sizeof copy.errMsg);
    ky::Assign(copy, e);
    EXPECT_STREQ(copy.errMsg, "abc");
    EXPECT_TRUE(copy == e);
}

TEST(AsyncRecordOps, ComparisonLooksOnlyAtWhatCounts) {
    CVAsyncUpdate a = SampleUpdate(), b = SampleUpdate();
    b.inputs[100] = 5;
    EXPECT_TRUE(a == b);
    b.outputs[1] = 0;
    EXPECT_TRUE(a != b);

    CVAsyncError x, y;
    x.pduLength = y.pduLength = 2;
    std::strcpy(x.errMsg, "okA");
    std::strcpy(y.errMsg, "okB");
    EXPECT_TRUE(x == y);
    y.errMsg[1] = 'K';
    EXPECT_TRUE(x != y);

    CVAsyncHeader h1{1, 2, 3, 4}, h2{1, 2, 3, 4};
    CVAsyncData d1{&h1, &a, StatusUpdate}, d2{&h2, &a, StatusUpdate};
    EXPECT_TRUE(d1 == d2);
    h2.version = 5;
    EXPECT_TRUE(d1 != d2);
    d1.dataType = d2.dataType = 7;
    // Restoring the version leaves the headers equal again, so only type 7 can make the comparison
    // fail.
    h2.version = 4;
    EXPECT_FALSE(d1 == d2);  // unknown payload types are never equal
}

TEST(AsyncRecordOps, CloneIsDeep) {
    CVAsyncHeader header{5, 6, 1, 0};
    CVAsyncUpdate update = SampleUpdate();
    CVAsyncData data{&header, &update, StatusUpdate};
    // The unique_ptr frees the envelope alone; header and payload are separate allocations and are
    // deleted by hand below.
    std::unique_ptr<CVAsyncData> clone(ky::CVAsyncDataClone(data));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->header, &header);
    EXPECT_NE(clone->data, &update);
    EXPECT_TRUE(*clone == data);
    // Only the original changes, so a clone sharing its list would still compare equal.
    update.inputs[0] = 1234;
    EXPECT_TRUE(*clone != data);
    delete clone->header;
    delete static_cast<CVAsyncUpdate*>(clone->data);

    CVAsyncError error;
    CVAsyncData errorData{&header, &error, ErrorUpdate};
    std::unique_ptr<CVAsyncData> errorClone(ky::CVAsyncDataClone(errorData));
    ASSERT_NE(errorClone, nullptr);
    EXPECT_TRUE(*errorClone == errorData);
    delete errorClone->header;
    delete static_cast<CVAsyncError*>(errorClone->data);

    // Type 2 names neither payload, so there is nothing to copy and the result is null.
    errorData.dataType = 2;
    EXPECT_EQ(ky::CVAsyncDataClone(errorData), nullptr);
}

}  // namespace
