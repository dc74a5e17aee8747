// kynet_linepeer: small scripted peers for the link tests, each run in a
// process of its own (not shipped). Plain POSIX; it links nothing of the
// library. Its usage and control lines are kUsage below
// (`kynet_linepeer --help`).
#include "PtyPair.h"
#include "text/TextCase.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using plat::Upper;

// The record of what a peer received, one line per event. An empty path, or a file that can't be
// opened, leaves file_ null, and Line then does nothing.
class Log {
public:
    explicit Log(const std::string& path) : file_(path.empty() ? nullptr : std::fopen(path.c_str(), "w")) {}
    ~Log()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    void Line(const std::string& text)
    {
        if (file_ == nullptr)
            return;
        std::fprintf(file_, "%s\n", text.c_str());
        // Flushed after each line, so that another process reading the file sees the event while
        // this one still runs.
        std::fflush(file_);
    }

private:
    std::FILE* file_;
};

// Text that goes on the line at a given time.
struct Pending {
    Clock::time_point due;
    std::string text;
};

// What main drives, in one thread: each round it calls Flush, polls standard input and the Watched
// descriptors, calls OnReadable for those ready, then Control for each complete input line. An
// implementation that blocks holds up the pending writes and control lines as well.
class Peer {
public:
    virtual ~Peer() = default;
    // Descriptors to watch besides standard input.
    virtual std::vector<int> Watched() const = 0;
    // Called on a hang-up or an error too, not only on data, so the read may give 0 or -1.
    virtual void OnReadable(int fd) = 0;
    // `rest` stands just behind `word`. The result decides whether main prints "ok" or "error".
    virtual bool Control(const std::string& word, std::istringstream& rest) = 0;
    // Writes what is due; the time of the next pending write (max when none).
    virtual Clock::time_point Flush() { return Clock::time_point::max(); }
};

// A peer on the master side of a pseudo-terminal. Received bytes go one by one to the derived
// class's Take, which answers at once through Write or queues text through Later for Flush to
// send.
class LinePeer : public Peer {
public:
    explicit LinePeer(Log& log) : log_(log)
    {
        // The slave side held open and raw, so that the line stays up (no
        // hang-up on the master) between the library's opens and closes.
        keeper_ = ::open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        // Raw mode turns off the terminal's echo, line buffering and CR/LF translation. With echo
        // on, what the peer writes would come back to the master and be taken as received input.
        if (keeper_ >= 0 && ::tcgetattr(keeper_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(keeper_, TCSANOW, &t);
        }
    }
    ~LinePeer() override
    {
        if (keeper_ >= 0)
            ::close(keeper_);
    }
    const std::string& Where() const { return pty_.SlavePath(); }
    std::vector<int> Watched() const override { return {pty_.Master()}; }
    void OnReadable(int) override
    {
        char buffer[512];
        // One read per round is enough: poll reports the descriptor again while bytes are left. On
        // 0 or -1 the loop below doesn't run.
        const ssize_t n = ::read(pty_.Master(), buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i)
            Take(buffer[i]);
    }
    Clock::time_point Flush() override
    {
        const Clock::time_point now = Clock::now();
        // Later keeps the queue sorted by due time, so the first entry that isn't due ends the
        // search, and its time is the next one main has to wake for.
        while (!pending_.empty() && pending_.front().due <= now) {
            Write(pending_.front().text);
            pending_.pop_front();
        }
        return pending_.empty() ? Clock::time_point::max() : pending_.front().due;
    }

protected:
    virtual void Take(char c) = 0;
    // Goes out directly and so overtakes whatever is still waiting in pending_.
    void Write(const std::string& text) const { pty_.Write(std::vector<uint8_t>(text.begin(), text.end())); }
    void Later(std::chrono::milliseconds delay, std::string text)
    {
        const Clock::time_point due = Clock::now() + delay;
        // Inserts before the first entry due strictly later, so texts due at the same time keep
        // the order they were queued in. With entries due at 100 and 300, a new one due at 100
        // lands between them.
        auto at = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.due > due; });
        pending_.insert(at, Pending{due, std::move(text)});
    }

    plat::testing::PtyPair pty_;
    int keeper_ = -1;
    Log& log_;
    std::deque<Pending> pending_;
};

