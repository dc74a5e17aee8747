#pragma once
// A simulated node's serial line: the master side of a pseudo-terminal,
// speaking the serial frame (long form). The library opens the slave side
// (SlavePath(), or "COM<n>" with env CORVANE_COM<n> set to it). A received
// frame with a wrong sum is answered with 'x', as the library's frame does.
//
// Paced (SetPace): both directions take the time a real line of that baud
// rate takes, 10 bits a byte: a received byte reaches the node only when its
// last bit would have arrived, and each sent byte is written when the
// previous one would have left the wire. Its receive thread then polls
// without sleeping (one core busy while the line is up).
//
// Unpaced, each frame goes on the line whole: a write waits until the
// terminal has room, so that a node that stands still (a loaded machine)
// leaves whole frames on the line and never a cut one that the library's
// 100 ms gap would drop.
//
// Threads: one receive thread (poll on the master and a wake pipe); sends
// from any thread under the write lock.
#include "ISimNodeTransport.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace ky::simnode {

class PtySerialTransport : public ISimNodeTransport {
public:
    // Opens the pseudo-terminal in raw mode; throws std::runtime_error on failure.
    PtySerialTransport();
    ~PtySerialTransport() override;

    const std::string& SlavePath() const { return slavePath_; }
    // Number of frames received with a wrong sum (each answered with 'x').
    uint32_t BadFrames() const { return badFrames_; }
    // Bytes on the line so far: read from the library's side, and written to it.
    uint64_t BytesReceived() const { return bytesReceived_; }
    uint64_t BytesSent() const { return bytesSent_; }

    bool Start(PacketSink sink) override;
    void Stop() override;
    bool SendPacket(const Bytes& packet) override;
    bool SendRaw(const Bytes& bytes) override;
    Bytes RawReceived() const override;
    void ClearRawReceived() override;

    // Paces both directions at `baud` (0: as fast as the pseudo-terminal
    // goes, the default). Set before traffic starts.
    void SetPace(uint32_t baud) { paceBaud_ = baud; }

    // The frame that carries `packet` (long form).
    static Bytes Frame(const Bytes& packet);

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    bool WriteAll(const uint8_t* bytes, size_t length);
    bool WriteOne(uint8_t byte);
    Clock::duration ByteTime() const;

    int master_ = -1;
    int slaveKeeper_ = -1;  // keeps the line up while the library reopens it
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    PacketSink sink_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex writeMutex_;
    mutable std::mutex rawMutex_;
    Bytes raw_;
    std::atomic<uint32_t> badFrames_{0};
    std::atomic<uint64_t> bytesReceived_{0};
    std::atomic<uint64_t> bytesSent_{0};
    std::atomic<uint32_t> paceBaud_{0};
    Clock::time_point rxWireFree_{};  // receive thread only
    Clock::time_point txWireFree_{};  // under the write lock
};

}  // namespace ky::simnode
