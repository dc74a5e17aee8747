/*
 * Builds and reads the packet held in buffer_, with size_ as its length. Init checks its arguments
 * and lays out new bytes, while CreatePacket takes received ones after checking only the length.
 * The readers decode the header on each call, so a received count byte is first held against size_
 * in data().
 */
#include "devices/packet/I2CPacket.h"

#include <string>

#include "error/ProgramError.h"
#include "model/BitConversions.h"

namespace tdl {

namespace {

constexpr int kHeaderSize = 5;
// The item count has five bits, so 31 is the most it can hold.
constexpr int kMaxItems = 31;

// Width code (top three bits of the count byte) to bytes per item; -1 for any other byte.
int WidthOf(uint8_t widthCode) {
    // 0x40 gives 2; 0x41 has a low bit set, which would collide with the item count, and gives -1.
    return (widthCode & 0x1F) == 0 ? widthCode >> 5 : -1;
}

void RaiseSubscript(const char* source) {
    throw plat::ProgramError(plat::kErrSubscript, source, "Subscript out of range");
}

} // namespace

void I2CPacket::Init(int32_t processorId, int32_t parameterId, const std::vector<uint8_t>& data, uint8_t dataSize,
                     uint8_t widthCode) {
    const char* source = "I2CPacket: Init";
    if (parameterId < 0 || parameterId > 0xFFFF)
        throw plat::ProgramError(700, source,
                                 "Parameter ID of " + std::to_string(parameterId) +
                                     " out of range.  Range is 0 to 0xffff");
    if (processorId < 0 || processorId > 0xFFFF)
        throw plat::ProgramError(701, source,
                                 "Signal Processor ID of " + std::to_string(processorId) +
                                     " out of range.  Range is 0 to 0xffff");
    const int width = WidthOf(widthCode);
    if (width < 0)
        throw plat::ProgramError(704, "I2CPacket::dataWidth",
                                 "Invalid data width of " + std::to_string(widthCode) +
                                     ".  Must be hex: 00, 20, 40, 60, 80, A0, C0, or E0.  See protocol definition.");
    // Width 1 allows 31 bytes; width 0 allows none, so code 0x00 passes only with no data.
    if (dataSize > width * kMaxItems)
        throw plat::ProgramError(702, source,
                                 "Number of data bytes of " + std::to_string(dataSize) + " too big for width of " +
                                     std::to_string(width) + ".  Max number of bytes is width * 31");
    // Must come before the insert below, which would otherwise read past the end of data.
    if (data.size() < dataSize) RaiseSubscript(source);

    // Both IDs are below 0x10000: their low two bytes are all there is.
    std::vector<uint8_t> processor, parameter;
    LongToBytes(processorId, processor);
    LongToBytes(parameterId, parameter);
    // Six bytes with code 0x40 are 6 / 2 = 3 items, giving 0x43. Testing width first also avoids
    // dividing by zero.
    const uint8_t countWidth =
        (width != 0 && dataSize != 0) ? static_cast<uint8_t>((dataSize / width) | widthCode) : 0;
    std::vector<uint8_t> built{processor[0], processor[1], parameter[0], parameter[1], countWidth};
    built.insert(built.end(), data.begin(), data.begin() + dataSize);
    // The members change only here, after everything that can raise, so a failed Init keeps the
    // old packet.
    buffer_ = std::move(built);
    size_ = dataSize + kHeaderSize;
}

int32_t I2CPacket::ProcessorID() const { return BytesToLong({buffer_[0], buffer_[1]}, 2); }

int32_t I2CPacket::ParameterID() const { return BytesToLong({buffer_[2], buffer_[3]}, 2); }

int16_t I2CPacket::dataWidth() const {
    // A new packet has four bytes and no byte 4 to read.
    if (buffer_.size() < kHeaderSize) return 0;
    // The mask drops the item count, so WidthOf cannot return -1 here.
    return static_cast<int16_t>(WidthOf(buffer_[4] & 0xE0));
}

int16_t I2CPacket::dataSize() const {
    if (size_ <= 4) return 0;
    return static_cast<int16_t>((buffer_[4] & 31) * dataWidth());
}

std::vector<uint8_t> I2CPacket::data() const {
    const int16_t count = dataSize();
    if (count == 0) throw plat::ProgramError(703, "I2CPacket::data", "Data array is empty");
    // The count byte of a received packet may promise more than arrived.
    if (kHeaderSize + count > size_) RaiseSubscript("I2CPacket::data");
    return {buffer_.begin() + kHeaderSize, buffer_.begin() + kHeaderSize + count};
}

bool I2CPacket::CreatePacket(const std::vector<uint8_t>& bytes, int16_t length) {
    // Testing the lower bound first keeps a negative length from becoming a huge size_t in the
    // cast.
    if (length < kHeaderSize || static_cast<size_t>(length) > bytes.size()) return false;
    // All bytes given are kept, even those after length, so size_ and not buffer_.size() marks the
    // packet's end.
    buffer_ = bytes;
    size_ = length;
    return true;
}

} // namespace tdl
