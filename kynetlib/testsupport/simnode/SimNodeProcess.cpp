/*
 * Runs a program as a child process with its standard input and output on two pipes, and turns its
 * line protocol into calls. The constructor forks and waits for the two start lines, Command
 * writes a line and waits for its answer, and Stop ends and reaps the child. All reading goes
 * through ReadLine, which keeps bytes beyond the current line in pending_ for the next call. A
 * pid_ of -1 marks a child already reaped, which makes Stop repeatable.
 */
#include "SimNodeProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ky::simnode {

SimNodeProcess::SimNodeProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the write end of its own input, with which it
    // would never see the end of it. The copies dup2 makes on descriptors 0 and 1 do not carry the
    // flag and survive the exec.
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    // Built before the fork, so that the child allocates nothing between fork and exec. The
    // pointers refer to the caller's strings.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    const std::string first = ReadLine(5000);
    const size_t blank = first.find(' ');
    // "serial /dev/pts/3" splits into kind "serial" and place "/dev/pts/3". If the exec failed,
    // the child exits with 127, its output closes and the first line is empty.
    if (blank == std::string::npos || ReadLine(5000) != "ready") {
        // Called by hand because a constructor that throws does not run the destructor, and the
        // child must be reaped.
        Stop();
        throw std::runtime_error("simulated node did not start: " + first);
    }
    kind_ = first.substr(0, blank);
    where_ = first.substr(blank + 1);
}

SimNodeProcess::~SimNodeProcess() { Stop(); }

// Returns a line without its newline, or an empty string on timeout, end of output or a read
// error.
std::string SimNodeProcess::ReadLine(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Looks at the kept bytes first, since one read may bring both start lines at once.
        const size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd fd{fromChild_, POLLIN, 0};
        // A timeout and an interrupted poll both go round again, where the fixed end time decides.
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(fromChild_, buffer, sizeof buffer);
        if (n <= 0) return {};
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

bool SimNodeProcess::Command(const std::string& line, int timeoutMs) {
    const std::string text = line + "\n";
    if (::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    return ReadLine(timeoutMs) == "ok";
}

int SimNodeProcess::Stop() {
    if (pid_ <= 0) return ended_;
    int status = 0;
    bool ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
    // Asked to quit only while it runs: a write to the pipe of a node that
    // has ended would end the test with SIGPIPE.
    if (!ended && toChild_ >= 0) {
        static const char kQuit[] = "quit\n";
        [[maybe_unused]] const ssize_t written = ::write(toChild_, kQuit, sizeof kQuit - 1);
    }
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
    bool killed = false;
    // 500 waits of 10 ms give the child 5 s.
    for (int i = 0; !ended && i < 500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
    }
    if (!ended) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        killed = true;
    }
    ended_ = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (fromChild_ >= 0) ::close(fromChild_);
    fromChild_ = -1;
    pid_ = -1;
    return ended_;
}

std::vector<std::string> SimNodeProcess::ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

}  // namespace ky::simnode
