/*
 * Plays a node on a transport: it records the requests it receives and answers them from tables
 * that the setters fill. The transport's receive thread enters at OnPacket, which stores the
 * packet, wakes waiters, and gets the answers from a script, the current mode or Answer and its
 * helpers. The mode then decides whether they go out at once, are held for a later request, or are
 * queued in pending_ for the timer thread. One mutex guards the tables and queues, and it is not
 * held while a packet is sent or an observer or script runs.
 */
#include "SimNode.h"

#include "CoreReplyCoder.h"
#include "stack/core/KynetPacket.h"

#include <cstring>

namespace ky::simnode {
namespace {

constexpr uint8_t kCoreClass = 0;
constexpr uint8_t kProductClass = 1;
constexpr uint8_t kCoreRequest = 0x40;
constexpr uint8_t kProductRequest = 0x20;
constexpr uint8_t kProductStatus = 0x21;

// Most significant byte first: 0x00123456 is appended as 00 12 34 56.
void Put32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// Overwrites in place and never grows the packet; bytes that would fall past the end are dropped.
void Put32At(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// Writes a count byte and then that many BE16 entries. Entries past `limit` are cut off, and the
// count is the number written, not the number available. The limit must stay below 256 to fit the
// count byte.
void PutEntries(Bytes& b, const std::vector<uint16_t>& entries, size_t limit) {
    const size_t n = entries.size() < limit ? entries.size() : limit;
    b.push_back(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) Put16(b, entries[i]);
}

// Node commands of command set 1 answered from tables.
constexpr uint8_t kSlotIDs = 9;
constexpr uint8_t kNodeList = 15;
constexpr uint8_t kNodeState = 16;
constexpr uint8_t kMetrics = 17;
constexpr uint8_t kNodeNamespace = 21;
constexpr uint8_t kHeartbeat = 22;
constexpr uint8_t kNodeMatrixInfo = 23;
// Entries that fit one reply.
constexpr size_t kMaxEntries = 30;

}  // namespace

// The receive thread may deliver a request as soon as Start has run, so requests can be answered
// with default tables before the caller's first setter call. The transport is kept by reference
// and must outlive the node, whose destructor still stops it.
SimNode::SimNode(ISimNodeTransport& transport, uint32_t address) : transport_(transport), address_(address) {
    timer_ = std::thread([this] { TimerLoop(); });
    transport_.Start([this](const Bytes& packet) { OnPacket(packet); });
}

SimNode::~SimNode() {
    // The receive thread goes first, so that no OnPacket call can queue an answer or use the node
    // while the rest is taken down.
    transport_.Stop();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Set under the mutex, so that the timer thread cannot check stop_, miss the notification
        // and then wait for good. Late answers still queued are dropped, not sent.
        stop_ = true;
    }
    timerChanged_.notify_all();
    timer_.join();
}

uint32_t SimNode::LateAnswersSent() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return lateSent_;
}

// Throws away the answers held by the two AfterNext modes; call ReleaseHeld first if they should
// still go out. Answers already queued by Mode::Late are not touched and are sent when due.
void SimNode::SetMode(Mode mode) {
    std::lock_guard<std::mutex> guard(mutex_);
    mode_ = mode;
    held_.clear();
    heldByTarget_.clear();
}

// An address of 0 means that there is no second node.
void SimNode::SetSecondNode(uint32_t address) { secondNode_ = address; }

// With an address other than 0, each answer of the main node is also sent with that address as its
// source, ahead of the original; see OnPacket.
void SimNode::SetCopyFrom(uint32_t address) {
    std::lock_guard<std::mutex> guard(mutex_);
    copyFrom_ = address;
}

void SimNode::SetTagging(bool tag) {
    std::lock_guard<std::mutex> guard(mutex_);
    tagging_ = tag;
    // Every call restarts the count, so the next request is number 1.
    numbered_ = 0;
}

void SimNode::SetRefuseOddSets(bool refuse) {
    std::lock_guard<std::mutex> guard(mutex_);
    refuseOddSets_ = refuse;
}

// Sends everything the AfterNext modes hold: first the common list, then the answers kept by
// target.
void SimNode::ReleaseHeld() {
    std::vector<Bytes> all;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The lists are emptied under the lock and sent after it is released, so an answer goes
        // out either here or from OnPacket, never from both.
        all.swap(held_);
        for (auto& [target, answers] : heldByTarget_)
            all.insert(all.end(), answers.begin(), answers.end());
        heldByTarget_.clear();
    }
    for (const Bytes& a : all) {
        transport_.SendPacket(a);
        std::lock_guard<std::mutex> guard(mutex_);
        ++lateSent_;
    }
}

// Used by Mode::Error only, which answers each request with this severity and code.
void SimNode::SetError(uint8_t severity, uint16_t code) {
    std::lock_guard<std::mutex> guard(mutex_);
    errorSeverity_ = severity;
    errorCode_ = code;
}