// Answers each command as its closing "t" arrives. The control lines only set counters and texts;
// Take applies them in a fixed order: silence, refusal, list, duplicate, then the text sent ahead
// of the echo.
class ParlSystem : public LinePeer {
public:
    using LinePeer::LinePeer;
    bool Control(const std::string& word, std::istringstream& rest) override
    {
        // A new count replaces what is left of the old one; it isn't added to it.
        if (word == "silent")
            return static_cast<bool>(rest >> silent_);
        if (word == "duplicate")
            return static_cast<bool>(rest >> duplicate_);
        if (word == "refuse") {
            // Reset first, so that a line without AFTER doesn't inherit the rest of an earlier
            // one. "refuse 2 1" lets one command through and refuses the two after it.
            refuseAfter_ = 0;
            if (!(rest >> refuse_))
                return false;
            rest >> refuseAfter_;
            return true;
        }
        std::string command, text;
        if (word == "answer" || word == "before") {
            if (!(rest >> command))
                return false;
            // The rest of the line, inner blanks included, is the text; none given stores an empty
            // one. The key is put in capitals because Take looks commands up that way: "answer
            // sl1o1t ( 5 )" stores "( 5 )" under "SL1O1T".
            std::getline(rest >> std::ws, text);
            (word == "answer" ? answers_ : before_)[Upper(command)] = text;
            return true;
        }
        if (word == "write") {
            std::getline(rest >> std::ws, text);
            Write(text);
            return true;
        }
        if (word == "prompt") {
            std::getline(rest >> std::ws, text);
            prompt_ = Unescaped(text);
            return true;
        }
        if (word == "promptdelay")
            return static_cast<bool>(rest >> promptDelayMs_);
        return false;
    }

private:
    // "\r", "\n", "\s" (a blank) and "\\" in a control line's text.
    static std::string Unescaped(const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // A backslash at the very end has nothing to escape and is kept as it is.
            if (text[i] != '\\' || i + 1 == text.size()) {
                out += text[i];
                continue;
            }
            const char c = text[++i];
            // Any other escaped character stands for itself, which also covers "\\". The "\s" form
            // allows a prompt to begin with a blank, since Control skips plain leading blanks.
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 's' ? ' ' : c;
        }
        return out;
    }

    void Take(char c) override
    {
        command_ += c;
        // Commands have no other terminator: everything since the last "t", in either case,
        // belongs to this one.
        if (c != 't' && c != 'T')
            return;
        const std::string received = command_;
        command_.clear();
        log_.Line("command " + received);
        // Tested after the log line and before the other settings, so a swallowed command is still
        // logged but uses up no refusal or duplicate.
        if (silent_ > 0) {
            --silent_;
            return;
        }
        const std::string upper = Upper(received);
        // While this count runs down, commands fall through to the normal answer below; only at 0
        // does refuse_ begin to count.
        if (refuseAfter_ > 0) {
            --refuseAfter_;
        } else if (refuse_ > 0) {
            --refuse_;
            // The closing "T" gives way to "X": "SL1O1T" is refused as "SL1O1X". It is the last
            // character by the test above, so the string is never empty here.
            Answer(upper.substr(0, upper.size() - 1) + "X");
            return;
        }
        auto answer = answers_.find(upper);
        std::string echo = upper + (answer != answers_.end() ? answer->second : "");
        if (duplicate_ > 0) {
            --duplicate_;
            // The copy is the command without its list: "SL1O1T" with the list "( 5 )" goes out as
            // "SL1O1T( 5 )SL1O1T".
            echo += upper;
        }
        auto first = before_.find(upper);
        if (first == before_.end()) {
            Answer(echo);
            return;
        }
        Write(first->second);
        // Queued rather than slept, so commands arriving within the 300 ms are still read, and may
        // be answered first. The prompt travels with the echo here, whatever promptDelayMs_ says.
        Later(std::chrono::milliseconds(300), echo + prompt_);
    }

    // An answer, and the prompt behind it: in the same write, or on its
    // own after promptDelayMs_.
    void Answer(const std::string& text)
    {
        // Without a prompt there is nothing to delay, so no empty text is queued.
        if (promptDelayMs_ == 0 || prompt_.empty()) {
            Write(text + prompt_);
            return;
        }
        Write(text);
        Later(std::chrono::milliseconds(promptDelayMs_), prompt_);
    }

    std::string command_;
    unsigned silent_ = 0;
    unsigned duplicate_ = 0;
    unsigned refuse_ = 0;
    unsigned refuseAfter_ = 0;
    std::string prompt_;
    unsigned promptDelayMs_ = 0;
    std::map<std::string, std::string> answers_;
    std::map<std::string, std::string> before_;
};

