// kynet_simnode: a simulated switching-system node in a process of its own,
// for end-to-end tests of the library's interfaces (not shipped). Its usage,
// modes and control lines are kUsage below (`kynet_simnode --help`).
#include "PtySerialTransport.h"
#include "RequestJournal.h"
#include "SimNode.h"
#include "UdpNodeTransport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace ky::simnode;

namespace {

// Takes the colon form of a mode, as --mode passes it and as Control rebuilds it. False means an
// unknown name or a number that does not parse. Each branch parses its numbers before it calls a
// setter, so a refused text leaves the node's mode, delay and error as they were.
bool ApplyMode(SimNode& node, const std::string& text) {
    std::istringstream in(text);
    std::string mode;
    // Takes the name up to the first colon and leaves the stream at the parameters: "error:2:4"
    // gives "error" with "2:4" still to read. A text without a colon is the name as a whole.
    std::getline(in, mode, ':');
    if (mode == "answer") {
        node.SetMode(SimNode::Mode::Answer);
    } else if (mode == "silent") {
        node.SetMode(SimNode::Mode::Silent);
    } else if (mode == "afternext") {
        node.SetMode(SimNode::Mode::AfterNext);
    } else if (mode == "afternextsame") {
        node.SetMode(SimNode::Mode::AfterNextSame);
    } else if (mode == "duplicate") {
        node.SetMode(SimNode::Mode::Duplicate);
    } else if (mode == "othercodefirst") {
        node.SetMode(SimNode::Mode::OtherCodeFirst);
    } else if (mode == "ack") {
        node.SetMode(SimNode::Mode::Acknowledge);
    } else if (mode == "late") {
        unsigned ms = 0;
        if (!(in >> ms)) return false;
        // The delay is stored before the mode changes, so that Late does not begin with a delay
        // set earlier.
        node.SetDelay(std::chrono::milliseconds(ms));
        node.SetMode(SimNode::Mode::Late);
    } else if (mode == "error") {
        unsigned severity = 0, code = 0;
        char colon = 0;
        // The separator is read as a character and compared, so "error:2:4" gives severity 2 and
        // code 4, while "error:2" fails for want of a second number.
        if (!(in >> severity >> colon >> code) || colon != ':') return false;
        node.SetError(static_cast<uint8_t>(severity), static_cast<uint16_t>(code));
        node.SetMode(SimNode::Mode::Error);
    } else {
        return false;
    }
    return true;
}

// Runs one control line: the first word picks the branch, the rest of the stream holds its
// operands. The result becomes the "ok" or "error" that main prints, so false covers an unknown
// word, an operand that is absent or out of range, and a send that failed. Words left over after
// the expected operands are not looked at.
bool Control(SimNode& node, const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "mode") {
        std::string mode, a, b;
        in >> mode >> a >> b;
        // Puts the blanks back into colons so that ApplyMode has one syntax to parse: "mode error
        // 2 4" becomes "error:2:4". With no operand nothing is appended, and "mode late" then
        // fails in ApplyMode because its number is absent.
        if (!a.empty()) mode += ":" + a;
        if (!b.empty()) mode += ":" + b;
        return ApplyMode(node, mode);
    }
    if (word == "nodestate") {
        unsigned count = 0;
        if (!(in >> count)) return false;
        node.SetNodeStateEntries(static_cast<uint16_t>(count));
        return true;
    }
    if (word == "fabricnode") {
        unsigned stage = 0, number = 0;
        // The ranges are checked before the casts below, which would otherwise cut a stage above
        // 255 or a number above 65535 down to a different, valid one.
        if (!(in >> stage >> number) || stage > 0xFF || number > 0xFFFF) return false;
        std::vector<uint16_t> entries;
        // Reads until the line ends or a word is not a number. "fabricnode 1 2 3 4" gives stage 1,
        // node 2 and the entries 3 and 4; with no entries the list is empty and still accepted.
        for (unsigned entry = 0; in >> entry;) entries.push_back(static_cast<uint16_t>(entry));
        node.SetFabricNode(static_cast<uint8_t>(stage), static_cast<uint16_t>(number), entries);
        return true;
    }
    if (word == "tag" || word == "refuseoddsets") {
        std::string onOff;
        in >> onOff;
        // Anything but the two exact words is refused, an absent one included. Without this check
        // a misspelt "on" would count as "off" below.
        if (onOff != "on" && onOff != "off") return false;
        if (word == "tag")
            node.SetTagging(onOff == "on");
        else
            node.SetRefuseOddSets(onOff == "on");
        return true;
    }
    if (word == "second" || word == "copyfrom") {
        std::string hex;
        if (!(in >> hex)) return false;
        // Base 16 takes the address with or without a leading 0x. Zero is the value that switches
        // either feature off.
        const uint32_t address = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
        if (word == "second")
            node.SetSecondNode(address);
        else
            node.SetCopyFrom(address);
        return true;
    }
    if (word == "release") {
        node.ReleaseHeld();
        return true;
    }
    if (word == "announce") {
        std::string onOff;
        in >> onOff;
        if (onOff != "on" && onOff != "off") return false;
        node.SetAnnounceSwitches(onOff == "on");
        return true;
    }
    if (word == "identity") {
        std::string letter, name;
        // The letter must be a single character because its character code is what the node gets:
        // "E" is passed as 0x45. The name is one word, since the extraction stops at a blank.
        if (!(in >> letter >> name) || letter.size() != 1) return false;
        node.SetIdentity(static_cast<uint8_t>(letter[0]), name);
        return true;
    }
    if (word == "slots") {
        std::vector<uint16_t> ids;
        // As with the fabric entries, the list ends at the first word that is not a number, and a
        // bare "slots" sets an empty list.
        for (unsigned id = 0; in >> id;) ids.push_back(static_cast<uint16_t>(id));
        node.SetSlotIDs(ids);
        return true;
    }
    if (word == "coreanswer") {
        unsigned command = 0, severity = 0, code = 0;
        std::string hex;
        // The three numbers are required. The hex word after them is optional: when it is absent
        // the string stays empty and the answer carries no data.
        if (!(in >> command >> severity >> code) || command > 0xFF) return false;
        in >> hex;
        Bytes data;
        // Two digits make one byte: "0A1F" gives 0x0A and 0x1F. Comparing i + 1 with the size
        // leaves out an unpaired last digit and also holds for an empty string, where size() - 1
        // would wrap around.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            data.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
        node.SetCoreAnswer(static_cast<uint8_t>(command), static_cast<uint8_t>(severity),
                           static_cast<uint16_t>(code), data);
        return true;
    }
    if (word == "emit") {
        unsigned vm = 0, count = 0;
        std::string kind;
        if (!(in >> vm >> count) || vm > 0xFFFF) return false;
        in >> kind;
        // The cast makes the source number wrap: event 65535 names source 65535 and event 65536
        // names source 0 again. The first failed send ends the burst with "error", although the
        // events before it have been sent. A count of 0 sends nothing and is "ok".
        for (unsigned i = 0; i < count; ++i)
            if (!node.SendStatusChange(static_cast<uint16_t>(vm), static_cast<uint16_t>(i), 1, kind == "short"))
                return false;
        return true;
    }
    if (word == "emiterror") {
        unsigned vm = 0, severity = 0, code = 0;
        if (!(in >> vm >> severity >> code) || vm > 0xFFFF) return false;
        std::string text;
        // Skips the blanks after the code, then takes the rest of the line with its inner blanks:
        // "emiterror 1 2 4 disk full" sends "disk full". With nothing after the code the text
        // stays empty and the report is sent all the same.
        std::getline(in >> std::ws, text);
        return node.SendErrorReport(static_cast<uint16_t>(vm), static_cast<uint8_t>(severity),
                                    static_cast<uint16_t>(code), text);
    }
    if (word == "heartbeat") {
        unsigned vm = 0;
        if (!(in >> vm) || vm > 0xFFFF) return false;
        return node.SendHeartbeat(static_cast<uint16_t>(vm));
    }
    if (word == "matrix") {
        unsigned vm = 0, sources = 0, destinations = 0, presets = 0;
        std::string name;
        // The name comes last and is required, so a line with only the four numbers is refused
        // before any matrix is added.
        if (!(in >> vm >> sources >> destinations >> presets >> name) || vm > 0xFFFF) return false;
        node.AddMatrix(static_cast<uint16_t>(vm), static_cast<uint16_t>(sources), static_cast<uint16_t>(destinations),
                       static_cast<uint16_t>(presets), name);
        return true;
    }
    if (word == "outputs") {
        unsigned count = 0;
        if (!(in >> count) || count > 0xFFFF) return false;
        node.SetOutputs(static_cast<uint16_t>(count));
        return true;
    }
    if (word == "failswitch" || word == "failgain") {
        unsigned number = 0, severity = 0, code = 0;
        std::string next;
        // The second operand is read as a word because it may be "silent" or a severity. "failgain
        // 1 2 4" gives channel 1, severity 2, code 4; "failgain 1 silent" needs no code and leaves
        // both values at 0.
        if (!(in >> number >> next)) return false;
        const bool silent = next == "silent";
        if (!silent) {
            severity = static_cast<unsigned>(std::strtoul(next.c_str(), nullptr, 10));
            if (!(in >> code)) return false;
        }
        if (word == "failswitch") {
            // Silence exists for gain reads only; FailSwitchesTo has no parameter for it, so
            // "failswitch 3 silent" is an error.
            if (silent) return false;
            node.FailSwitchesTo(static_cast<uint16_t>(number), static_cast<uint8_t>(severity), static_cast<uint16_t>(code));
        } else {
            node.FailGainReads(static_cast<uint16_t>(number), static_cast<uint8_t>(severity),
                               static_cast<uint16_t>(code), silent);
        }
        return true;
    }
    return false;
}

