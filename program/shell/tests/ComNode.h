#pragma once
// A simulated node program on a pseudo-terminal of its own, mapped as
// COM<n> for the next run of the program (CORVANE_COM<n>). The node writes
// every request it receives to its journal, "com<n>.jsonl" in the run's
// folder, which the tests read. At the end of the test the node must end
// cleanly: a crash or a sanitizer's report in it fails the test.
//
// Threads: one test thread uses an instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SimNodeProcess.h"
#include "TindrelRun.h"

namespace tdl::test {

struct ComNode {
    std::string journal;
    std::unique_ptr<ky::simnode::SimNodeProcess> process;

    // address: the node's KynetID, in hexadecimal digits.
    ComNode(TindrelRun& run, int com, const std::string& address)
        : journal((run.Root() / ("com" + std::to_string(com) + ".jsonl")).string()),
          process(std::make_unique<ky::simnode::SimNodeProcess>(
              KYNET_SIMNODE_PROGRAM,
              std::vector<std::string>{"--serial", "--address", address, "--log", journal})) {
        run.SetEnv("CORVANE_COM" + std::to_string(com) + "=" + process->Where());
    }
    ~ComNode() { EXPECT_EQ(process->Stop(), 0) << "how the simulated node of " << journal << " ended"; }
    ComNode(const ComNode&) = delete;
    ComNode& operator=(const ComNode&) = delete;

    // Every journal line so far, one request each.
    std::vector<std::string> Lines() const { return ky::simnode::SimNodeProcess::ReadLines(journal); }
};

} // namespace tdl::test
