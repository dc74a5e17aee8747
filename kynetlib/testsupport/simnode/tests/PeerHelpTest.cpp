// The test peers' --help: the usage with every mode and control line, on
// standard output, exit code 0, and nothing started. The simulated node's
// control lines of the help are then each taken ("ok") by a running node.
#include "SimNodeProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

using ky::simnode::SimNodeProcess;

namespace {

// Standard output of `program option`; `status` its exit code, -1 when it
// did not end by itself.
std::string Output(const std::string& program, const std::string& option, int& status)
{
    status = -1;
    FILE* pipe = ::popen((program + " " + option + " </dev/null 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return "";
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int raw = ::pclose(pipe);
    if (raw != -1 && WIFEXITED(raw)) status = WEXITSTATUS(raw);
    return text;
}

// A help line that starts with `word` (after its indent).
bool Names(const std::string& help, const std::string& word)
{
    return help.find("\n  " + word + " ") != std::string::npos || help.find("\n  " + word + "\n") != std::string::npos;
}

// Every control line the node takes, with the word its help gives it under.
const struct {
    const char* line;
    const char* word;
} kNodeLines[] = {
    {"mode silent", "silent"}, {"mode late 10", "late:MS"}, {"mode afternext", "afternext"},
    {"mode afternextsame", "afternextsame"}, {"mode duplicate", "duplicate"}, {"mode othercodefirst", "othercodefirst"},
    {"mode ack", "ack"}, {"mode error 2 4", "error:SEVERITY:CODE"}, {"mode answer", "answer"}, {"tag on", "tag"},
    {"tag off", "tag"}, {"refuseoddsets on", "refuseoddsets"}, {"refuseoddsets off", "refuseoddsets"},
    {"second 0", "second"}, {"copyfrom 0", "copyfrom"}, {"release", "release"}, {"nodestate 3", "nodestate"},
    {"fabricnode 1 2 3 4", "fabricnode"}, {"announce on", "announce"}, {"announce off", "announce"},
    {"slots 1 2", "slots"}, {"identity E Rack", "identity"}, {"outputs 4", "outputs"},
    {"matrix 1 4 4 2 Main", "matrix"}, {"failswitch 3 2 4", "failswitch"}, {"failgain 1 2 4", "failgain"},
    {"failgain 1 silent", "failgain"}, {"emit 1 2", "emit"}, {"emit 1 2 short", "emit"},
    {"emiterror 1 2 4 text", "emiterror"}, {"heartbeat 1", "heartbeat"}, {"coreanswer 5 0 0", "coreanswer"},
};

// The help of `program` (called `name`), the same under --help and -h: on
// standard output, exit code 0, the usage first, and no peer started.
std::string Help(const std::string& program, const std::string& name)
{
    std::string first;
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        int status = 0;
        const std::string help = Output(program, option, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(help.rfind("Usage: " + name, 0), 0u) << help;
        EXPECT_EQ(help.find("\nready\n"), std::string::npos) << "a peer was started: " << help;
        if (first.empty()) first = help;
        EXPECT_EQ(help, first);
    }
    return first;
}

} // namespace

TEST(PeerHelp, TheSimulatedNodeListsItsModesAndControlLines)
{
    const std::string help = Help(KYNET_SIMNODE_PROGRAM, "kynet_simnode");
    for (const auto& row : kNodeLines) EXPECT_TRUE(Names(help, row.word)) << row.word << " not in:\n" << help;
    EXPECT_TRUE(Names(help, "quit")) << help;
    // The lines the help gives are the node's own.
    SimNodeProcess node(KYNET_SIMNODE_PROGRAM, {"--serial"});
    for (const auto& row : kNodeLines) EXPECT_TRUE(node.Command(row.line)) << row.line;
    EXPECT_FALSE(node.Command("nosuchline"));
    EXPECT_EQ(node.Stop(), 0);
}

TEST(PeerHelp, TheLinePeerListsItsPeersAndControlLines)
{
    const std::string help = Help(KYNET_LINEPEER_PROGRAM, "kynet_linepeer");
    for (const char* word : {"silent", "answer", "before", "duplicate", "refuse", "prompt", "write", "quit"})
        EXPECT_TRUE(Names(help, word)) << word << " not in:\n" << help;
    for (const char* peer : {"--parl", "--modem", "--tcp"}) EXPECT_NE(help.find(peer), std::string::npos) << peer;
}