// PeerHelpTest reads this text: it must begin with "Usage: kynet_simnode", and each mode and
// control word must open a line after exactly two blanks, followed by a blank or the line's end.
// No line may consist of "ready" alone, which the test takes as a sign that a node was started. A
// new control line needs its entry here and in the test's table.
const char* const kUsage = R"(Usage: kynet_simnode (--serial | --udp PORT) [--address HEX] [--log FILE]
                     [--mode MODE] [--pace BAUD]
       kynet_simnode --help | -h
A simulated switching-system node for the library's end-to-end tests.

--serial opens a pseudo-terminal and prints "serial <slave path>"; --udp
binds 127.0.0.1:PORT (0: any free port) and prints "udp <port>" (the
library's side is port 5000: run it in a network namespace of the test's
own). Then "ready". --address: the node's KynetID (default 123456).
--log: every request received goes to FILE as one JSON line. --pace
(serial): both directions take the time a real line of BAUD would.

Modes (--mode MODE, or the control line "mode ..." with blanks for colons):
  answer               every request answered at once (the default)
  silent               no request answered
  late:MS              every answer held MS milliseconds
  afternext            each request answered right after the next one arrives
  afternextsame        ... right after the next one with the same target
  duplicate            every answer sent twice
  othercodefirst       every reply preceded by one with the next code
  ack                  every request answered with an acknowledgement, reads too
  error:SEVERITY:CODE  every request refused with that severity and code

