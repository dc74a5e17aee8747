#pragma once
// A test's handle on the simulated node executable (kynet_simnode): starts it
// with the given arguments, reads where it listens ("serial <path>" or
// "udp <port>") up to "ready", sends control lines and reads their answers,
// and ends it ("quit", then a wait; killed only when it does not end within
// 5 s, a sanitizer's leak check included). The node ends on "quit", not
// only at the end of its input: a child the test forks without exec keeps
// the input pipe open. How the node ended is the test's to check (Stop):
// the node links the library's link, session and core code, and a leak or
// a crash there must fail the test.
// Plain POSIX: test programs that must not link the library use it too.
//
// Threads: one test thread uses an instance.
#include <string>
#include <vector>

namespace ky::simnode {

class SimNodeProcess {
public:
    // Throws std::runtime_error when the program cannot start or does not
    // say "ready" within 5 s.
    SimNodeProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~SimNodeProcess();
    SimNodeProcess(const SimNodeProcess&) = delete;
    SimNodeProcess& operator=(const SimNodeProcess&) = delete;

    // "serial" or "udp", and the pty path or the port.
    const std::string& Kind() const { return kind_; }
    const std::string& Where() const { return where_; }
    // The node's process (-1 once it has ended), for a test that stops it
    // as a loaded machine would.
    int Pid() const { return pid_; }
    // Sends one control line; true when the node answers "ok" within
    // timeoutMs (a long burst of events answers when it has been sent).
    bool Command(const std::string& line, int timeoutMs = 5000);
    // Ends the node and returns its exit status: 0 when it ended cleanly, the
    // sanitizers' exit code after a report, -1 when it died by a signal or
    // had to be killed. A second call returns the first call's result.
    int Stop();

    // Every line of a journal file.
    static std::vector<std::string> ReadLines(const std::string& path);

private:
    std::string ReadLine(int timeoutMs);

    int pid_ = -1;
    int ended_ = -1;  // Stop's result once the node has ended
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string pending_;
    std::string kind_;
    std::string where_;
};

}  // namespace ky::simnode
