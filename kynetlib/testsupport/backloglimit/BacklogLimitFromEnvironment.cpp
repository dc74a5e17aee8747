// Linked only into the tests' copy of the library: at load, a number in
// KYNETLIB_TEST_BACKLOG_LIMIT becomes the limit of every backlog queue, so
// that a client test in another language (a C program, a JVM) sets the
// limit as it starts the process.
#include "model/monitor/BacklogQueue.h"

#include <cstdlib>

namespace {

__attribute__((constructor)) void BacklogLimitFromEnvironment()
{
    const char* text = std::getenv("KYNETLIB_TEST_BACKLOG_LIMIT");
    if (text == nullptr || *text == '\0') return;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end == '\0') ky::BacklogQueueLimit::Set(static_cast<size_t>(value));
}

} // namespace
