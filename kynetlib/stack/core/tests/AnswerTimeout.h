#pragma once
// Reply time-out for requests a test expects to be answered. A loaded machine
// may run the answering thread late, so it is long; an answered request
// returns as soon as its answer is in, so it costs nothing when all goes well.
// Requests that must time out keep short time-outs of their own.
#include <cstdint>

namespace ky::test {

constexpr uint32_t kAnswerTimeoutMs = 10000;

}  // namespace ky::test