// Switches between command mode, where a CR ends a line, and a call, where bytes are only searched
// for "+++". Only a dial answered with "connect" enters a call.
class Modem : public LinePeer {
public:
    Modem(Log& log, std::string answer) : LinePeer(log), answer_(std::move(answer)) {}
    bool Known() const
    {
        // "silent" has no branch in Take's chain of dial answers, which is how such a dial gets no
        // reply at all.
        static const char* const answers[] = {"connect", "busy", "noanswer", "nocarrier", "nodialtone", "error", "silent"};
        return std::find_if(std::begin(answers), std::end(answers),
                            [&](const char* a) { return answer_ == a; }) != std::end(answers);
    }
    bool Control(const std::string& word, std::istringstream& rest) override
    {
        if (word != "write")
            return false;
        std::string text;
        std::getline(rest >> std::ws, text);
        Write(text);
        return true;
    }

private:
    void Take(char c) override
    {
        if (inCall_) {
            data_ += c;
            // Looks at the last three bytes of the call, so the escape is found even when it
            // arrives in pieces. No pause around it is required: "abc+++" ends the call at its
            // third plus.
            if (data_.size() >= 3 && data_.compare(data_.size() - 3, 3, "+++") == 0) {
                inCall_ = false;
                data_.clear();
                Write("\r\nOK\r\n");
            }
            return;
        }
        // LF is dropped so that CR and CR LF both end a line exactly once.
        if (c == '\n')
            return;
        if (c != '\r') {
            line_ += c;
            return;
        }
        const std::string line = line_;
        line_.clear();
        if (line.empty())
            return;
        log_.Line("at " + line);
        const std::string upper = Upper(line);
        if (upper == "AT" || upper == "ATH" || upper == "ATH0") {
            Write("\r\nOK\r\n");
            return;
        }
        // Matches at position 0 only, so this is a prefix test; a line that is no dial command
        // gets ERROR.
        if (upper.rfind("ATD", 0) != 0) {
            Write("\r\nERROR\r\n");
            return;
        }
        if (answer_ == "connect") {
            // A dial string ending in ";" asks the modem to stay in command mode, so "ATD123;"
            // gets OK and inCall_ stays false.
            if (upper.back() == ';') {
                Write("\r\nOK\r\n");
                return;
            }
            inCall_ = true;
            Write("\r\nCONNECT 9600\r\n");
        } else if (answer_ == "busy") {
            Write("\r\nBUSY\r\n");
        } else if (answer_ == "noanswer") {
            Write("\r\nNO ANSWER\r\n");
        } else if (answer_ == "nocarrier") {
            Write("\r\nNO CARRIER\r\n");
        } else if (answer_ == "nodialtone") {
            Write("\r\nNO DIALTONE\r\n");
        } else if (answer_ == "error") {
            Write("\r\nERROR\r\n");
        }
    }

    std::string answer_;
    std::string line_;
    std::string data_;
    bool inCall_ = false;
};

// Accepts connections and discards what they send, keeping each open until its client closes it or
// the server ends.
class SilentServer : public Peer {
public:
    explicit SilentServer(Log& log) : log_(log)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port was left 0, so bind picks a free one and getsockname reads it back into
        // `address`. A failure of any step throws, and main reports it and returns 1.
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error(std::string("tcp server: ") + std::strerror(errno));
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() override
    {
        for (int fd : connections_)
            ::close(fd);
        ::close(listener_);
    }
    unsigned Port() const { return port_; }
    std::vector<int> Watched() const override
    {
        // Built anew for each poll, so accepted and closed connections count from the next round
        // on.
        std::vector<int> fds{listener_};
        fds.insert(fds.end(), connections_.begin(), connections_.end());
        return fds;
    }
    void OnReadable(int fd) override
    {
        if (fd == listener_) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                connections_.push_back(connection);
                log_.Line("accept");
            }
            return;
        }
        char buffer[512];
        // 0 means that the client closed, -1 an error; both drop the connection. main walks its
        // own list of descriptors, so erasing here doesn't disturb its loop.
        if (::read(fd, buffer, sizeof buffer) <= 0) {
            ::close(fd);
            connections_.erase(std::remove(connections_.begin(), connections_.end(), fd), connections_.end());
        }
    }
    bool Control(const std::string&, std::istringstream&) override { return false; }

private:
    Log& log_;
    int listener_ = -1;
    unsigned port_ = 0;
    std::vector<int> connections_;
};

// A raw string, so the "\r" and "\n" in the prompt entry are printed as typed. Keep it in step
// with the words that the Control methods accept.
const char* const kUsage = R"(Usage: kynet_linepeer --parl [--log FILE]
       kynet_linepeer --modem ANSWER [--log FILE]
       kynet_linepeer --tcp [--log FILE]
       kynet_linepeer --help | -h
Small scripted peers for the link tests.

--parl: a switching system that speaks only the command language, on a
  pseudo-terminal. It echoes each command it receives (up to its "t") in
  capitals and answers a status command with the list set for it.
--modem: a modem on a pseudo-terminal. "AT" and "ATH" answer OK; a dial
  command answers ANSWER: connect ("CONNECT 9600", then the call's bytes
  are taken until "+++"), busy, noanswer, nocarrier, nodialtone, error, or
  silent (nothing at all).
