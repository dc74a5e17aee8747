// Modem dialling against a simulated modem on a pseudo-terminal, alone and
// under the serial driver of the modem kinds.
#include "SimulatedModem.h"
#include "TapiDialer.h"

#include "stack/core/KySystemError.h"
#include "stack/link/CommDriverClient.h"
#include "stack/link/SerialDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ky {
namespace {

using test::SimulatedModem;
using Traces = std::vector<std::string>;

// The simulated modem maps its pseudo-terminal to this number and the dialler is told to open it,
// so both ends must use the same one.
constexpr unsigned kCom = 41;

plat::SerialLineSettings Line()
{
    plat::SerialLineSettings line;
    line.Parse("baud=9600 parity=N data=8 stop=1");
    return line;
}

// A dialler with short waits whose traces are collected for the test. The trace sink holds this,
// so the object must stay where it was built.
struct Dialler {
    Dialler()
    {
        // Kept small so that a modem that never answers the dial still fails within the three
        // seconds StopsTheCallAndFails allows.
        dialer.SetTimeouts(1000, 1000, 0);
        dialer.SetTraceSink([this](const std::string& t) { traces.push_back(t); });
    }
    // Compares whole traces, so text must include the trailing newline; a mere part of a trace is
    // not found.
    bool Has(const char* text) const { return std::find(traces.begin(), traces.end(), text) != traces.end(); }
    TapiDialer dialer;
    Traces traces;
};

TEST(TapiDialer, ConnectsAndDropsTheCall)
{
    SimulatedModem modem(kCom);
    Dialler d;
    ASSERT_TRUE(d.dialer.DialCall("5551234", kCom, Line()));
    EXPECT_TRUE(d.dialer.IsConnected());
    ASSERT_NE(d.dialer.CommHandle(), nullptr);
    // Needs no wait: the modem enters data mode before it sends CONNECT, so a successful DialCall
    // finds it there already.
    EXPECT_TRUE(modem.Connected());
    EXPECT_TRUE(d.Has("DialCall: Success\n"));

    // A second call while one is in progress is refused.
    EXPECT_FALSE(d.dialer.DialCall("5551234", kCom, Line()));
    EXPECT_TRUE(d.Has("A call is already being handled\n"));

    d.dialer.StopCall();
    EXPECT_FALSE(d.dialer.IsCallInProgress());
    EXPECT_EQ(d.dialer.CommHandle(), nullptr);
    EXPECT_TRUE(d.Has("Call Dropped.\n"));
    // ATH can be listed only if "+++" reached the modem first, because until then it takes every
    // byte as call data and logs no command.
    EXPECT_EQ(modem.Commands(), (std::vector<std::string> {"AT", "ATDT5551234", "ATH"}));
}

TEST(TapiDialer, DialsANumberWithWInPartsWaitingForTheSecondDialTone)
{
    SimulatedModem modem(kCom);
    Dialler d;
    ASSERT_TRUE(d.dialer.DialCall("9W5551234", kCom, Line()));
    EXPECT_TRUE(modem.Connected());
    EXPECT_EQ(d.dialer.CallState(), 0x100u);
    // The first part stays off hook (";"), the modem waits for the dial tone,
    // then the rest is dialled and connects.
    EXPECT_EQ(modem.Commands(), (std::vector<std::string> {"AT", "ATDT9;", "ATDW;", "ATD5551234"}));
    // Matches the two parts that end in ";" and are answered OK, "ATDT9;" and "ATDW;". The last
    // part has no ";" and is answered by CONNECT.
    EXPECT_EQ(std::count(d.traces.begin(), d.traces.end(), std::string("Ok to continue dialing.\n")), 2);
    EXPECT_TRUE(d.Has("lineMakeCall success...\n"));
    EXPECT_TRUE(d.Has("DialCallInParts: Success\n"));
    d.dialer.StopCall();
}

TEST(TapiDialer, EveryWaitCharacterSplitsTheNumber)
{
    SimulatedModem modem(kCom);
    Dialler d;
    ASSERT_TRUE(d.dialer.DialCall("1$2@3?4w5", kCom, Line()));
    // Only the first part carries the "T". The wait characters "$", "@" and "w" are sent as parts
    // of their own, in the case they were given, while "?" splits the number but is not sent:
    // "ATD3;" is followed directly by "ATD4;".
    EXPECT_EQ(modem.Commands(), (std::vector<std::string> {"AT", "ATDT1;", "ATD$;", "ATD2;", "ATD@;", "ATD3;",
                                                            "ATD4;", "ATDw;", "ATD5"}));
    d.dialer.StopCall();
}

TEST(TapiDialer, AFailedPartEndsTheCall)
{
    SimulatedModem modem(kCom, SimulatedModem::Behaviour::NoDialTone);
    Dialler d;
    EXPECT_FALSE(d.dialer.DialCall("9W5551234", kCom, Line()));
    // This modem answers OK to a part ending in ";" only when its behaviour is Connect, so here
    // the first part already gets NO DIALTONE and "ATDW;" must not follow.
    EXPECT_EQ(modem.Commands(), (std::vector<std::string> {"AT", "ATDT9;"}));
    EXPECT_EQ(d.dialer.DisconnectReason(), "Disconnected: No Dial Tone");
    EXPECT_FALSE(d.dialer.IsCallInProgress());
}

// What the modem answers to the dial, the trace, the call state it stands
// for and the reason of the disconnection.
struct FailCase {
    SimulatedModem::Behaviour behaviour;
    const char* trace;
    uint32_t state;
    const char* reason;
};

class TapiDialerFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(TapiDialerFails, StopsTheCallAndFails)
{
    SimulatedModem modem(kCom, GetParam().behaviour);
    Dialler d;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(d.dialer.DialCall("5551234", kCom, Line()));
    // The modem's answer ends the call early in the other cases; the Silent one has to run into
    // the dialler's own timeout, which this bound covers too.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(d.Has(GetParam().trace));
    EXPECT_EQ(d.dialer.CallState(), GetParam().state);
    EXPECT_EQ(d.dialer.DisconnectReason(), GetParam().reason);
    EXPECT_TRUE(d.Has("Call stopped\n"));
    EXPECT_TRUE(d.Has("DialCall: Failure\n"));
    EXPECT_FALSE(d.dialer.IsCallInProgress());
    // The line is free again for the next call.
    EXPECT_FALSE(d.dialer.DialCall("5551234", kCom, Line()));
    // The second call fails as well, since the modem's behaviour is unchanged, so only the absence
    // of this trace shows that the first call was released. The traces of both calls are searched.
    EXPECT_FALSE(d.Has("A call is already being handled\n"));
}

// NO CARRIER and NO ANSWER are expected to end alike, with the same trace, state and reason. A
// busy line and a timeout leave the reason empty.
INSTANTIATE_TEST_SUITE_P(Modem, TapiDialerFails,
                         ::testing::Values(
                             FailCase {SimulatedModem::Behaviour::NoDialTone, "Disconnected: No Dial Tone\n", 0x4000,
                                       "Disconnected: No Dial Tone"},
                             FailCase {SimulatedModem::Behaviour::Busy, "Line busy, shutting down\n", 0x40, ""},
                             FailCase {SimulatedModem::Behaviour::NoCarrier, "Disconnected: No Answer\n", 0x4000,
                                       "Disconnected: No Answer"},
                             FailCase {SimulatedModem::Behaviour::NoAnswer, "Disconnected: No Answer\n", 0x4000,
                                       "Disconnected: No Answer"},
                             FailCase {SimulatedModem::Behaviour::Silent, "WAITTIMEDOUT\n", 0x10, ""}));

TEST(TapiDialer, RefusesNumbersThatAreNoNumbers)
{
    SimulatedModem modem(kCom);
    Dialler d;
    // An empty number, a ";" that would change how the dial command ends, a carriage return that
    // would start a second command, and a number of 65 digits.
    for (const char* bad : {"", "555;ATH", "555\rATZ", "12345678901234567890123456789012345678901234567890123456789012345"})
        EXPECT_FALSE(d.dialer.DialCall(bad, kCom, Line())) << bad;
    // Not even the first "AT" is there, so the number has to be refused before the modem is spoken
    // to.
    EXPECT_TRUE(modem.Commands().empty());
    EXPECT_TRUE(TapiDialer::IsDialable("9,5551234W22#"));
}

TEST(TapiDialer, MissingPortFails)
{
    ::setenv("CORVANE_COM42", "/nonexistent/tty", 1);
    Dialler d;
    // 42 must match the variable set above, which points that port at a path that does not exist.
    // The other tests use kCom, so the variable may stay set.
    EXPECT_FALSE(d.dialer.DialCall("1", 42, Line()));
    EXPECT_FALSE(d.dialer.IsCallInProgress());
}

TEST(TapiDialer, AbortEndsTheWait)
{
    SimulatedModem modem(kCom, SimulatedModem::Behaviour::Silent);
    TapiDialer dialer;
    // The long second timeout makes the test meaningful: without a working Abort the call would
    // outlast the five seconds allowed below.
    dialer.SetTimeouts(1000, 60000, 0);
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dialer.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    // EXPECT rather than ASSERT, because a return before the join would destroy a joinable thread
    // and end the whole program.
    EXPECT_FALSE(dialer.DialCall("1", kCom, Line()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    aborter.join();
}

// ---- under the serial driver of the modem kinds

class ModemClient : public CommDriverClient<SerialDriver> {
public:
    // The driver is started in the constructor body, when the members OnDriverData uses exist, and
    // stopped in this class's destructor, while they still do. If StartDriver throws, the
    // destructor does not run.
    explicit ModemClient(const DriverSettings& settings) : CommDriverClient<SerialDriver>(settings) { StartDriver(); }
    ~ModemClient() override { StopDriver(); }
    void OnDriverData(const uint8_t* bytes, uint32_t length, uint32_t kind) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // An error only marks the link as down, and its bytes are not added to the received text.
        // down_ is not cleared again.
        if (kind == CommDriver::kReceiveError)
            down_ = true;
        else
            received_.append(reinterpret_cast<const char*>(bytes), length);
    }
    std::string Received()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return received_;
    }
    bool Down()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return down_;
    }

private:
    std::mutex mutex_;
    std::string received_;
    bool down_ = false;
};

