#pragma once
// A simulated switching-system node for tests (not shipped). It answers the
// library over a transport (a pseudo-terminal speaking the serial frame, see
// PtySerialTransport):
// - core ping (command 4) and other core requests with the acknowledgement,
//   device information (command 0) with its reply;
// - signal-processing set (product command 40, set 1): keeps the value
//   bytes and acknowledges; get (41): replies (code 36) with the echoed
//   header and the kept bytes (zeros when nothing was set);
// - virtual-matrix gain (basic command 12, mode 0 set): keeps the value of
//   each channel and acknowledges; gain get (13): replies (code 18) with the
//   kept value (0 when never set);
// - global-preset execution and definition (basic commands 3 and 18) are
//   not answered: the library awaits nothing for them;
// - switches (basic command 0) set the crosspoints of the addressed virtual
//   matrix and are acknowledged (and, when told to announce, followed by
//   the status change of each destination); a destination told to fail is
//   answered with the error instead; status (1, reply 4) answers an output's source
//   (0xFFFF when none); the status attribute (21 kind 0, reply 32) answers
//   up to 31 statuses from an output on, over the outputs the test set;
// - slot IDs (node command 9, reply 10 + kind), node list (15, reply 14),
//   Trivant node state (16, reply 15: the entries set for the stage and
//   node asked, else the default entries) and metrics (17, reply 16) from
//   tables the test may set;
// - route stages (10 to 14), cache operations, reboot and the other
//   product requests with the acknowledgement;
// - a device query to a group address with its device information.
// Requests to a group address (a virtual matrix, 0x80000000 | vm) are
// answered as a member node of the system answers them: from the node's own
// address to that group address; requests to the node from its address to
// the library.
// It can be told to stay silent, to answer with an error, to answer late, to
// answer each request only after the next one (on any local address, or on
// the same one), to send each answer twice, to send a reply of another code
// before each reply, to answer with a scripted packet of its own, and to
// send events; it records every request it receives. Told to tag, it numbers
// the requests it takes (from 1) and ends each signal-processing value it
// answers with the number of the request answered, so that a test sees
// which request an answer belonged to.
//
// Threads: requests are handled on the transport's receive thread; late
// answers go out from the node's own timer thread; every other member may be
// called from the test's thread.
#include "ISimNodeTransport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ky::simnode {

class SimNode {
public:
    // AfterNext: the answers to each request are held until the next
    // request arrives and go out right after it (counted as late answers);
    // AfterNextSame: until the next request that names the same target (the
    // library's local address). Duplicate: every answer goes out twice.
    // OtherCodeFirst: every reply is preceded by a copy with the next code.
    // Acknowledge: every request is answered with the acknowledgement of its
    // class, also one that wants a reply (a read).
    enum class Mode { Answer, Silent, Error, Late, AfterNext, AfterNextSame, Duplicate, OtherCodeFirst, Acknowledge };

    // The node answers requests addressed to `address` (and group requests).
    SimNode(ISimNodeTransport& transport, uint32_t address);
    ~SimNode();
    SimNode(const SimNode&) = delete;
    SimNode& operator=(const SimNode&) = delete;

    uint32_t Address() const { return address_; }