--tcp: a server on 127.0.0.1 (a port the system chooses) that accepts
  connections and never says anything.
It prints "serial <slave path>" or "tcp <port>", then "ready". Each
command (parl), command line (modem) or accepted connection (tcp) is
written to the log FILE as one line: "command TEXT", "at LINE", "accept".

Control lines on standard input, each answered "ok" or "error":
  silent N             (parl) the next N commands get no echo
  answer COMMAND LIST  (parl) the status command COMMAND (in capitals) is
                       answered with LIST, e.g. answer SL1O1T ( 5 )
  before COMMAND TEXT  (parl) when COMMAND (in capitals) arrives, TEXT goes
                       out at once and the command's own echo 300 ms later
  duplicate N          (parl) the next N echoes are written with a second
                       copy of the echo behind them, in one write
  refuse N [AFTER]     (parl) after the next AFTER commands (0 when not
                       given), N commands are refused: echoed up to their
                       "t", then "X"
  prompt TEXT          (parl) TEXT goes out after every echo and refusal,
                       in the same write, as a shell's prompt would
                       ("\r", "\n", "\s" for a blank; no TEXT: none)
  promptdelay MS       (parl) the prompt goes out on its own, MS after
                       the answer (0, the start: in the same write)
  write TEXT           (parl, modem) writes TEXT on the line now
  quit                 (or end of input)
)";

// Status 2 marks a wrong command line; failures while running give 1.
int Usage()
{
    std::cerr << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string kind, modemAnswer, logPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches no branch and ends in the usage
        // text.
        const bool more = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--parl" || arg == "--tcp")
            kind = arg.substr(2);
        else if (arg == "--modem" && more) {
            kind = "modem";
            modemAnswer = argv[++i];
        } else if (arg == "--log" && more)
            logPath = argv[++i];
        else
            return Usage();
    }
    try {
        Log log(logPath);
        std::unique_ptr<Peer> peer;
        if (kind == "parl") {
            // Held by its own type first, because Where isn't part of Peer; once moved into `peer`
            // it can't be asked any more.
            auto system = std::make_unique<ParlSystem>(log);
            std::cout << "serial " << system->Where() << "\n";
            peer = std::move(system);
        } else if (kind == "modem") {
            auto modem = std::make_unique<Modem>(log, modemAnswer);
            // Checked before anything is printed, so a wrong ANSWER yields only the usage text.
            if (!modem->Known())
                return Usage();
            std::cout << "serial " << modem->Where() << "\n";
            peer = std::move(modem);
        } else if (kind == "tcp") {
            auto server = std::make_unique<SilentServer>(log);
            std::cout << "tcp " << server->Port() << "\n";
            peer = std::move(server);
        } else {
            return Usage();
        }
        // Printed once the line or port exists, so whoever started this process can connect on
        // reading it. endl flushes, as output to a pipe would otherwise stay in the buffer.
        std::cout << "ready" << std::endl;

        std::string input;
        for (;;) {
            const Clock::time_point next = peer->Flush();
            int timeout = -1;
            // The cast cuts off part milliseconds, so 1 is added to avoid waking too early and
            // spinning: 2.7 ms left waits 3. An overdue time gives 0; with nothing pending, -1
            // waits without limit.
            if (next != Clock::time_point::max())
                timeout = static_cast<int>(std::max<long long>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1));
            // Standard input is entry 0, so the peer's descriptors start at 1. revents starts at
            // 0, so after an interrupted poll nothing counts as ready.
            std::vector<pollfd> fds{{0, POLLIN, 0}};
            for (int fd : peer->Watched())
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                return 1;
            // The peer's input comes before the control lines, so bytes found ready in the same
            // round are still handled under the old settings.
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                    peer->OnReadable(fds[i].fd);
            if (!(fds[0].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[1024];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            // End of input ends the peer, so it doesn't outlive a parent process that closed the
            // pipe.
            if (n <= 0)
                return 0;
            input.append(buffer, static_cast<size_t>(n));
            // One read may hold several lines or part of one: "silent 1\nqu" runs the first and
            // keeps "qu" for the next read.
            for (size_t newline; (newline = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, newline);
                input.erase(0, newline + 1);
                std::istringstream in(line);
                std::string word;
                in >> word;
                if (word == "quit")
                    return 0;
                // Control has returned by now, so a caller that waits for "ok" knows that the
                // setting is in force. An empty line is answered "error".
                std::cout << (peer->Control(word, in) ? "ok" : "error") << std::endl;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "kynet_linepeer: " << e.what() << "\n";
        return 1;
    }
}