DriverSettings ModemSettings(uint32_t type, const char* number)
{
    DriverSettings settings(type, kCom);
    settings.SetPhoneNumber(number, static_cast<uint32_t>(std::strlen(number)));
    return settings;
}

// Polls about every 2 ms until pred holds or ms have passed. pred is tried before the clock is
// read, so it runs at least once, and a condition met during the last sleep still counts.
template <class Pred>
bool WaitFor(Pred pred, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(ModemDriver, CarriesTheCallAndSeesTheHangUp)
{
    SimulatedModem modem(kCom);
    // Set before the client dials, so that the first bytes of the call already find a handler.
    modem.SetDataHandler([](const std::string& in) { return "echo:" + in; });
    ModemClient client(ModemSettings(kDriverModem, "5551234"));
    const uint8_t hello[] = {'h', 'i'};
    EXPECT_TRUE(client.Send(hello, sizeof hello));
    // The answer may come in several pieces; the client appends them, so the test waits for the
    // whole text.
    EXPECT_TRUE(WaitFor([&] { return client.Received() == "echo:hi"; }, 2000)) << client.Received();
    EXPECT_EQ(modem.Data(), "hi");

    // Carrier lost in the middle of the call: the link is reported down.
    modem.HangUp();
    EXPECT_TRUE(WaitFor([&] { return client.Down(); }, 2000));
    EXPECT_TRUE(client.GetDriver()->IsLinkDown());
}

TEST(ModemDriver, BusyLineRefusesTheDriver)
{
    SimulatedModem modem(kCom, SimulatedModem::Behaviour::Busy);
    try {
        ModemClient client(ModemSettings(kDriverParlModem, "5551234"));
        // Reached only if the constructor returns, that is, if the driver opened in spite of the
        // busy line.
        FAIL() << "a busy line opened";
    } catch (const KySystemError& e) {
        // rfind with position 0 looks for the text at the start only, so whatever follows this
        // prefix in the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Unable to complete dialing process.", 0), 0u) << e.what();
    }
}

} // namespace
} // namespace ky
