#pragma once
// One parameter packet for a board's signal processor, as it goes on the wire:
//   bytes 0-1 processor ID (LSB first), 2-3 parameter ID (LSB first),
//   byte 4 count-and-width (bits 0-4 items, bits 5-7 width code = width * 32),
//   then items * width data bytes.
// Builds and parses the layout only; no input or output. Errors are raised as
// plat::ProgramError and leave the packet as it was.
#include <cstdint>
#include <vector>

namespace tdl {

class I2CPacket {
public:
    // Raises 700 (parameter ID), 701 (processor ID), 704 (width code), 702 (too
    // much data for the width), checked in that order; 9 when data holds fewer
    // than dataSize bytes.
    void Init(int32_t processorId, int32_t parameterId, const std::vector<uint8_t>& data, uint8_t dataSize,
              uint8_t widthCode);
    int32_t ProcessorID() const;
    int32_t ParameterID() const;
    // The data bytes; raises 703 when there are none, 9 when the count byte
    // promises more than the packet holds.
    std::vector<uint8_t> data() const;
    // Items * width, as the count-and-width byte says.
    int16_t dataSize() const;
    int16_t dataWidth() const;
    int32_t size() const { return size_; }
    std::vector<uint8_t> buffer() const { return buffer_; }
    // Takes the first length bytes as the packet. False, and nothing changed,
    // when length is below 5 or beyond the bytes given.
    bool CreatePacket(const std::vector<uint8_t>& bytes, int16_t length);

private:
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(4, 0);
    int32_t size_ = 4;
};

} // namespace tdl
