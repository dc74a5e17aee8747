/*
 * Checks which handler call a decoded core message leads to, and with what arguments. Recorder
 * turns the calls into short texts; a table pairs service, severity, code and data with the texts
 * expected, in order. An empty list stands for a reply that must cause no call, such as one whose
 * data is cut short. Short messages, which are decoded from a service alone, are checked by count.
 */
#include "CoreMessageDecoder.h"
#include "IKynetCoreEventHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ky {
namespace {

struct Recorder : IKynetCoreEventHandler {
    std::vector<std::string> calls;
    void RxCoreMessage() override { calls.push_back("message"); }
    void RxDeviceInfo(uint32_t source, const uint8_t*, uint32_t length) override {
        calls.push_back("info1 " + std::to_string(source) + " " + std::to_string(length));
    }
    // Byte 5 is the last of the six, so the text also shows that the pointer begins at the right
    // place.
    void RxCoreInfo2(uint16_t value, const uint8_t* six) override {
        calls.push_back("info2 " + std::to_string(value) + " " + std::to_string(six[5]));
    }
    void RxCoreInfo4(const uint32_t* values, uint32_t count) override {
        // Showing the last value proves the count was cut to what the data holds; with count 0
        // there is no element to read.
        calls.push_back("info4 " + std::to_string(count) + (count ? " " + std::to_string(values[count - 1]) : ""));
    }
    void RxCoreInfo5(uint8_t count, const uint8_t*) override { calls.push_back("info5 " + std::to_string(count)); }
    void RxPublishInfoEnd() override { calls.push_back("info8"); }
    void RxResourceIDInfo(uint32_t id, uint16_t lease) override {
        calls.push_back("info9 " + std::to_string(id) + " " + std::to_string(lease));
    }
    void RxPublishDiagnosticPart(uint16_t id, uint8_t, uint8_t index, uint8_t count, const uint8_t*,
                                 uint32_t length) override {
        calls.push_back("info11 " + std::to_string(id) + " " + std::to_string(index) + "/" + std::to_string(count) +
                        " " + std::to_string(length));
    }
    void RxCoreWarning1() override { calls.push_back("warning1"); }
    void RxCoreError4() override { calls.push_back("error4"); }
    void RxCoreError7() override { calls.push_back("error7"); }
    void RxValueList(const uint32_t*, uint32_t count) override { calls.push_back("list " + std::to_string(count)); }
    void RxOtherSeverity(uint8_t severity, uint16_t code) override {
        calls.push_back("other " + std::to_string(severity) + " " + std::to_string(code));
    }
};

TEST(CoreMessageDecoder, RepliesReachTheirSlots) {
    struct Case {
        uint8_t service, severity;
        uint16_t code;
        std::vector<uint8_t> data;
        std::vector<std::string> calls;
    } cases[] = {
        {0x41, 0, 1, std::vector<uint8_t>(36), {"message", "info1 5 36"}},
        {0x40, 0, 2, {0, 7, 1, 2, 3, 4, 5, 6}, {"info2 7 6"}},
        {0x40, 0, 2, {0, 7, 1}, {}},
        {0x40, 0, 4, {3, 0, 0, 0, 1, 0, 0, 0, 2}, {"info4 2 2"}},  // claims 3, holds 2
        {0x40, 0, 5, {9, 1, 2, 3}, {"info5 1"}},
        {0x40, 0, 3, {}, {}},
        {0x40, 0, 12, {}, {}},
        {0x40, 0, 8, {}, {"info8"}},
        {0x40, 0, 9, {0, 0, 1, 0, 0, 5}, {"info9 256 5"}},
        {0x40, 0, 9, {0, 0, 1}, {}},
        {0x40, 0, 11, {0, 4, 1, 2, 3, 'a', 0}, {"info11 4 2/3 2"}},
        {0x40, 1, 1, {}, {"warning1"}},
        {0x40, 1, 2, {}, {}},
        {0x40, 2, 4, {}, {"error4"}},
        {0x40, 2, 7, {}, {"error7"}},
        {0x40, 2, 9, {}, {}},
        {0x40, 3, 0, {2, 0, 0, 0, 1}, {"list 1"}},
        {0x40, 7, 300, {}, {"other 7 300"}},
    };
    // Numbers are read high byte first: 0, 0, 1, 0 is id 256 and 0, 5 is lease 5. A code 4 reply
    // claiming 3 values with 8 bytes behind it gives 2, while a code 2 reply with 3 bytes instead
    // of 8 gives no call.
    for (const auto& c : cases) {
        // A fresh recorder per row keeps the calls of one case out of the next.
        Recorder r;
        CoreMessageDecoder::DecodeReply(r, 5, c.service, c.severity, c.code, c.data.data(),
                                        static_cast<uint32_t>(c.data.size()));
        EXPECT_EQ(r.calls, c.calls) << int(c.severity) << "/" << c.code;
    }
    Recorder shortMessages;
    CoreMessageDecoder::DecodeShortMessage(shortMessages, 0x40);
    CoreMessageDecoder::DecodeShortMessage(shortMessages, 0x41);
    CoreMessageDecoder::DecodeShortMessage(shortMessages, 0x42);
    // Three messages must leave two entries in all; their texts are not compared.
    EXPECT_EQ(shortMessages.calls.size(), 2u);
}

}  // namespace
}  // namespace ky
