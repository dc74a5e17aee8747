/*
 * Reads frames from a live adapter or from capture file bytes in memory, and filters and sends on
 * the same libpcap handle. Both ways of opening close the previous capture first and store the new
 * handle once everything has succeeded. SetFilter, Next and SendFrame use that handle unchecked,
 * so they need a successful open before them. Failures leave their text in error_.
 */
#include "net/PacketCapture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <pcap/pcap.h>
#include <poll.h>

namespace plat {

PacketCapture::~PacketCapture()
{
    Close();
}

bool PacketCapture::Open(const std::string& adapter, int snapshotLength, bool promiscuous, int readTimeoutMs)
{
    Close();
    if (adapter.empty()) {
        // The library would take an empty name for "every adapter".
        error_ = "no adapter named";
        return false;
    }
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = ::pcap_create(adapter.c_str(), errbuf);
    if (handle == nullptr) {
        error_ = errbuf;
        return false;
    }
    ::pcap_set_snaplen(handle, snapshotLength);
    ::pcap_set_promisc(handle, promiscuous ? 1 : 0);
    ::pcap_set_timeout(handle, readTimeoutMs);
    // Each frame is handed over as soon as it arrives.
    ::pcap_set_immediate_mode(handle, 1);
    // The settings above take effect on activation, so they must come first. A positive status is
    // a warning, and the capture goes on.
    const int status = ::pcap_activate(handle);
    if (status < 0) {
        // The detailed text belongs to the handle and must be fetched before the handle is closed.
        error_ = status == PCAP_ERROR ? ::pcap_geterr(handle) : ::pcap_statustostr(status);
        ::pcap_close(handle);
        return false;
    }
    // Reads never block inside the library: Next waits in poll() for the
    // capture or a wake, so a reading thread can always be ended.
    char nonblockError[PCAP_ERRBUF_SIZE] = {};
    selectable_ = ::pcap_get_selectable_fd(handle);
    if (selectable_ < 0 || ::pcap_setnonblock(handle, 1, nonblockError) != 0) {
        // The buffer stays empty when the missing descriptor was the reason, hence the fixed text.
        error_ = nonblockError[0] != '\0' ? nonblockError : "capture cannot be waited on";
        ::pcap_close(handle);
        selectable_ = -1;
        return false;
    }
    readTimeoutMs_ = readTimeoutMs;
    handle_ = handle;
    return true;
}

bool PacketCapture::OpenSavefile(const uint8_t* bytes, size_t size)
{
    Close();
    char errorText[PCAP_ERRBUF_SIZE] = {};
    // fmemopen works on the caller's bytes in place, so they must stay valid until Close. The cast
    // is harmless because the stream is opened for reading.
    FILE* file = size == 0 ? nullptr : ::fmemopen(const_cast<uint8_t*>(bytes), size, "rb");
    if (file == nullptr) {
        error_ = "empty capture file";
        return false;
    }
    // The capture owns the stream from here, also when opening fails.
    pcap_t* handle = ::pcap_fopen_offline(file, errorText);
    if (handle == nullptr) {
        std::fclose(file);
        error_ = errorText;
        return false;
    }
    handle_ = handle;
    // There is nothing to wait for in a savefile: poll skips a negative descriptor, and a timeout
    // of 0 returns at once.
    selectable_ = -1;
    readTimeoutMs_ = 0;
    return true;
}

bool PacketCapture::SetFilter(const std::string& text, uint32_t netmask)
{
    bpf_program program {};
    // The netmask comes in host order and libpcap wants network order; it matters for filters that
    // test for IPv4 broadcasts.
    if (::pcap_compile(handle_, &program, text.c_str(), 1, htonl(netmask)) != 0) {
        error_ = ::pcap_geterr(handle_);
        return false;
    }
    const bool ok = ::pcap_setfilter(handle_, &program) == 0;
    if (!ok)
        error_ = ::pcap_geterr(handle_);
    // The capture keeps its own copy of the program.
    ::pcap_freecode(&program);
    return ok;
}

void PacketCapture::Close()
{
    if (handle_ != nullptr)
        ::pcap_close(handle_);
    handle_ = nullptr;
    selectable_ = -1;
}

// The frame handed out lies in libpcap's memory and is valid until the next read or Close, so a
// caller that keeps it must copy it. The length is that of the captured part, which the snapshot
// length may have cut short.
PacketCapture::Read PacketCapture::Next(const uint8_t*& frame, size_t& length, int wakeFd)
{
    pcap_pkthdr* header = nullptr;
    const u_char* waiting = nullptr;
    // Something may already be buffered in the library.
    int result = ::pcap_next_ex(handle_, &header, &waiting);
    if (result == 1) {
        frame = waiting;
        length = header->caplen;
        return Read::Frame;
    }
    // Zero means nothing is waiting and leads on to the poll. The end of a savefile is also
    // negative and comes out as Failed.
    if (result < 0) {
        error_ = ::pcap_geterr(handle_);
        return Read::Failed;
    }
    pollfd fds[2] = {{selectable_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // Without a wake descriptor just the first entry is polled.
    const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, readTimeoutMs_);
    if (ready < 0 && errno != EINTR) {
        error_ = "poll on the capture failed";
        return Read::Failed;
    }
    // A poll interrupted by a signal counts as a timeout. A wake goes before a frame that arrived
    // with it, which stays queued for a later call. The wake descriptor is not read here, so it
    // stays readable until its owner drains it.
    if (ready <= 0 || (wakeFd >= 0 && fds[1].revents != 0))
        return Read::TimedOut;
    const u_char* data = nullptr;
    result = ::pcap_next_ex(handle_, &header, &data);
    if (result == 1) {
        frame = data;
        length = header->caplen;
        return Read::Frame;
    }
    // The descriptor can be readable with no frame to deliver, for instance when the filter
    // dropped what came.
    if (result == 0)
        return Read::TimedOut;
    error_ = ::pcap_geterr(handle_);
    return Read::Failed;
}

bool PacketCapture::SendFrame(const uint8_t* frame, size_t length)
{
    if (::pcap_sendpacket(handle_, frame, static_cast<int>(length)) != 0) {
        error_ = ::pcap_geterr(handle_);
        return false;
    }
    return true;
}

} // namespace plat