// Used by Mode::Late only, and fixed when an answer is queued: a new delay does not move answers
// already waiting.
void SimNode::SetDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> guard(mutex_);
    delay_ = delay;
}

// A script replaces the content of the answers, also for the second node and in the Acknowledge
// and Error modes. The mode still decides how they are sent, and Mode::Silent returns before the
// script is asked. An empty function brings back the built-in answers.
void SimNode::SetScript(Script script) {
    std::lock_guard<std::mutex> guard(mutex_);
    script_ = std::move(script);
}

void SimNode::SetDeviceName(const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    deviceName_ = name;
}

void SimNode::SetIdentity(uint8_t modelLetter, const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    modelLetter_ = modelLetter;
    deviceName_ = name;
}

void SimNode::SetSlotIDs(std::vector<uint16_t> ids) {
    std::lock_guard<std::mutex> guard(mutex_);
    slotIDs_ = std::move(ids);
}

void SimNode::SetNodeList(std::vector<uint16_t> nodes) {
    std::lock_guard<std::mutex> guard(mutex_);
    nodeList_ = std::move(nodes);
}

// The number of made-up entries reported for a stage and node that SetFabricNode has not set.
void SimNode::SetNodeStateEntries(uint16_t count) {
    std::lock_guard<std::mutex> guard(mutex_);
    nodeStateEntries_ = count;
}

// An empty list counts as set: the node then reports no entries instead of the made-up ones.
void SimNode::SetFabricNode(uint8_t stage, uint16_t node, std::vector<uint16_t> entries) {
    std::lock_guard<std::mutex> guard(mutex_);
    fabricNodes_[{stage, node}] = std::move(entries);
}

void SimNode::SetAnnounceSwitches(bool announce) {
    std::lock_guard<std::mutex> guard(mutex_);
    announceSwitches_ = announce;
}

void SimNode::SetMetrics(const std::array<uint16_t, 5>& metrics) {
    std::lock_guard<std::mutex> guard(mutex_);
    metrics_ = metrics;
}

// Bounds the outputs listed in the answer to command 21; switches to higher outputs are still
// accepted and stored.
void SimNode::SetOutputs(uint16_t outputs) {
    std::lock_guard<std::mutex> guard(mutex_);
    outputs_ = outputs;
}

// One such destination in a switch request refuses the whole request, and none of its crosspoints
// is changed.
void SimNode::FailSwitchesTo(uint16_t destination, uint8_t severity, uint16_t code) {
    std::lock_guard<std::mutex> guard(mutex_);
    switchFailures_[destination] = {severity, code, false};
}

// Matched by channel number alone, whatever the channel type. With `silent` set, the read gets no
// answer at all and severity and code are not used.
void SimNode::FailGainReads(uint16_t channel, uint8_t severity, uint16_t code, bool silent) {
    std::lock_guard<std::mutex> guard(mutex_);
    gainFailures_[channel] = {severity, code, silent};
}

// Adding the same number again replaces the matrix. Its presets are numbered from 0 to presets -
// 1.
void SimNode::AddMatrix(uint16_t vm, uint16_t sources, uint16_t destinations, uint16_t presets,
                        const std::string& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    matrices_[vm] = {sources, destinations, presets, name};
}

// The caller holds mutex_ and has checked that the matrix exists; at() throws for an unknown
// number.
Bytes SimNode::MatrixInfo(uint16_t vm) const {
    // BE16 number, sources at 2, destinations at 4, two reserved values, a
    // reserved value at 14, flags at 16, the owner at 17, the name from 21.
    const Matrix& m = matrices_.at(vm);
    Bytes b;
    Put16(b, vm);
    Put16(b, m.sources);
    Put16(b, m.destinations);
    Put16(b, 0);
    Put16(b, 0);
    // The five values above make ten bytes; four zeros fill up to offset 14, where the next value
    // belongs.
    b.resize(14, 0);
    Put16(b, 0);
    b.push_back(0);
    Put32(b, address_);
    b.insert(b.end(), m.name.begin(), m.name.end());
    b.push_back(0);
    return b;
}

// Reads five bytes of `request`, so callers check the length first; they also hold mutex_, which
// this method does not take. The reply repeats the five bytes and adds a zero-terminated text: 02
// 00 05 00 07 gives "ns 2 5 7". Kind 6 with a known matrix number gives "About " and the matrix
// name instead.
Bytes SimNode::NamespaceText(const uint8_t* request) const {
    const uint8_t kind = request[0];
    const uint16_t a = KynetPacket::ReadU16(request + 1), b = KynetPacket::ReadU16(request + 3);
    std::string text = "ns " + std::to_string(kind) + " " + std::to_string(a) + " " + std::to_string(b);
    if (kind == 6 && matrices_.count(a)) text = "About " + matrices_.at(a).name;
    Bytes reply(request, request + 5);
    for (char c : text) reply.push_back(static_cast<uint8_t>(c));
    reply.push_back(0);
    return reply;
}

