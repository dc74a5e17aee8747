#pragma once
// The simulated node's journal: every request it received as one JSON line,
// written and flushed at once, so that a test reads it while the node runs:
//   {"seq":1,"source":"0x00ffdffa","destination":"0x00123456","class":1,
//    "service":32,"extended":true,"command":40,"name":"sigproc-set",
//    "data":"00000100020003 22","packet":"..."}
// (hex texts without blanks). Signal-processing sets and gets add
// "direction", "aspi", "sigProcID", "paramID", "width", "count" and, for a
// set, "value". Switches (the node's switch log) add "sources" and
// "destinations" as number lists.
//
// Threads: Write may be called from any thread (serialised).
#include "ISimNodeTransport.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace ky::simnode {

class RequestJournal {
public:
    // Throws std::runtime_error when the file cannot be created.
    explicit RequestJournal(const std::string& path);
    ~RequestJournal();
    RequestJournal(const RequestJournal&) = delete;
    RequestJournal& operator=(const RequestJournal&) = delete;

    void Write(const Bytes& packet);

    // The JSON line of one packet (without the newline).
    static std::string Line(uint64_t seq, const Bytes& packet);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    uint64_t seq_ = 0;
};

}  // namespace ky::simnode
