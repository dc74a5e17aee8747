#pragma once
// Capture log of a zone's Kynet traffic in the libpcap file format (".acp"),
// readable by packet analysers. Registered as an interceptor: Intercept only
// copies the packet into a queue and returns, so the link threads never wait
// for the file; a writer thread of the logger's own writes the records.
//
// Each record carries the wall-clock time (seconds since the epoch and
// microseconds) when it is written. Unless the link already carries 802.3
// frames (SetLinkIsEthernet(true)), each packet is preceded by a synthesized
// 22-byte 802.3 + LLC/SNAP header: destination MAC 00:00 + the packet's
// destination address, source MAC 00:00 + its source address, length =
// packet length + 8, AA AA 03, OUI 02 7A 3C, protocol 0.
//
// The log is written at its path from the start, a log and not a save: the
// path is opened in place (an existing regular file is emptied), the global
// header is written at once and every record goes to the file with its own
// write as soon as the writer takes it, so a process that dies keeps every
// record written before; a reader sees at most one incomplete last record. A
// path that exists and is not a regular file (folder, named pipe, device,
// socket) is refused and left as it is. After a failed write nothing more
// is written, and Close reports the failure.
//
// Threads: Intercept runs on the link's receive and transmit threads with the
// chain link's interceptor lock held (it takes only the queue's lock);
// SetLinkIsEthernet on any thread; construction and destruction on the
// owner's thread, never on a link thread, as is Close. Closing writes every
// packet queued before it, flushes the file and closes it; the writer is
// given 1000 ms and, if the disk is slower, finishes on its own (it owns its
// state) while Close waits a while longer for its result.
#include "stack/core/IPktInterceptorHandler.h"
#include "stack/core/WorkerThread.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ky {

class ACPLogger : public IPktInterceptorHandler {
public:
    static constexpr const char* kDefaultPath = "c:/KyLogFile.acp";
    static constexpr uint32_t kMaxPacketCopy = 111;
    static constexpr uint32_t kLinkHeaderSize = 22;

    // null path: kDefaultPath. A path with a drive letter is mapped onto the
    // drive root of this machine. Throws CaptureLogRefused when the path
    // exists and is not a regular file, KySystemError "Unable to open log
    // file in the specified directory." (with the system's reason) when the
    // file cannot be created or its header not written; no thread is then
    // started.
    explicit ACPLogger(const char* path = nullptr);
    virtual ~ACPLogger();
    ACPLogger(const ACPLogger&) = delete;
    ACPLogger& operator=(const ACPLogger&) = delete;

    // Queues a copy of the packet (at most 111 bytes) and returns the pass
    // code of the point: 3 for the receive points 1 and 2, 8 for the others.
    // Never throws, and allocates the copy without an exception: a packet
    // for which there is no memory is counted, and where it is missing the
    // capture holds a notice record, a core warning report (class 0, service
    // 0x41, severity 1, code 1: buffer overflow) from address 0 to address 0
    // with the text "<count> packets lost: no memory to queue them"; the
    // debug trace gets the notice "ACPLogger: <count> packets lost (no memory
    // to queue them)" whatever its level.
    uint32_t Intercept(uint32_t point, PktBuffer* packet) override;

    // true: record the packets as they are (no synthesized header).
    void SetLinkIsEthernet(bool isEthernet);

    // Number of records written so far, notices included (any thread).
    uint64_t RecordsWritten() const;

    // Stops the writer (as the destructor does, which calls it) after the
    // packets queued so far are written, flushes and closes the file. True
    // when every record reached the file and it closed cleanly; when not,
    // Error gives the reason (also written to the debug trace). Later calls
    // give the same answer.
    bool Close();
    std::string Error() const;

    struct State;  // shared with the writer thread

private:
    std::shared_ptr<State> state_;
    WorkerThread::ThreadHandle thread_ = nullptr;
    bool closed_ = false;
};

}  // namespace ky
