#include "model/monitor/BacklogQueue.h"
#include "ScarceMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace ky;

namespace {

// An item whose move into the queue fails as an allocation would.
struct Fragile {
    int value = 0;
    bool fails = false;
    Fragile(int v, bool f) : value(v), fails(f) {}
    Fragile(Fragile&& other) : value(other.value), fails(other.fails)
    {
        if (fails) throw std::bad_alloc();
    }
};

// What the consumer sees: "3" an item, "-2" two lost before the next.
std::vector<std::string> Drain(BacklogQueue<Fragile>& queue)
{
    std::vector<std::string> seen;
    std::optional<Fragile> item;
    uint64_t lost = 0;
    while (queue.Take(item, lost)) {
        if (lost > 0) seen.push_back("-" + std::to_string(lost));
        if (item) seen.push_back(std::to_string(item->value));
    }
    return seen;
}

struct Step {
    int value;       // pushed, or counted lost when < 0 (by that many)
    bool fails;      // the push fails
    uint64_t weight; // what a failed push counts
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> seen;
};

TEST(BacklogQueue, EveryLossIsToldWhereTheItemsAreMissing)
{
    const Case cases[] = {
        {"nothing lost", {{1, false, 1}, {2, false, 1}}, {"1", "2"}},
        {"a failed push between two items", {{1, false, 1}, {2, true, 1}, {3, false, 1}}, {"1", "-1", "3"}},
        {"failed pushes add up, with their weight",
         {{1, false, 1}, {2, true, 1}, {3, true, 5}, {4, false, 1}}, {"1", "-6", "4"}},
        {"losses after the last item come after it", {{1, false, 1}, {2, true, 1}, {-3, false, 0}}, {"1", "-4"}},
        {"losses counted before the first item", {{-2, false, 0}, {1, false, 1}}, {"-2", "1"}},
        {"a lost item of no weight is not told", {{1, false, 1}, {2, true, 0}, {3, false, 1}}, {"1", "3"}},
    };
    for (const Case& c : cases) {
        BacklogQueue<Fragile> queue;
        for (const Step& s : c.steps) {
            if (s.value < 0)
                queue.CountLost(uint64_t(-s.value));
            else
                EXPECT_EQ(queue.Push(Fragile(s.value, s.fails), s.weight), !s.fails) << c.name;
        }
        EXPECT_EQ(Drain(queue), c.seen) << c.name;
        EXPECT_EQ(Drain(queue), std::vector<std::string>()) << c.name << ": told once";
    }
}

TEST(BacklogQueue, ClearForgetsItemsAndLosses)
{
    BacklogQueue<Fragile> queue;
    queue.Push(Fragile(1, false));
    queue.Push(Fragile(2, true));
    queue.Clear();
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(Drain(queue), std::vector<std::string>());
}

// A monitor removed while memory has run out drops its backlog: nothing of
// that may need memory (the process would end on it).
TEST(BacklogQueue, ClearNeedsNoMemory)
{
    EXPECT_EXIT(
        {
            BacklogQueue<std::string> queue;
            for (int i = 0; i < 1000; ++i) queue.Push(std::string(100, 'x'));
            queue.CountLost(3);
            {
                const test::ScarceMemory none(0);
                queue.Clear();
            }
            std::optional<std::string> item;
            uint64_t lost = 0;
            std::exit(queue.Take(item, lost) ? 1 : 0);  // nothing left, no loss told
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
