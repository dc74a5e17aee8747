#pragma once
// Test helper: makes the reads of one serial device (a pseudo-terminal's
// slave side) misbehave as a flaky line's do, at the system-call boundary,
// so that the code under test meets the faults for real: a read that finds
// nothing although poll() said readable (a spurious wake), and a read that
// fails with EIO while the line is up (a transient error).
//
// Works by defining read() in the test program, which takes precedence over
// the C library's for the whole process; reads of every other descriptor go
// straight through. One FlakyLine at a time.
#include <cstdint>
#include <string>

namespace ky::test {

class FlakyLine {
public:
    // Targets the device at `path` (by device number).
    explicit FlakyLine(const std::string& path);
    ~FlakyLine();
    FlakyLine(const FlakyLine&) = delete;
    FlakyLine& operator=(const FlakyLine&) = delete;

    // The next `count` reads of the device return 0 bytes and leave the data
    // where it is.
    void EmptyReads(uint32_t count);
    // The next `count` reads of the device fail with EIO (after the empty
    // reads still pending).
    void FailingReads(uint32_t count);
    // Faults armed and not yet met by a read.
    uint32_t Pending() const;
};

}  // namespace ky::test
