// Frames per second through the serial frame and its driver over a
// pseudo-terminal: transmit (packet in, frame out on the far end) and
// receive (frames written by the far end, packets up the chain).
#include "PtyPair.h"
#include "stack/core/PktBuffer.h"
#include "stack/core/tests/CountingLink.h"
#include "stack/link/KySerialFrame.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

using ky::test::CountingLink;

// Measures a serial frame layer in both directions over a pseudo-terminal, with the same 16-byte
// packet each way. The transmit run pushes the packet down through the frame while a second thread
// drains the far end. The receive run writes hand-built frames into the far end and blocks until
// the counting link above the frame has seen them.
Bytes Packet16()
{
    return {0x40, 0x00, 0xFF, 0xDF, 0xFA, 0x80, 0x00, 0x00, 0x01, 0x01, 0x20, 0x01, 0xFF, 0xDF, 0xFA, 0x00};
}

void BM_SerialFrameTransmit(benchmark::State& state)
{
    plat::testing::PtyPair pty;
    pty.MapAs(20);
    ky::KySerialFrame frame(ky::DriverSettings(ky::kDriverSerial, 20));
    std::atomic<bool> stop {false};
    std::atomic<uint64_t> bytesRead {0};
    // A pseudo-terminal buffers only a limited amount, so without a thread emptying the far end,
    // unread frames would end up holding back the writer.
    std::thread reader([&] {
        while (!stop.load())
            bytesRead += pty.Read(4096, 5).size();
    });
    const Bytes packet = Packet16();
    ky::PktBuffer segment(packet.data(), static_cast<uint32_t>(packet.size()));
    for (auto _ : state) {
        ky::PktBuffer* p = &segment;
        frame.Transmit(&p);
    }
    // Must come before the join, because the reader leaves its loop only on this flag.
    stop = true;
    reader.join();
    state.SetItemsProcessed(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SerialFrameTransmit)->UseRealTime();

void BM_SerialFrameReceive(benchmark::State& state)
{
    plat::testing::PtyPair pty;
    pty.MapAs(21);
    CountingLink upper;
    ky::KySerialFrame frame(ky::DriverSettings(ky::kDriverSerial, 21));
    frame.SetUpper(&upper);
    pty.Read(4, 1000);

    constexpr int kBatch = 64;
    const Bytes packet = Packet16();
    uint8_t sum = 0;
    // The header's fourth byte is the byte sum modulo 256: this packet adds up to 1683, which
    // gives 147 (0x93).
    for (uint8_t b : packet)
        sum = static_cast<uint8_t>(sum + b);
    Bytes batch;
    for (int i = 0; i < kBatch; ++i) {
        batch.insert(batch.end(), {0xAA, 0x55, static_cast<uint8_t>(packet.size()), sum});
        batch.insert(batch.end(), packet.begin(), packet.end());
    }
    uint64_t expected = 0;
    for (auto _ : state) {
        pty.Write(batch);
        // A running total, since the wait is for all packets so far: 64, then 128, then 192.
        expected += kBatch;
        upper.WaitFor(expected);
    }
    state.SetItemsProcessed(static_cast<int64_t>(expected));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(expected), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SerialFrameReceive)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
