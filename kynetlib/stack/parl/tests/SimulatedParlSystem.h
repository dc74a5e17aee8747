#pragma once
// Test fixture: a switching system that speaks only the command language, on
// the master side of a pseudo-terminal. It echoes each command it gets (up
// to its "t") in capitals, answers status commands with a "( ... )" list
// from its table, and stays silent for commands it is told to ignore. It can
// be told to refuse commands (the echo ended by "X" instead of its "T", or
// cut at a character it does not take, which it answers "?" instead of
// echoing it), to put stray text on the line right before or after its
// next answer, to write an answer's echo twice in one write, and to answer
// one command only (late), staying silent for every other.
#include "PtyPair.h"
#include "text/TextCase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ky::test {

class SimulatedParlSystem {
public:
    explicit SimulatedParlSystem(unsigned comNumber) : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        pty_.MapAs(comNumber);
        thread_ = std::thread([this] { Run(); });
    }
    ~SimulatedParlSystem()
    {
        const uint64_t one = 1;
        (void)!::write(stop_, &one, sizeof one);
        thread_.join();
        ::close(stop_);
    }
    // The list a status command (in capitals) is answered with, e.g. "( 5 )".
    void SetAnswer(const std::string& command, const std::string& list)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        answers_[command] = list;
    }
    void SetSilent(bool silent) { silent_ = silent; }
    // Written right before each of the next `answers` answers; with a gap,
    // each line (up to and with its "\n") after the gap, as a slow line
    // brings them.
    void StrayBeforeNextAnswer(const std::string& text, int lineGapMs = 0, int answers = 1)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stray_ = text;
        strayGapMs_ = lineGapMs;
        strayTimes_ = answers;
    }
    // The next `count` commands are refused: echoed up to their "t", then "X".
    void RefuseNext(int count)
    {
        refuseAt_ = -1;
        refuse_ = count;
    }
    // The next `count` commands are refused at their character `at`
    // (counted from 0): echoed up to it, then "?"; the rest is not answered.
    void RefuseNextAt(int count, int at)
    {
        refuseAt_ = at;
        refuse_ = count;
    }
    // Written once, `delayMs` after the next answer (the system reads no
    // command meanwhile, so a command sent right after that answer is on
    // its way when the text comes).
    void StrayAfterNextAnswer(const std::string& text, int delayMs)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        strayAfter_ = text;
        strayAfterDelayMs_ = delayMs;
    }
    // The next `count` answers are written with a second copy of their echo
    // right behind them, in the same write.
    void DuplicateNextEchoes(int count) { duplicate_ = count; }
    // While set (not empty), only the command `command` (in capitals) is
    // answered, `delayMs` after it arrives; every other gets no answer.
    void AnswerOnly(const std::string& command, int delayMs)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        answerOnly_ = command;
        answerOnlyDelayMs_ = delayMs;
    }
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return commands_;
    }
    bool WaitCommands(size_t n, int ms)
    {
        for (int i = 0; i < ms / 2; ++i) {
            if (Commands().size() >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return Commands().size() >= n;
    }
    void Write(const std::string& text) { pty_.Write(std::vector<uint8_t>(text.begin(), text.end())); }

private:
    void Run()
    {
        std::string command;
        for (;;) {
            pollfd p[2] = {{pty_.Master(), POLLIN, 0}, {stop_, POLLIN, 0}};
            ::poll(p, 2, 100);
            if (p[1].revents & POLLIN)
                return;
            char buf[256];
            const ssize_t n = ::read(pty_.Master(), buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                command += buf[i];
                if (buf[i] != 't' && buf[i] != 'T')
                    continue;
                const std::string upper = plat::Upper(command);
                std::string answer, stray, after;
                int gap = 0, afterDelay = 0, answerDelay = 0;
                bool ignored = false;
                {
                    std::lock_guard<std::mutex> guard(mutex_);
                    commands_.push_back(command);
                    ignored = !answerOnly_.empty() && upper != answerOnly_;
                    answerDelay = answerOnly_.empty() ? 0 : answerOnlyDelayMs_;
                    auto it = answers_.find(upper);
                    if (refuse_ > 0) {
                        --refuse_;
                        const int at = refuseAt_;
                        answer = at < 0 ? upper.substr(0, upper.size() - 1) + "X"
                                        : upper.substr(0, std::min<size_t>(at, upper.size())) + "?";
                    } else {
                        answer = upper + (it != answers_.end() ? it->second : "");
                        if (duplicate_ > 0) {
                            --duplicate_;
                            answer += upper;
                        }
                    }
                    if (!silent_ && !ignored) {
                        if (strayTimes_ > 0 && --strayTimes_ > 0)
                            stray = stray_;
                        else
                            stray.swap(stray_);
                        after.swap(strayAfter_);
                    }
                    gap = strayGapMs_;
                    afterDelay = strayAfterDelayMs_;
                }
                command.clear();
                if (silent_ || ignored)
                    continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(answerDelay));
                if (gap == 0) {
                    Write(stray + answer);
                } else {
                    for (size_t at = 0; at < stray.size();) {
                        const size_t end = std::min(stray.find('\n', at), stray.size() - 1) + 1;
                        Write(stray.substr(at, end - at));
                        std::this_thread::sleep_for(std::chrono::milliseconds(gap));
                        at = end;
                    }
                    Write(answer);
                }
                if (!after.empty()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(afterDelay));
                    Write(after);
                }
            }
        }
    }

    plat::testing::PtyPair pty_;
    int stop_;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> commands_;
    std::string stray_;
    int strayGapMs_ = 0;
    int strayTimes_ = 0;
    std::string strayAfter_;
    int strayAfterDelayMs_ = 0;
    std::string answerOnly_;
    int answerOnlyDelayMs_ = 0;
    std::atomic<int> duplicate_ {0};
    std::atomic<int> refuse_ {0};
    std::atomic<int> refuseAt_ {-1};
    std::atomic<bool> silent_ {false};
};

} // namespace ky::test