    // Drops the answers still held by the afternext modes.
    void SetMode(Mode mode);
    // Mode Error: every answer becomes a reply with this severity and code.
    void SetError(uint8_t severity, uint16_t code);
    // Mode Late: answers go out after this delay.
    void SetDelay(std::chrono::milliseconds delay);
    // Late answers put on the line so far (counted once written).
    uint32_t LateAnswersSent() const;
    // A second node at `address` (0: none) in the same process: it answers
    // every request to it at once, from its own address, whatever the mode.
    void SetSecondNode(uint32_t address);
    // Every answer of the node also goes out at once from `address` (0:
    // not), a copy with that source.
    void SetCopyFrom(uint32_t address);
    // Numbers the requests from now on (both nodes' together), from 1, and tags signal-processing
    // values of 4 bytes or more: their last two bytes carry the number (big
    // endian, low 16 bits) of the request answered.
    void SetTagging(bool tag);
    // Signal-processing sets whose first value byte is odd are refused
    // (severity 2, code 4) instead of kept.
    void SetRefuseOddSets(bool refuse);
    // Sends every answer held (modes AfterNext, AfterNextSame) now.
    void ReleaseHeld();
    // When set, replaces the answer: returns the packets to send for a request.
    using Script = std::function<std::vector<Bytes>(const Bytes& request)>;
    void SetScript(Script script);
    void SetDeviceName(const std::string& name);
    // The model letter of the enclosure it reports (0x40 by default) and its name.
    void SetIdentity(uint8_t modelLetter, const std::string& name);
    // Tables of the node requests (defaults: slot IDs 1, 2, 3; node list
    // 0x0010, 0x0011; 4 node-state entries 0x0100 + i; metrics 1 to 5).
    void SetSlotIDs(std::vector<uint16_t> ids);
    void SetNodeList(std::vector<uint16_t> nodes);
    void SetNodeStateEntries(uint16_t count);
    // The node-state entries of one fabric node (stage, node number).
    void SetFabricNode(uint8_t stage, uint16_t node, std::vector<uint16_t> entries);
    // After each switch it acknowledges, the node announces the new source of
    // every destination to the matrix group (a status change, kind 1).
    void SetAnnounceSwitches(bool announce);
    void SetMetrics(const std::array<uint16_t, 5>& metrics);
    // Outputs of every virtual matrix (default 16).
    void SetOutputs(uint16_t outputs);
    // A switch that names this destination is refused with (severity, code).
    void FailSwitchesTo(uint16_t destination, uint8_t severity, uint16_t code);
    // Gain reads of this channel are refused with (severity, code), or not
    // answered at all when `silent`.
    void FailGainReads(uint16_t channel, uint8_t severity, uint16_t code, bool silent);
    // The core publish service: publish information (core command 15,
    // information 7 then 8), resource IDs (18 get: id 0x00A1B2C3 with the
    // lease asked; 19 refresh: the id and lease echoed; information 9),
    // publish IDs (21: the registration echoed as information 10) and
    // diagnostics (23: one information-11 part "diag"). This replaces the
    // answer to a core command with a reply of (severity, code, data).
    void SetCoreAnswer(uint8_t command, uint8_t severity, uint16_t code, const Bytes& data);
    // A virtual matrix the node owns: announced by its heartbeat (node
    // command 22, reply 2), described by the matrix information (basic 6 or
    // node 23, reply 6), its presets 0 to presets - 1 listed by the
    // available-presets request (basic 16, reply 22). Name-space texts (basic
    // 15 or node 21, reply 17) read "ns KIND A B", the matrix description
    // (kind 6) "About NAME".
    void AddMatrix(uint16_t vm, uint16_t sources, uint16_t destinations, uint16_t presets, const std::string& name);
    // The source of an output of the matrix at `group` (0xFFFF when none).
    uint16_t SourceOf(uint32_t group, uint16_t output) const;
    // Called on the receive thread with every request the node takes, before
    // it answers (the executable journals them); publish-diagnostic events
    // (core information 11) sent to the node are recorded and observed too.
    using Observer = std::function<void(const Bytes& request)>;
    void SetObserver(Observer observer);

    // A product status to the library: kind 2 (reply) or, when
    // `asShortMessage`, kind 1 with service 0x21.
    bool SendEvent(uint32_t target, uint8_t severity, uint16_t code, const Bytes& data, bool asShortMessage = false);
    // A switch of the matrix `vm` as its members announce it: a status event
    // (code 4, one source/destination pair) to the group 0x80000000 | vm,
    // kind 2 or, when `asShortMessage`, kind 1.
    bool SendStatusChange(uint16_t vm, uint16_t source, uint16_t destination, bool asShortMessage = false);
    // An error report (target 0) to the group of `vm`; a message text goes
    // out with its terminating zero byte.
    bool SendErrorReport(uint16_t vm, uint8_t severity, uint16_t code, const std::string& text = {});
    // The heartbeat of matrix `vm` to its group: one entry {reserved, BE16
    // number, state 1}.
    bool SendHeartbeat(uint16_t vm);
    bool SendPacket(const Bytes& packet);
    bool SendRaw(const Bytes& bytes);

    // Requests received so far (whole packets), and a wait for their number.
    std::vector<Bytes> Requests() const;
    bool WaitRequests(size_t count, std::chrono::milliseconds timeout) const;
    void ClearRequests();
    // The kept signal-processing bytes of (direction, aspi, processor, parameter).
    Bytes StoredValue(uint8_t direction, uint16_t aspi, uint16_t sigProcID, uint16_t paramID) const;
    // The kept gain of (channel type, channel).
    uint16_t Gain(uint8_t channelType, uint16_t channel) const;
    // The library's address, learnt from its first packet.
    uint32_t LibraryAddress() const;