// Replaces the built-in answer to a core command, whatever the request's length. Command 0 is
// answered before this table is looked at, so an entry for it has no effect.
void SimNode::SetCoreAnswer(uint8_t command, uint8_t severity, uint16_t code, const Bytes& data) {
    std::lock_guard<std::mutex> guard(mutex_);
    coreAnswers_[command] = {severity, code, data};
}

// `group` is the full address that the switch was answered to, not just the matrix number. An
// output never switched gives 0xFFFF.
uint16_t SimNode::SourceOf(uint32_t group, uint16_t output) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = crosspoints_.find({group, output});
    return it == crosspoints_.end() ? 0xFFFF : it->second;
}

// The observer runs on the receive thread without the mutex, so it may call the node's other
// methods. It sees the request before any answer is sent, in Mode::Silent too.
void SimNode::SetObserver(Observer observer) {
    std::lock_guard<std::mutex> guard(mutex_);
    observer_ = std::move(observer);
}

// Builds the 16 bytes that start every packet: type at 0, source at 1, destination at 5, class at
// 9, service at 10, kind at 11 and target at 12. With the kind ShortMessage and nothing after it,
// this is the plain acknowledgement.
Bytes SimNode::Header(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint8_t kind,
                      uint32_t target) {
    Bytes b{KynetPacket::kType};
    Put32(b, source);
    Put32(b, destination);
    b.push_back(protocolClass);
    b.push_back(service);
    b.push_back(kind);
    Put32(b, target);
    return b;
}

// Adds the severity at 16, the BE16 code at 17, the data length at 19 and the data from 20. The
// length is a single byte, so data must not exceed 255 bytes.
Bytes SimNode::Reply(uint32_t source, uint32_t destination, uint8_t protocolClass, uint8_t service, uint32_t target,
                     uint8_t severity, uint16_t code, const Bytes& data) {
    Bytes b = Header(source, destination, protocolClass, service, KynetPacket::Reply, target);
    b.push_back(severity);
    b.push_back(static_cast<uint8_t>(code >> 8));
    b.push_back(static_cast<uint8_t>(code));
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Goes to the sender of the last request, or to the default address if none has come yet. The
// short message form has the same layout and differs only in the kind byte.
bool SimNode::SendEvent(uint32_t target, uint8_t severity, uint16_t code, const Bytes& data, bool asShortMessage) {
    const uint32_t library = LibraryAddress();
    if (!asShortMessage) return SendPacket(Reply(address_, library, kProductClass, kProductStatus, target, severity, code, data));
    Bytes b = Header(address_, library, kProductClass, kProductStatus, KynetPacket::ShortMessage, target);
    b.push_back(severity);
    b.push_back(static_cast<uint8_t>(code >> 8));
    b.push_back(static_cast<uint8_t>(code));
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return SendPacket(b);
}

// Only announces a change: crosspoints_ stays as it is, so SourceOf does not see it. The packet
// goes to the matrix's group address, for example 0x80000003 for matrix 3, with target 0.
bool SimNode::SendStatusChange(uint16_t vm, uint16_t source, uint16_t destination, bool asShortMessage) {
    constexpr uint16_t kStatusCode = 4;
    Bytes data{1};
    Put16(data, source);
    Put16(data, destination);
    Bytes b = Header(address_, 0x80000000u | vm, kProductClass, kProductStatus,
                     asShortMessage ? KynetPacket::ShortMessage : KynetPacket::Reply, 0);
    b.push_back(0);
    Put16(b, kStatusCode);
    b.push_back(static_cast<uint8_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return SendPacket(b);
}

bool SimNode::SendErrorReport(uint16_t vm, uint8_t severity, uint16_t code, const std::string& text) {
    Bytes data(text.begin(), text.end());
    // An empty text sends no data at all, not a lone zero byte.
    if (!text.empty()) data.push_back(0);
    return SendPacket(Reply(address_, 0x80000000u | vm, kProductClass, kProductStatus, 0, severity, code, data));
}

bool SimNode::SendHeartbeat(uint16_t vm) {
    constexpr uint16_t kHeartbeatInformation = 2;
    // One entry in the form that AnswerNodeRequest uses for its heartbeat reply: a reserved byte,
    // the BE16 number and the state.
    Bytes data{0};
    Put16(data, vm);
    data.push_back(1);
    return SendPacket(Reply(address_, 0x80000000u | vm, kProductClass, kProductStatus, 0, 0, kHeartbeatInformation, data));
}

// These two go straight to the transport: the mode does not apply to them and they do not count as
// late answers.
bool SimNode::SendPacket(const Bytes& packet) { return transport_.SendPacket(packet); }
bool SimNode::SendRaw(const Bytes& bytes) { return transport_.SendRaw(bytes); }

std::vector<Bytes> SimNode::Requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

// Counts the requests stored since the last ClearRequests, including those that came before this
// call, so it may return at once. False means that the time ran out first.
bool SimNode::WaitRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void SimNode::ClearRequests() {
    std::lock_guard<std::mutex> guard(mutex_);
    requests_.clear();
}

// Empty when nothing was set under this key.
Bytes SimNode::StoredValue(uint8_t direction, uint16_t aspi, uint16_t sigProcID, uint16_t paramID) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = values_.find({direction, aspi, sigProcID, paramID});
    return it == values_.end() ? Bytes{} : it->second;
}

// A channel never set gives 0, the same value that a gain read over the line reports.
uint16_t SimNode::Gain(uint8_t channelType, uint16_t channel) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = gains_.find({channelType, channel});
    return it == gains_.end() ? 0 : it->second;
}

