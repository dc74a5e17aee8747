#pragma once
// One live network adapter through the packet-capture library: whole
// Ethernet frames in and out, with a capture filter.
//
// Threads: one thread reads (Next) while another sends (SendFrame), as the
// library allows; Close only after both have stopped.
#include <cstddef>
#include <cstdint>
#include <string>

typedef struct pcap pcap_t;

namespace plat {

class PacketCapture {
public:
    enum class Read { Frame, TimedOut, Failed };

    PacketCapture() = default;
    ~PacketCapture();
    PacketCapture(const PacketCapture&) = delete;
    PacketCapture& operator=(const PacketCapture&) = delete;

    // Opens the adapter live: snapshot length, promiscuous mode, read time-out
    // (ms) and immediate delivery of each frame. False with Error() set.
    bool Open(const std::string& adapter, int snapshotLength, bool promiscuous, int readTimeoutMs);
    // Reads frames from a capture file held in memory instead of an adapter
    // (tests and fuzzing feed the receive path with it); Next gives Failed
    // at its end. False with Error() set.
    bool OpenSavefile(const uint8_t* bytes, size_t size);
    // Compiles the filter text (optimised, with the netmask, host order) and
    // sets it. False with Error() set.
    bool SetFilter(const std::string& text, uint32_t netmask);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // The next frame: Frame with `frame` and `length` (the captured bytes,
    // valid until the next call), TimedOut when none came within the read
    // time-out or the wake descriptor (-1: none) was signalled, Failed when
    // the adapter cannot be read any more.
    Read Next(const uint8_t*& frame, size_t& length, int wakeFd = -1);
    // Sends one whole frame; false with Error() set.
    bool SendFrame(const uint8_t* frame, size_t length);

    // The library's text for the last failure.
    const std::string& Error() const { return error_; }

private:
    pcap_t* handle_ = nullptr;
    int selectable_ = -1; // the capture's descriptor, for waits beside a wake
    int readTimeoutMs_ = 0;
    std::string error_;
};

} // namespace plat