Control lines on standard input, each answered with "ok" or "error":
  mode answer | mode silent | mode late MS | mode error SEVERITY CODE
  mode afternext | mode afternextsame | mode duplicate | mode othercodefirst
  mode ack             (any change of mode drops the answers still held)
  tag on|off           (number the requests from 1; signal-processing values
                        of 4 bytes or more end with the request's number)
  refuseoddsets on|off (signal-processing sets with an odd first value byte
                        are refused with severity 2, code 4)
  second HEX           (a second node at that address, 0: none; it answers
                        every request at once, whatever the mode)
  copyfrom HEX         (every answer also sent at once from that address, 0: not)
  release              (send the answers held by the afternext modes now)
  nodestate COUNT      (entries of the Trivant node-state reply)
  fabricnode STAGE NODE ENTRY... (the node-state entries of that fabric node)
  announce on|off      (after a switch, announce each destination's new
                        source to the matrix group)
  slots ID...          (slot IDs)
  identity LETTER NAME (the enclosure's model letter, e.g. E, and its name)
  outputs COUNT        (outputs of every virtual matrix)
  matrix VM SOURCES DESTINATIONS PRESETS NAME (a matrix the node owns)
  failswitch DESTINATION SEVERITY CODE   (switches naming it are refused)
  failgain CHANNEL SEVERITY CODE | failgain CHANNEL silent
  emit VM COUNT [short] (COUNT status events of matrix VM, as fast as the
                        line takes them: event i switches source i mod
                        65536 to destination 1)
  emiterror VM SEVERITY CODE [TEXT] (an error report to the matrix's group;
                        TEXT, the rest of the line, goes out with its zero byte)
  heartbeat VM         (the matrix's heartbeat to its group)
  coreanswer COMMAND SEVERITY CODE [HEX] (the answer to a core command)
  quit                 (or end of input)
)";

// Goes to standard error because standard output carries the start lines and answers another
// process reads. Exit code 2 marks a wrong command line, as against 1 for a failure at run time.
int Usage() {
    std::cerr << kUsage;
    return 2;
}

}  // namespace

// Opens the line, then builds the journal and the node on it, applies the mode, and only then
// announces itself on standard output. From there on it answers control lines one by one until
// "quit" or the end of input.
int main(int argc, char** argv) {
    bool serial = false;
    // -1 stands for "no --udp given", since 0 is a valid request for any free port.
    long udpPort = -1;
    uint32_t address = 0x00123456;
    std::string log, mode = "answer";
    uint32_t pace = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value matches only when another argument follows. A trailing
        // "--udp" therefore falls through the chain to Usage() instead of reading past the
        // arguments.
        const bool more = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--serial") serial = true;
        else if (arg == "--udp" && more) udpPort = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--address" && more) address = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 16));
        else if (arg == "--log" && more) log = argv[++i];
        else if (arg == "--mode" && more) mode = argv[++i];
        else if (arg == "--pace" && more) pace = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else return Usage();
    }
    // Exactly one kind of line must be chosen: the comparison is true when both are given and when
    // neither is, for instance false == false with no arguments.
    if (serial == (udpPort >= 0) || udpPort > 65535) return Usage();

    try {
        // Transport, journal and node are declared in this order so that they are destroyed in
        // reverse: the node goes first, while the transport it was given and the journal its
        // observer refers to still exist.
        std::unique_ptr<ISimNodeTransport> transport;
        std::string where;
        if (serial) {
            auto pty = std::make_unique<PtySerialTransport>();
            // Set on the concrete type before the pointer moves into the interface variable. The
            // UDP branch does not look at the pace.
            pty->SetPace(pace);
            where = "serial " + pty->SlavePath();
            transport = std::move(pty);
        } else {
            auto udp = std::make_unique<UdpNodeTransport>(static_cast<uint16_t>(udpPort));
            where = "udp " + std::to_string(udp->Port());
            transport = std::move(udp);
        }
        std::unique_ptr<RequestJournal> journal;
        if (!log.empty()) journal = std::make_unique<RequestJournal>(log);
        SimNode node(*transport, address);
        if (journal) node.SetObserver([&journal](const Bytes& packet) { journal->Write(packet); });
        // A bad --mode shows up here, after the line was opened but before anything is printed, so
        // a parent process sees its output end without a start line.
        if (!ApplyMode(node, mode)) return Usage();

        // SimNodeProcess expects these two lines in this order. The flush matters: standard output
        // is a pipe there and would otherwise hold the text back until the parent gives up
        // waiting.
        std::cout << where << "\nready" << std::endl;
        // Each line gets exactly one answer, flushed at once because the sender waits for it
        // before it goes on. "quit" ends the loop without an answer.
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "quit") break;
            std::cout << (Control(node, line) ? "ok" : "error") << std::endl;
        }
        // Detaches the journal while it is still alive, before the locals are torn down.
        node.SetObserver(nullptr);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kynet_simnode: " << e.what() << "\n";
        return 1;
    }
}