uint32_t SimNode::LibraryAddress() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return library_ != 0 ? library_ : 0x00FFDFFA;
}

// Runs on the receive thread. What does not parse, is of another kind or is meant for another
// address is dropped without being recorded.
void SimNode::OnPacket(const Bytes& packet) {
    KynetPacket p;
    if (!p.Parse(packet.data(), packet.size())) return;
    const bool diagnostic = p.kind == KynetPacket::Reply && p.protocolClass == kCoreClass && p.code == 11;
    // A diagnostic reply sent to the node is recorded and shown to the observer, but never
    // answered. It changes neither the library address nor the request count used for tagging.
    if (diagnostic && p.destination == address_) {
        Observer observer;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            requests_.push_back(packet);
            observer = observer_;
        }
        changed_.notify_all();
        if (observer) observer(packet);
        return;
    }
    if (p.kind != KynetPacket::Request) return;
    const bool group = KynetPacket::IsGroupAddress(p.destination);
    Mode mode;
    Script script;
    Observer observer;
    std::chrono::milliseconds delay;
    const uint32_t secondNode = secondNode_;
    const bool second = secondNode != 0 && p.destination == secondNode;
    // A request to any group is accepted, whether or not a matrix with that number was added.
    if (!group && !second && p.destination != address_) return;
    uint32_t me = address_;
    uint32_t copyFrom = 0;
    {
        // The settings are copied in one go, so that the observer, the script and the sending run
        // without the lock. A mode changed by the observer therefore applies from the next request
        // on.
        std::lock_guard<std::mutex> guard(mutex_);
        library_ = p.source;
        requests_.push_back(packet);
        if (tagging_) ++numbered_;
        // The second node answers every request at once, whatever the mode.
        mode = second ? Mode::Answer : mode_;
        me = second ? secondNode : address_;
        copyFrom = second ? 0 : copyFrom_;
        script = script_;
        delay = delay_;
        observer = observer_;
    }
    // Waiters wake before the answer is sent, so a return from WaitRequests does not mean that the
    // answer is on the line.
    changed_.notify_all();
    if (observer) observer(packet);
    if (mode == Mode::Silent) return;
    // As a member node answers: a request to a group (a virtual matrix, or a
    // device query to all) goes back from the node's own address to that
    // group; a request to the node back to its sender.
    const uint32_t replyTo = group ? p.destination : p.source;
    std::vector<Bytes> answers;
    if (script) {
        answers = script(packet);
    } else if (mode == Mode::Acknowledge) {
        answers.push_back(Header(me, replyTo, p.protocolClass, p.service, KynetPacket::ShortMessage, p.target));
    } else if (mode == Mode::Error) {
        // An error comes on the request's service plus one: 0x20 is answered on 0x21, 0x40 on
        // 0x41.
        std::lock_guard<std::mutex> guard(mutex_);
        answers.push_back(Reply(me, replyTo, p.protocolClass, static_cast<uint8_t>(p.service + 1), p.target,
                                errorSeverity_, errorCode_, {}));
    } else {
        answers = Answer(packet, replyTo, me, p.protocolClass, p.target, p.command, p.data, p.dataLength,
                         p.dispatch == KynetPacket::Dispatch::Request);
    }
    // The copies leave at once, even when the mode delays or holds the originals. The source
    // address starts at offset 1, after the type byte.
    if (copyFrom != 0) {
        for (Bytes copy : answers) {
            Put32At(copy, 1, copyFrom);
            transport_.SendPacket(copy);
        }
    }
    // The new answers take the place of the ones held, and those go out now: request A gets
    // nothing, request B brings A's answer, request C brings B's. AfterNextSame keeps a separate
    // list for each target, so only a further request to the same target brings the answer out.
    if (mode == Mode::AfterNext || mode == Mode::AfterNextSame) {
        std::vector<Bytes> previous;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            std::vector<Bytes>& held = mode == Mode::AfterNext ? held_ : heldByTarget_[p.target];
            previous.swap(held);
            held = std::move(answers);
        }
        for (const Bytes& a : previous) {
            transport_.SendPacket(a);
            std::lock_guard<std::mutex> guard(mutex_);
            ++lateSent_;
        }
        return;
    }
    if (mode == Mode::Late) {
        std::lock_guard<std::mutex> guard(mutex_);
        // All answers to one request share a due time and keep their order in the queue.
        const auto due = std::chrono::steady_clock::now() + delay;
        for (Bytes& a : answers) pending_.push_back({due, std::move(a)});
        timerChanged_.notify_all();
        return;
    }
    // Offsets of the kind and the BE16 code in a packet built by Header and Reply.
    constexpr size_t kKindAt = 11, kCodeAt = 17;
    for (const Bytes& a : answers) {
        // A reply is preceded by a copy whose code is one higher, for example 37 before 36. Short
        // messages are sent once, unchanged; the size check makes sure that both code bytes exist.
        if (mode == Mode::OtherCodeFirst && a.size() > kCodeAt + 1 && a[kKindAt] == KynetPacket::Reply) {
            Bytes other = a;
            const uint16_t code = static_cast<uint16_t>(KynetPacket::ReadU16(a.data() + kCodeAt) + 1);
            other[kCodeAt] = static_cast<uint8_t>(code >> 8);
            other[kCodeAt + 1] = static_cast<uint8_t>(code);
            transport_.SendPacket(other);
        }
        transport_.SendPacket(a);
        if (mode == Mode::Duplicate) transport_.SendPacket(a);
    }
}

