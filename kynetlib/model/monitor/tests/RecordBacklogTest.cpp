#include "model/monitor/RecordBacklog.h"
#include "model/monitor/tests/DecodeHelpers.h"
#include "AsyncRecordOps.h"
#include "ScarceMemory.h"
#include "stack/diag/DiagnosticLogs.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <unistd.h>

using namespace ky;
using namespace ky::test;
namespace fs = std::filesystem;

namespace {

// While a thread is inside a NoMemory scope, every allocation of that thread
// fails: memory that ran out, for real, for the code under test.
struct NoMemory : test::ScarceMemory {
    NoMemory() : ScarceMemory(0) {}
};

// What a consumer saw, kept without allocating: "u" an update, or the count
// of a warning.
struct Seen {
    std::array<uint64_t, 8> items{};
    size_t count = 0;
    void operator()(const CVAsyncData* record)
    {
        const uint64_t lost = LostUpdatesWarning::CountIn(record);
        if (count < items.size()) items[count] = lost;  // 0: an update
        ++count;
    }
    std::vector<uint64_t> Items() const { return {items.begin(), items.begin() + count}; }
};

class RecordBacklogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drive_ = fs::temp_directory_path() / ("kybacklog_" + std::to_string(::getpid()));
        fs::remove_all(drive_);
        ::setenv("CORVANE_DRIVE_C", drive_.c_str(), 1);
        DiagnosticLogs::OpenAtLoad();
    }
    void TearDown() override
    {
        BacklogQueueLimit::Set(std::numeric_limits<size_t>::max());
        DiagnosticLogs::Close();
        ::unsetenv("CORVANE_DRIVE_C");
        fs::remove_all(drive_);
    }
    // The counts of the trace's notices for the owner, in order.
    std::vector<uint64_t> Notices(const std::string& owner) const
    {
        std::vector<uint64_t> counts;
        std::ifstream trace(drive_ / "kyDebug.txt");
        const std::string head = owner + ": ", ending = " updates lost (no memory to queue them)";
        for (std::string line; std::getline(trace, line);)
            if (line.rfind(head, 0) == 0 && line.size() > head.size() + ending.size() &&
                line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
                counts.push_back(std::stoull(line.substr(head.size())));
        return counts;
    }
    fs::path drive_;
    AsyncRecordDecoder decoder_;
    const AsyncRecordPtr update_ = DecodeOne(decoder_, ProductEvent(4, {1, 0, 1, 0, 5}));
};

TEST_F(RecordBacklogTest, TheWarningAndTheNoticeGoOutWhenNoAllocationSucceeds)
{
    RecordBacklog backlog("Consumer");
    backlog.CountLost(7);
    Seen seen;
    {
        NoMemory none;
        EXPECT_TRUE(backlog.DeliverNext(seen));
    }
    EXPECT_EQ(seen.Items(), (std::vector<uint64_t>{7}));
    EXPECT_EQ(Notices("Consumer"), (std::vector<uint64_t>{7}));
}

TEST_F(RecordBacklogTest, ANoticeThatCannotBeWrittenCarriesItsCountIntoTheNext)
{
    RecordBacklog backlog("Consumer");
    DiagnosticLogs::Close();  // the trace cannot take the first notice
    backlog.CountLost(3);
    Seen seen;
    EXPECT_TRUE(backlog.DeliverNext(seen));
    DiagnosticLogs::OpenAtLoad();
    backlog.CountLost(2);
    EXPECT_TRUE(backlog.DeliverNext(seen));
    EXPECT_EQ(seen.Items(), (std::vector<uint64_t>{3, 2}));
    EXPECT_EQ(Notices("Consumer"), (std::vector<uint64_t>{5})) << "the notices count what the warnings told";
}

// A warning that reaches a consumer further on (the dispatch centre, a Java
// bridge) and cannot be queued there counts as the updates it tells of: the
// next warning there carries its count and that consumer's own losses.
TEST_F(RecordBacklogTest, AWarningThatCannotBeQueuedCarriesItsCountIntoTheNext)
{
    struct Case {
        const char* name;
        bool noRoom;  // the queue is full, or memory for the copy ran out
    };
    for (const Case c : {Case{"a full queue", true}, Case{"no memory for the copy", false}}) {
        SCOPED_TRACE(c.name);
        DiagnosticLogs::OpenAtLoad();
        RecordBacklog backlog("Further");
        backlog.PushCopy(*update_);
        const LostUpdatesWarning upstream(5);
        if (c.noRoom) {
            BacklogQueueLimit::Set(1);
            backlog.PushCopy(*upstream.Record());
            backlog.PushCopy(*update_);  // one of its own
            BacklogQueueLimit::Set(std::numeric_limits<size_t>::max());
        } else {
            NoMemory none;
            backlog.PushCopy(*upstream.Record());
            backlog.PushCopy(*update_);
        }
        backlog.PushCopy(*update_);
        Seen seen;
        while (backlog.DeliverNext(seen)) {
        }
        EXPECT_EQ(seen.Items(), (std::vector<uint64_t>{0, 6, 0}));
        EXPECT_EQ(Notices("Further"), (std::vector<uint64_t>{6}));
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// What an update costs while it waits for a slow consumer (a Java monitor of
// a zone's model, the model's status callback): a compact copy, not a whole
// record of about 900 bytes.
TEST_F(RecordBacklogTest, AStatusUpdateBehindCostsAtMost128Bytes)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator answers mallinfo2 with its own figures";
    const AsyncRecordPtr update =
        DecodeOne(decoder_, ProductEvent(4, {4, 0, 1, 0, 5, 0, 2, 0, 6, 0, 3, 0, 7, 0, 4, 0, 8}));
    const auto allocated = [] { return static_cast<long>(mallinfo2().uordblks + mallinfo2().hblkhd); };
    RecordBacklog backlog("test");
    const long before = allocated();
    constexpr int kBehind = 20000;
    for (int i = 0; i < kBehind; ++i) backlog.PushCopy(*update);
    const double perUpdate = double(allocated() - before) / kBehind;
    EXPECT_LE(perUpdate, 128.0);
    Seen seen;
    int delivered = 0;
    while (backlog.DeliverNext([&](const CVAsyncData* r) {
        seen(r);
        delivered += *r == *update ? 1 : 0;
    })) {
    }
    EXPECT_EQ(delivered, kBehind) << "every copy is the update";
}

} // namespace