    // Packet builders (library address as destination).
    static Bytes Header(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t kind,
                        uint32_t target);
    static Bytes Reply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service,
                       uint32_t target, uint8_t severity, uint16_t code, const Bytes& data);

private:
    void OnPacket(const Bytes& packet);
    // Answers go from `me` to `to` (the library, or the group of a group request).
    std::vector<Bytes> Answer(const Bytes& request, uint32_t to, uint32_t me, uint8_t protocolClass,
                              uint32_t target, uint8_t command, const uint8_t* data, size_t length, bool extended);
    std::vector<Bytes> AnswerNodeRequest(uint32_t library, uint32_t me, uint32_t target, uint8_t command,
                                         const uint8_t* data, size_t length);
    std::vector<Bytes> AnswerPublishService(uint32_t library, uint32_t me, uint32_t target, uint8_t command,
                                            const uint8_t* data, size_t length);
    // `group`: the matrix's group address, to which the answers go.
    std::vector<Bytes> AnswerVmRequest(uint32_t group, uint32_t me, uint32_t target, uint8_t command,
                                       const uint8_t* data, size_t length, bool& handled);
    void TimerLoop();

    ISimNodeTransport& transport_;
    const uint32_t address_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Mode mode_ = Mode::Answer;
    uint8_t errorSeverity_ = 2;
    uint16_t errorCode_ = 2;
    std::chrono::milliseconds delay_{0};
    Script script_;
    std::string deviceName_ = "SimNode";
    uint8_t modelLetter_ = 0x40;
    uint32_t library_ = 0;
    std::vector<Bytes> requests_;
    std::map<std::array<uint16_t, 4>, Bytes> values_;
    std::map<std::pair<uint8_t, uint16_t>, uint16_t> gains_;
    std::vector<uint16_t> slotIDs_{1, 2, 3};
    std::vector<uint16_t> nodeList_{0x0010, 0x0011};
    uint16_t nodeStateEntries_ = 4;
    std::map<std::pair<uint8_t, uint16_t>, std::vector<uint16_t>> fabricNodes_;
    bool announceSwitches_ = false;
    std::array<uint16_t, 5> metrics_{1, 2, 3, 4, 5};
    uint16_t outputs_ = 16;
    std::map<std::pair<uint32_t, uint16_t>, uint16_t> crosspoints_;
    struct Failure {
        uint8_t severity;
        uint16_t code;
        bool silent;
    };
    std::map<uint16_t, Failure> switchFailures_;
    std::map<uint16_t, Failure> gainFailures_;
    struct CoreAnswer {
        uint8_t severity;
        uint16_t code;
        Bytes data;
    };
    std::map<uint8_t, CoreAnswer> coreAnswers_;
    struct Matrix {
        uint16_t sources;
        uint16_t destinations;
        uint16_t presets;
        std::string name;
    };
    std::map<uint16_t, Matrix> matrices_;
    Bytes MatrixInfo(uint16_t vm) const;   // mutex_ held
    Bytes NamespaceText(const uint8_t* request) const;  // mutex_ held
    Observer observer_;

    struct Pending {
        std::chrono::steady_clock::time_point due;
        Bytes packet;
    };
    std::deque<Pending> pending_;
    // The timer thread's own: woken only when a late answer is queued or the
    // node stops. Answering a request wakes no other thread: on a paced line
    // the node's answer time is measured with the library's, and a wake-up
    // per answer is no part of the wire.
    std::condition_variable timerChanged_;
    std::vector<Bytes> held_;  // Mode AfterNext: the answers of the last request
    std::map<uint32_t, std::vector<Bytes>> heldByTarget_;  // Mode AfterNextSame
    std::atomic<uint32_t> secondNode_{0};  // read before the lock, as address_
    uint32_t copyFrom_ = 0;
    bool tagging_ = false;
    uint32_t numbered_ = 0;  // requests taken since tagging began
    bool refuseOddSets_ = false;
    uint32_t lateSent_ = 0;
    bool stop_ = false;
    std::thread timer_;
};

}  // namespace ky::simnode