// Builds the built-in answers without sending them. `library` is the address to answer to, which
// is the group itself for a group request, and `me` is the node that answers. An empty result
// means that the request stays unanswered.
std::vector<Bytes> SimNode::Answer(const Bytes&, uint32_t library, uint32_t me, uint8_t protocolClass,
                                   uint32_t target, uint8_t command, const uint8_t* data, size_t length,
                                   bool extended) {
    if (protocolClass == kCoreClass) {
        if (command == 0) {
            // An enclosure (family 1, format 1, model letter 0x40), so that a device
            // query finds the node.
            uint8_t first[3] = {0x01, 0x01, 0x40};
            const uint8_t second[3] = {0x04, 0x05, 0x06};
            std::string name;
            {
                // Only the copying needs the lock; the reply is built after it is released.
                std::lock_guard<std::mutex> guard(mutex_);
                name = deviceName_;
                first[2] = modelLetter_;
            }
            const auto info = CoreReplyCoder::DeviceInfo(first, address_, second, name.c_str());
            return {Reply(me, library, kCoreClass, kCoreRequest + 1, target, 0, 1, Bytes(info.begin(), info.end()))};
        }
        return AnswerPublishService(library, me, target, command, data, length);
    }
    if (protocolClass != kProductClass) return {};
    const Bytes ack = Header(me, library, kProductClass, kProductRequest, KynetPacket::ShortMessage, target);
    // These two get no answer at all. Without this line they would fall through to the
    // acknowledgement that unknown commands get.
    if (!extended && (command == 3 || command == 18)) return {};
    if (!extended) {
        bool handled = false;
        // Runs under its own lock, so mutex_ must not be held here. A command it does not handle
        // goes on to the checks below.
        auto answers = AnswerVmRequest(library, me, target, command, data, length, handled);
        if (handled) return answers;
    }
    if (!extended && command == 12 && length >= 5) {
        // Gain: mode, channel type, BE16 value, count, BE16 channels.
        std::lock_guard<std::mutex> guard(mutex_);
        const uint16_t value = KynetPacket::ReadU16(data + 2);
        // The loop ends at the count or at the end of the data, whichever comes first. 00 01 00 64
        // 02 00 05 00 06 sets channels 5 and 6 of type 1 to 100. A mode other than 0 stores
        // nothing but is still acknowledged.
        for (size_t i = 0; i < data[4] && 5 + 2 * i + 2 <= length; ++i)
            if (data[0] == 0) gains_[{data[1], KynetPacket::ReadU16(data + 5 + 2 * i)}] = value;
        return {ack};
    }
    if (!extended && command == 13 && length >= 3) {
        std::lock_guard<std::mutex> guard(mutex_);
        const uint16_t channel = KynetPacket::ReadU16(data + 1);
        // Failures come before the stored gain, so a channel set to fail does so even after a
        // successful set.
        if (auto failure = gainFailures_.find(channel); failure != gainFailures_.end()) {
            if (failure->second.silent) return {};
            return {Reply(me, library, kProductClass, kProductRequest + 1, target, failure->second.severity,
                          failure->second.code, {})};
        }
        auto it = gains_.find({data[0], channel});
        const uint16_t value = it == gains_.end() ? 0 : it->second;
        // Repeats the type and channel before the value: type 1, channel 5 at 100 gives 01 00 05
        // 00 64.
        const Bytes reply{data[0], data[1], data[2], static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        return {Reply(me, library, kProductClass, kProductStatus, target, 0, 18, reply)};
    }
    if (extended && (command == kSlotIDs || command == kNodeList || command == kNodeState || command == kMetrics ||
                     command == kHeartbeat || command == kNodeNamespace || command == kNodeMatrixInfo))
        return AnswerNodeRequest(library, me, target, command, data, length);
    // Whatever is left, including sets and gets too short for their eight-byte header, is just
    // acknowledged.
    if (!extended || length < 8 || (command != 40 && command != 41)) return {ack};
    const uint8_t direction = data[0];
    const uint16_t aspi = KynetPacket::ReadU16(data + 1);
    const uint16_t sigProc = KynetPacket::ReadU16(data + 3);
    const uint16_t param = KynetPacket::ReadU16(data + 5);
    // Width in the top three bits times count in the low five: 0x44 means 2 * 4 = 8 bytes. The
    // most is 7 * 31 = 217, which with the header still fits a reply's length byte.
    const size_t valueBytes = static_cast<size_t>(data[7] >> 5) * (data[7] & 0x1F);
    const std::array<uint16_t, 4> key{direction, aspi, sigProc, param};
    std::lock_guard<std::mutex> guard(mutex_);
    if (command == 40) {
        // Odd is judged by the first value byte alone. The refusal comes before the store, so the
        // old value stays.
        if (refuseOddSets_ && length > 8 && valueBytes > 0 && (data[8] & 1) != 0)
            return {Reply(me, library, kProductClass, kProductStatus, target, 2, 4, {})};
        // Keeps no more than the announced bytes, and fewer if the packet ends early.
        values_[key] = Bytes(data + 8, data + (length < 8 + valueBytes ? length : 8 + valueBytes));
        return {ack};
    }
    Bytes reply(data, data + 8);
    Bytes value = values_.count(key) ? values_[key] : Bytes{};
    // The reply always has the size asked for: a longer stored value is cut, a shorter or missing
    // one is filled with zeros.
    value.resize(valueBytes, 0);
    // The last two bytes carry the number of this request, so that a test can tell which get an
    // answer belongs to: the third request gives 00 03. Only the reply is changed, not the stored
    // value, and values under four bytes are left alone.
    if (tagging_ && valueBytes >= 4) {
        value[valueBytes - 2] = static_cast<uint8_t>(numbered_ >> 8);
        value[valueBytes - 1] = static_cast<uint8_t>(numbered_);
    }
    reply.insert(reply.end(), value.begin(), value.end());
    return {Reply(me, library, kProductClass, kProductStatus, target, 0, 36, reply)};
}

// Answers the core commands other than 0. A request too short for its command ends at the
// acknowledgement on the last line.
std::vector<Bytes> SimNode::AnswerPublishService(uint32_t library, uint32_t me, uint32_t target, uint8_t command,
                                                 const uint8_t* data, size_t length) {
    constexpr uint8_t kPublishInfo = 15, kGetRID = 18, kRefreshRID = 19, kRegister = 21, kDiagnostic = 23;
    const auto info = [&](uint16_t code, const Bytes& body) {
        return Reply(me, library, kCoreClass, kCoreRequest + 1, target, 0, code, body);
    };
    {
        // A closed scope, so that the lock is free again before the built-in answers are made.
        std::lock_guard<std::mutex> guard(mutex_);
        if (auto it = coreAnswers_.find(command); it != coreAnswers_.end())
            return {Reply(me, library, kCoreClass, kCoreRequest + 1, target, it->second.severity, it->second.code,
                          it->second.data)};
    }
    if (command == kPublishInfo) {
        // As a real node sends it: the text with its own zero, in zero-terminated parts.
        std::vector<Bytes> out;
        for (const auto& part : CoreReplyCoder::PublishInfoParts("SimNode publish")) out.push_back(info(7, part));
        // An empty reply with code 8 follows the text parts, which have code 7.
        out.push_back(info(8, {}));
        return out;
    }
    if (command == kGetRID && length >= 2) {
        Bytes body;
        // Four fixed bytes and the request's first two make six, the same length that the refresh
        // below sends back.
        Put32(body, 0x00A1B2C3);
        body.insert(body.end(), data, data + 2);
        return {info(9, body)};
    }
    if (command == kRefreshRID && length >= 6) return {info(9, Bytes(data, data + 6))};
    if (command == kRegister && length >= 11) return {info(10, Bytes(data, data + 11))};
    if (command == kDiagnostic && length >= 3) {
        Bytes part{data[0], data[1], data[2], 1, 1, 'd', 'i', 'a', 'g', 0};
        return {info(11, part)};
    }
    return {Header(me, library, kCoreClass, kCoreRequest, KynetPacket::ShortMessage, target)};
}

// `handled` tells the caller whether the result counts; it turns false only at the end, when no
// branch has taken the command. Then Answer goes on, which is also how a request too short for its
// branch gets its acknowledgement. The mutex is held throughout, so nothing called from here may
// lock it.
std::vector<Bytes> SimNode::AnswerVmRequest(uint32_t group, uint32_t me, uint32_t target, uint8_t command,
                                            const uint8_t* data, size_t length, bool& handled) {
    const uint32_t library = group;  // every answer goes to the group
    constexpr uint8_t kSwitch = 0, kStatus = 1, kAttribute = 21;
    handled = true;
    std::lock_guard<std::mutex> guard(mutex_);
    if (command == kSwitch && length >= 4) {
        // Count header (BE16 sources, BE16 destinations), then the lists.
        const size_t sources = KynetPacket::ReadU16(data), destinations = KynetPacket::ReadU16(data + 2);
        // Both counts are checked against the length before any list entry is read; a switch
        // without a source is refused as well.
        if (length < 4 + 2 * (sources + destinations) || sources == 0) {
            return {Reply(me, library, kProductClass, kProductRequest + 1, target, 2, 4, {})};
        }
        // The first source goes to every destination and further sources are skipped over. 00 01
        // 00 02 00 07 00 03 00 04 connects source 7 to outputs 3 and 4.
        const uint16_t source = KynetPacket::ReadU16(data + 4);
        // A pass of its own before anything is stored, so that a refused switch leaves no part of
        // itself behind.
        for (size_t i = 0; i < destinations; ++i) {
            const uint16_t destination = KynetPacket::ReadU16(data + 4 + 2 * (sources + i));
            if (auto failure = switchFailures_.find(destination); failure != switchFailures_.end()) {
                return {Reply(me, library, kProductClass, kProductRequest + 1, target, failure->second.severity,
                              failure->second.code, {})};
            }
        }
        // The acknowledgement comes first, then one announcement for each destination if they are
        // switched on: two destinations give three packets.
        std::vector<Bytes> answers{Header(me, library, kProductClass, kProductRequest, KynetPacket::ShortMessage, target)};
        for (size_t i = 0; i < destinations; ++i) {
            const uint16_t destination = KynetPacket::ReadU16(data + 4 + 2 * (sources + i));
            crosspoints_[{group, destination}] = source;
            if (!announceSwitches_) continue;
            // The status change as the matrix announces it: one pair, short message.
            Bytes change = Header(me, group, kProductClass, kProductStatus, KynetPacket::ShortMessage, 0);
            change.push_back(0);
            Put16(change, 4);
            change.push_back(5);
            change.push_back(1);
            Put16(change, source);
            Put16(change, destination);
            answers.push_back(std::move(change));
        }
        return answers;
    }
    if (command == kStatus && length >= 6) {
        const uint16_t output = KynetPacket::ReadU16(data + 4);
        // Crosspoints are kept per group, so the same output number in two matrices has two
        // separate states.
        auto it = crosspoints_.find({group, output});
        const uint16_t source = it == crosspoints_.end() ? 0xFFFF : it->second;
        Bytes reply{1};
        Put16(reply, source);
        Put16(reply, output);
        return {Reply(me, library, kProductClass, kProductStatus, target, 0, 4, reply)};
    }
    if (command == kAttribute && length >= 3 && data[0] == 0) {
        const uint16_t start = KynetPacket::ReadU16(data + 1);
        Bytes reply{0};
        Put16(reply, start);
        std::vector<uint16_t> statuses;
        // At most 31 outputs a reply, and the caller asks again with a higher start: with 40
        // outputs, start 31 gives the nine from 31 to 39. A start past the end gives a count of 0.
        for (uint32_t output = start; output < outputs_ && statuses.size() < 31; ++output) {
            auto it = crosspoints_.find({group, static_cast<uint16_t>(output)});
            statuses.push_back(it == crosspoints_.end() ? 0xFFFF : it->second);
        }
        PutEntries(reply, statuses, 31);
        return {Reply(me, library, kProductClass, kProductStatus, target, 0, 32, reply)};
    }
    constexpr uint8_t kMatrixInfo = 6, kNamespace = 15, kAvailablePresets = 16;
    // The matrix number is the low half of the group address: 0x80000003 is matrix 3.
    const uint16_t vm = static_cast<uint16_t>(group & 0xFFFF);
    if (command == kMatrixInfo && matrices_.count(vm))
        return {Reply(me, library, kProductClass, kProductStatus, target, 0, 6, MatrixInfo(vm))};
    if (command == kNamespace && length >= 5)
        return {Reply(me, library, kProductClass, kProductStatus, target, 0, 17, NamespaceText(data))};
    if (command == kAvailablePresets && length >= 3 && matrices_.count(vm)) {
        const uint16_t from = KynetPacket::ReadU16(data + 1);
        std::vector<uint16_t> numbers;
        // At most 30 numbers a reply: with 40 presets, a start of 30 gives 30 to 39.
        for (uint32_t p = from; p < matrices_.at(vm).presets && numbers.size() < 30; ++p)
            numbers.push_back(static_cast<uint16_t>(p));
        Bytes reply{data[0], data[1], data[2]};
        PutEntries(reply, numbers, 30);
        return {Reply(me, library, kProductClass, kProductStatus, target, 0, 22, reply)};
    }
    handled = false;
    return {};
}

// Answers the extended commands that read tables. Each branch fills `code` and `reply` for the
// single reply at the end; a request too short or outside a branch's range gets the plain
// acknowledgement. The mutex is held throughout.
std::vector<Bytes> SimNode::AnswerNodeRequest(uint32_t library, uint32_t me, uint32_t target, uint8_t command,
                                              const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> guard(mutex_);
    Bytes reply;
    uint16_t code = 0;
    if (command == kSlotIDs && length >= 1 && data[0] <= 2) {
        // The reply code follows the kind asked for: 0, 1 and 2 give codes 10, 11 and 12, all with
        // the same slot list.
        code = static_cast<uint16_t>(10 + data[0]);
        reply.push_back(data[0]);
        PutEntries(reply, slotIDs_, kMaxEntries);
    } else if (command == kNodeList && length >= 3) {
        code = 14;
        const uint16_t start = KynetPacket::ReadU16(data + 1);
        std::vector<uint16_t> part;
        for (size_t i = start; i < nodeList_.size(); ++i) part.push_back(nodeList_[i]);
        reply.push_back(data[0]);
        // The count stands before the start number here, so PutEntries, which puts it right before
        // the entries, cannot be used. A start past the end of the list gives a count of 0.
        const size_t n = part.size() < kMaxEntries ? part.size() : kMaxEntries;
        reply.push_back(static_cast<uint8_t>(n));
        Put16(reply, start);
        for (size_t i = 0; i < n; ++i) Put16(reply, part[i]);
    } else if (command == kNodeState && length >= 6) {
        code = 15;
        reply.assign(data, data + 6);
        // Payload: a, stage, BE16 node, BE16 d.
        std::vector<uint16_t> entries;
        // The key is the stage from the second byte and the node number after it; the other
        // request fields are only repeated in the reply.
        if (auto it = fabricNodes_.find({data[1], KynetPacket::ReadU16(data + 2)}); it != fabricNodes_.end()) {
            entries = it->second;
        } else {
            for (uint16_t i = 0; i < nodeStateEntries_; ++i) entries.push_back(static_cast<uint16_t>(0x0100 + i));
        }
        PutEntries(reply, entries, kMaxEntries);
    } else if (command == kHeartbeat) {
        // One entry per matrix: a reserved byte, BE16 number, state.
        code = 2;
        for (const auto& [vm, m] : matrices_) {
            reply.push_back(0);
            Put16(reply, vm);
            reply.push_back(1);
        }
    } else if (command == kNodeNamespace && length >= 5) {
        code = 17;
        reply = NamespaceText(data);
    } else if (command == kNodeMatrixInfo && length >= 2 && matrices_.count(KynetPacket::ReadU16(data))) {
        code = 6;
        reply = MatrixInfo(KynetPacket::ReadU16(data));
    } else if (command == kMetrics && length >= 1) {
        code = 16;
        reply.push_back(data[0]);
        for (uint16_t m : metrics_) Put16(reply, m);
    } else {
        return {Header(me, library, kProductClass, kProductRequest, KynetPacket::ShortMessage, target)};
    }
    return {Reply(me, library, kProductClass, kProductStatus, target, 0, code, reply)};
}

// Sends the answers of Mode::Late from a thread of its own, so that the receive thread can go on
// taking requests. Each wait is followed by a new look at stop_ and the queue, so a wake-up
// without cause does no harm.
void SimNode::TimerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (pending_.empty()) {
            timerChanged_.wait(lock);
            continue;
        }
        // Only the front of the queue is looked at. An answer queued later with a shorter delay
        // therefore waits behind the one before it: after 500 ms and then 100 ms, the second goes
        // out right after the first.
        const auto due = pending_.front().due;
        if (std::chrono::steady_clock::now() < due) {
            timerChanged_.wait_until(lock, due);
            continue;
        }
        // Taken off the queue before the lock is released, since OnPacket may add to the queue
        // during the send.
        Bytes packet = std::move(pending_.front().packet);
        pending_.pop_front();
        lock.unlock();
        transport_.SendPacket(packet);
        lock.lock();
        // Counted after the send, so a test that sees the number rise knows that the packet was
        // already handed to the transport.
        ++lateSent_;
    }
}

}  // namespace ky::simnode
