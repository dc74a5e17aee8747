/*
 * Simulates a HID register board in memory, so that code talking to one can run without hardware.
 * Write decodes an output report and either stores bytes in the register map or has Answer build
 * input reports from that map. The answers wait in a queue that Read empties oldest first, so a
 * request must be written before its reply can be read. Configured errors and per-request reply
 * scripts make either direction fail or send malformed reports.
 */
#include "hid/FakeHidBoard.h"

#include <algorithm>
#include <cstring>

#include "hid/HidReportDescriptor.h"

namespace plat {

namespace {
constexpr uint8_t kWriteReportId = 1;
constexpr uint8_t kReadReportId = 2;
// Two bytes of processor ID, two of parameter ID and one count byte; the report ID in front is not
// included.
constexpr size_t kPacketHeader = 5;
} // namespace

FakeHidBoard::FakeHidBoard(std::string path, uint16_t vendorId, uint16_t productId, uint16_t version)
    : path_(std::move(path)), attributes_{vendorId, productId, version}, descriptor_(DefaultDescriptor()) {}

// Report size and count are global items, so the 64 fields of 8 bits set once apply to report ID 2
// as well as to report ID 1.
std::vector<uint8_t> FakeHidBoard::DefaultDescriptor() {
    return {
        0x06, 0x00, 0xFF, // usage page (vendor defined)
        0x09, 0x01,       // usage 1
        0xA1, 0x01,       // collection (application)
        0x15, 0x00,       //   logical minimum 0
        0x26, 0xFF, 0x00, //   logical maximum 255
        0x75, 0x08,       //   report size 8
        0x95, 0x40,       //   report count 64
        0x85, 0x01,       //   report ID 1
        0x09, 0x02,       //   usage 2
        0x91, 0x02,       //   output (data, variable)
        0x85, 0x02,       //   report ID 2
        0x09, 0x03,       //   usage 3
        0x91, 0x02,       //   output
        0x09, 0x04,       //   usage 4
        0x81, 0x02,       //   input
        0xC0,             // end collection
    };
}

void FakeHidBoard::SetRegister(uint16_t processorId, uint16_t parameterId, std::vector<uint8_t> value) {
    registers_[{processorId, parameterId}] = std::move(value);
}

std::vector<uint8_t> FakeHidBoard::Register(uint16_t processorId, uint16_t parameterId) const {
    const auto it = registers_.find({processorId, parameterId});
    return it == registers_.end() ? std::vector<uint8_t>{} : it->second;
}

// Registers, reply scripts and queued input reports stay; only what was noted about past calls
// goes.
void FakeHidBoard::ClearRecords() {
    outputReports_.clear();
    readWaits_.clear();
}

size_t FakeHidBoard::InputLength() const {
    HidReportLengths lengths;
    if (!descriptorReadable_ || !HidReportDescriptor::Parse(descriptor_.data(), descriptor_.size(), lengths))
        return 65;
    return lengths.input;
}

// Cuts or zero-pads the stored bytes to `count`: a register holding {1, 2} gives {1, 2, 0, 0} for
// four bytes, and one never set gives zeros.
std::vector<uint8_t> FakeHidBoard::ValueOf(uint16_t processorId, uint16_t parameterId, size_t count) const {
    std::vector<uint8_t> value = Register(processorId, parameterId);
    value.resize(count, 0);
    return value;
}

int FakeHidBoard::Write(const uint8_t* data, size_t length, int& error) {
    // Noted before the error check, so a write that fails still appears in the records.
    outputReports_.emplace_back(data, data + length);
    if (writeError_ != 0) {
        error = writeError_;
        return -1;
    }
    if (length >= 1 + kPacketHeader) {
        const uint16_t processorId = static_cast<uint16_t>(data[1] | (data[2] << 8));
        const uint16_t parameterId = static_cast<uint16_t>(data[3] | (data[4] << 8));
        const uint8_t countWidth = data[5];
        // The low five bits are a count and the top three a width: 0x42 means 2 x 2 = 4 bytes. The
        // cap keeps the copy inside the report, and it applies to read requests too, so one
        // without padding after its header asks for 0 bytes.
        const size_t count = std::min<size_t>((countWidth & 31u) * (countWidth >> 5), length - 1 - kPacketHeader);
        if (data[0] == kWriteReportId && !ignoreWrites_)
            registers_[{processorId, parameterId}].assign(data + 6, data + 6 + count);
        else if (data[0] == kReadReportId)
            Answer(processorId, parameterId, count);
    }
    // Ignored writes, short reports and unknown report IDs count as sent in full too.
    return static_cast<int>(length);
}

void FakeHidBoard::Answer(uint16_t processorId, uint16_t parameterId, size_t count) {
    std::vector<Reply> replies{defaultReply_};
    // One script serves one read request and may queue several reports, or none if it is empty;
    // the default reply takes over when the scripts run out.
    if (!scripts_.empty()) {
        replies = std::move(scripts_.front());
        scripts_.pop_front();
    }
    const size_t inputLength = std::max<size_t>(InputLength(), 1);
    for (const Reply reply : replies) {
        if (reply == Reply::Silent) continue;
        uint16_t parameter = parameterId;
        size_t dataCount = count;
        // The value is then looked up under the changed parameter too, so address and data agree
        // with each other but not with the request.
        if (reply == Reply::WrongAddress) ++parameter;
        if (reply == Reply::ExtraByte) ++dataCount;
        if (reply == Reply::FewerBytes && dataCount > 0) --dataCount;
        // The count byte is rebuilt with width 1, so a request with 0x42 (2 x 2) is answered with
        // 0x24 (4 x 1).
        std::vector<uint8_t> report{kReadReportId,
                                    static_cast<uint8_t>(processorId & 0xFF),
                                    static_cast<uint8_t>(processorId >> 8),
                                    static_cast<uint8_t>(parameter & 0xFF),
                                    static_cast<uint8_t>(parameter >> 8),
                                    static_cast<uint8_t>(dataCount == 0 ? 0 : 0x20 | (dataCount & 31))};
        const std::vector<uint8_t> value = ValueOf(processorId, parameter, dataCount);
        report.insert(report.end(), value.begin(), value.end());
        // Claims 31 x 7 = 217 bytes, whatever the report really carries.
        if (reply == Reply::CountLie) report[5] = 0xFF;
        report.resize(std::max(report.size(), inputLength), 0);
        // These sizes must be set after the padding, which would otherwise undo the cuts. Three
        // bytes end after the processor ID, five just before the count byte.
        if (reply == Reply::Short) report.resize(3);
        if (reply == Reply::HeaderOnly) report.resize(5);
        if (reply == Reply::OverLong) report.resize(inputLength + 40, 0xEE);
        inputQueue_.push_back(std::move(report));
    }
}

int FakeHidBoard::Read(uint8_t* data, size_t length, int timeoutMs, int& error) {
    readWaits_.push_back(timeoutMs);
    if (readError_ != 0) {
        error = readError_;
        return -1;
    }
    // Returns at once, as if the wait had run out; the timeout is only recorded.
    if (inputQueue_.empty()) return 0;
    const std::vector<uint8_t> report = std::move(inputQueue_.front());
    inputQueue_.pop_front();
    // The report has already left the queue, so bytes beyond the caller's buffer are lost, not
    // kept for the next read.
    const size_t copied = std::min(length, report.size());
    if (copied > 0) std::memcpy(data, report.data(), copied);
    return static_cast<int>(copied);
}

bool FakeHidBoard::GetAttributes(HidAttributes& attributes) const {
    if (!attributesReadable_) return false;
    attributes = attributes_;
    return true;
}

bool FakeHidBoard::GetReportDescriptor(std::vector<uint8_t>& descriptor) const {
    descriptor.clear();
    if (!descriptorReadable_) return false;
    descriptor = descriptor_;
    return true;
}

bool FakeHidBoard::GetProductString(std::wstring& text, size_t maxChars) const {
    text = productString_.substr(0, maxChars);
    // Judged by the whole string, so a cut text still counts as success.
    return !productString_.empty();
}

} // namespace plat
