#pragma once
// Test fixture: a modem on the master side of a pseudo-terminal. In command
// mode it answers AT commands ("AT" OK, "ATD..." per its behaviour, "ATH"
// OK; a dial command ending in ";" answers OK and stays in command mode when
// the behaviour is to connect); once connected it passes the call's bytes to a handler (the far
// system) until "+++" returns it to command mode. HangUp drops the line as
// a carrier loss does: the port sees a hang-up.
#include "PtyPair.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ky::test {

class SimulatedModem {
public:
    enum class Behaviour { Connect, Busy, NoAnswer, NoCarrier, NoDialTone, Silent };
    using DataHandler = std::function<std::string(const std::string&)>; // bytes in, answer out

    explicit SimulatedModem(unsigned comNumber, Behaviour behaviour = Behaviour::Connect)
        : behaviour_(behaviour), stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        pty_.MapAs(comNumber);
        thread_ = std::thread([this] { Run(); });
    }
    ~SimulatedModem()
    {
        Stop();
        ::close(stop_);
    }

    void SetDataHandler(DataHandler handler)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        handler_ = std::move(handler);
    }
    // Carrier lost: the modem's side of the line goes away.
    void HangUp()
    {
        Stop();
        pty_.CloseMaster();
    }
    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return commands_;
    }
    std::string Data()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return data_;
    }
    bool Connected() const { return dataMode_.load(); }

private:
    void Stop()
    {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            (void)!::write(stop_, &one, sizeof one);
            thread_.join();
        }
    }
    void Send(const std::string& text) { pty_.Write(std::vector<uint8_t>(text.begin(), text.end())); }

    void Command(const std::string& line)
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            commands_.push_back(line);
        }
        if (line == "AT" || line == "ATH" || line == "ATH0") {
            Send("\r\nOK\r\n");
        } else if (line.rfind("ATD", 0) == 0 && line.back() == ';' && behaviour_ == Behaviour::Connect) {
            Send("\r\nOK\r\n");  // more digits follow
        } else if (line.rfind("ATD", 0) == 0) {
            switch (behaviour_) {
            case Behaviour::Connect:
                // In data mode before the dialler can see CONNECT: whoever
                // acts on CONNECT finds the modem already carrying the call.
                dataMode_ = true;
                Send("\r\nCONNECT 9600\r\n");
                break;
            case Behaviour::Busy: Send("\r\nBUSY\r\n"); break;
            case Behaviour::NoAnswer: Send("\r\nNO ANSWER\r\n"); break;
            case Behaviour::NoCarrier: Send("\r\nNO CARRIER\r\n"); break;
            case Behaviour::NoDialTone: Send("\r\nNO DIALTONE\r\n"); break;
            case Behaviour::Silent: break;
            }
        } else if (!line.empty()) {
            Send("\r\nERROR\r\n");
        }
    }

    void Run()
    {
        std::string line;
        for (;;) {
            pollfd p[2] = {{pty_.Master(), POLLIN, 0}, {stop_, POLLIN, 0}};
            ::poll(p, 2, 100);
            if (p[1].revents & POLLIN)
                return;
            uint8_t buf[256];
            const ssize_t n = ::read(pty_.Master(), buf, sizeof buf);
            if (n <= 0)
                continue;
            std::string in(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
            while (!in.empty()) {
                if (dataMode_)
                    in = TakeData(in);
                else
                    in = TakeCommands(in, line);
            }
        }
    }

    // Passes the call's bytes up to a "+++" to the handler; returns what
    // follows the escape (commands again), or nothing.
    std::string TakeData(const std::string& in)
    {
        const size_t escape = in.find("+++");
        std::string data = in.substr(0, escape);
        std::string answer;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            data_ += data;
            if (handler_ && !data.empty())
                answer = handler_(data);
        }
        if (!answer.empty())
            Send(answer);
        if (escape == std::string::npos)
            return {};
        dataMode_ = false;
        Send("\r\nOK\r\n");
        return in.substr(escape + 3);
    }

    // Runs the command lines of `in`; stops after a command that starts a
    // call and returns the rest, which is then the call's data.
    std::string TakeCommands(const std::string& in, std::string& line)
    {
        for (size_t i = 0; i < in.size(); ++i) {
            const char c = in[i];
            if (c == '\r') {
                Command(line);
                line.clear();
                if (dataMode_)
                    return in.substr(i + 1);
            } else if (c != '\n') {
                line += c;
            }
        }
        return {};
    }

    plat::testing::PtyPair pty_;
    Behaviour behaviour_;
    int stop_;
    std::thread thread_;
    std::mutex mutex_;
    DataHandler handler_;
    std::vector<std::string> commands_;
    std::string data_;
    std::atomic<bool> dataMode_ {false};
};

} // namespace ky::test
