/*
 * Checks when AsyncUpdateHandlerWrapper passes a record on and when it turns itself off. Each test
 * wraps a callback or handler, feeds it update and error records, and reads the call counts and
 * the disabled flag. The callbacks are plain functions without state of their own, so they count
 * in globals that SetUp resets before each test.
 */
#include "model/monitor/AsyncRecordDeleter.h"
#include "model/monitor/AsyncUpdateHandlerWrapper.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ky;

namespace {

int dataCalls = 0;
int statusCalls = 0;
bool dataAnswer = true;

bool DataCallback(const CVAsyncData*)
{
    ++dataCalls;
    return dataAnswer;
}
bool ThrowingDataCallback(const CVAsyncData*)
{
    ++dataCalls;
    throw std::runtime_error("client failure");
}
bool StatusCallback(const CVAsyncUpdate*)
{
    ++statusCalls;
    return true;
}
bool FalseStatusCallback(const CVAsyncUpdate*)
{
    ++statusCalls;
    return false;
}

// Throws an int, so a wrapper that caught only std::exception would let it escape.
struct ThrowingHandler : IAsyncUpdateHandler {
    int calls = 0;
    void HandleAsyncData(const CVAsyncData*) override
    {
        ++calls;
        throw 42;
    }
};

class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataCalls = statusCalls = 0;
        dataAnswer = true;
    }
    // The first argument is the data type: 0 makes an update record, 1 an error record.
    AsyncRecordPtr update = NewAsyncRecord(0, 1, 2, 1, 0x21);
    AsyncRecordPtr error = NewAsyncRecord(1, 1, 2, 1, 0x21);
};

TEST_F(WrapperTest, StatusCallbackNeverSeesErrorsAndStaysEnabled)
{
    AsyncUpdateHandlerWrapper w(&StatusCallback);
    w.HandleAsyncData(error.get());
    w.HandleAsyncData(error.get());
    EXPECT_EQ(statusCalls, 0);
    EXPECT_FALSE(w.IsDisabled());
    w.HandleAsyncData(update.get());
    EXPECT_EQ(statusCalls, 1);
}

TEST_F(WrapperTest, FalseOrThrowDisablesForGoodUntilEnabled)
{
    for (CVDataCallback callback : {&DataCallback, &ThrowingDataCallback}) {
        // SetUp runs once per test, not per round of this loop, so the count is cleared here.
        dataCalls = 0;
        dataAnswer = false;
        AsyncUpdateHandlerWrapper w(callback);
        w.HandleAsyncData(update.get());
        EXPECT_TRUE(w.IsDisabled());
        dataAnswer = true;
        w.HandleAsyncData(update.get());
        w.HandleAsyncData(error.get());
        // Only the first record got through; the two after it were dropped although the callback
        // would now answer true.
        EXPECT_EQ(dataCalls, 1);
        AsyncUpdateHandlerWrapper copy(w);
        EXPECT_TRUE(copy.IsDisabled());
        EXPECT_EQ(copy.GetDataCallback(), callback);
        w.Enable();
        w.HandleAsyncData(error.get());
        // Enable lets the next record through, an error this time, which data callbacks do
        // receive.
        EXPECT_EQ(dataCalls, 2);
    }
    AsyncUpdateHandlerWrapper status(&FalseStatusCallback);
    status.HandleAsyncData(update.get());
    status.HandleAsyncData(update.get());
    EXPECT_EQ(statusCalls, 1);
    EXPECT_TRUE(status.IsDisabled());
}

TEST_F(WrapperTest, HandlerThatThrowsKeepsReceiving)
{
    ThrowingHandler handler;
    AsyncUpdateHandlerWrapper w(&handler);
    EXPECT_EQ(w.GetDataCallback(), nullptr);
    // Sends update, error, update: unlike a callback, a handler is not disabled by throwing.
    for (int i = 0; i < 3; ++i) w.HandleAsyncData(i % 2 ? error.get() : update.get());
    EXPECT_EQ(handler.calls, 3);
    EXPECT_FALSE(w.IsDisabled());
}

} // namespace
