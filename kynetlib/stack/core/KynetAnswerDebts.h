#pragma once
// The answers that requests to one address (a node, or a group) still owe,
// by the local address they went out on. The socket of that address keeps
// them, because it is where that address's answers are delivered.
//
// A debt is opened when a request that waits for an answer goes out, and
// ends when an answer naming the local address is delivered through the
// socket, or when it has stood for the bound (traced through the lapse
// report). A request whose answer was of the wrong kind (another code
// first, an acknowledgement to a read) owes its own again, as the answer
// that comes right behind: that debt also ends when the node delivers an
// answer naming another address, and lapses after the request's reply
// time-out. So a node that answers every request, even wrongly, never has
// every address owed. While a debt stands, the local address is given to
// no request to this address; requests to other addresses may use it,
// since their answers arrive through other sockets.
//
// Not locked: the socket calls it under its session lock, the lock under
// which it delivers, so that no request can take an address between the end
// of its debt and the delivery of the answer that ended it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>

namespace ky {

class KynetAnswerDebts {
public:
    using Clock = std::chrono::steady_clock;
    // Ten times the longest reply time-out the library's calls use (the
    // default, 7000 ms), and at least a minute.
    static constexpr std::chrono::milliseconds kBound{70000};
    // Told of each debt that lapsed (any thread that asks about a debt).
    using LapseReport = void (*)(uint32_t peerAddress, uint32_t localAddress, uint32_t milliseconds);

    KynetAnswerDebts(uint32_t peerAddress, Clock::duration bound);

    // A request on `localAddress` owes its answer from now on, for the bound.
    void Open(uint32_t localAddress);
    // A request on `localAddress` that took an answer of the wrong kind
    // owes the answer right behind it: until the node delivers any answer,
    // or for `atMost`.
    void OpenForNextAnswer(uint32_t localAddress, Clock::duration atMost);
    // An answer naming `localAddress` is being delivered: ends its debt and
    // every debt that waited only for the node's next answer.
    void Delivered(uint32_t localAddress);
    // The request awaits no answer after all (nothing went out, or it waits
    // for nothing).
    void End(uint32_t localAddress);
    // Whether the address still owes; a debt past its time lapses here.
    bool Owes(uint32_t localAddress);
    size_t Count();

    // The process's report of lapses (null: none); set once at load.
    static void SetLapseReport(LapseReport report);

private:
    struct Debt {
        Clock::time_point since;
        Clock::duration standsFor;
        bool untilNextAnswer;
    };
    bool Lapsed(std::map<uint32_t, Debt>::iterator debt, Clock::time_point now);

    const uint32_t peerAddress_;
    const Clock::duration bound_;
    std::map<uint32_t, Debt> debts_;
};

} // namespace ky
