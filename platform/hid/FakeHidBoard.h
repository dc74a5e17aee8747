#pragma once
// A scripted board for tests: it keeps the registers written to it, answers
// read requests with input reports, and can be told to answer badly. Report
// layout: byte 0 report ID (1 write, 2 read request), then the parameter
// packet (processor ID, parameter ID, count-and-width byte, data).
//
// The board never sleeps: a read that finds no input report returns 0 at once
// and the wait that was asked for is recorded, so tests of silent boards stay fast.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hid/HidTransport.h"

namespace plat {

class FakeHidBoard {
public:
    // How the board answers one read request. Each kind queues one input
    // report (Silent queues none).
    enum class Reply {
        Correct,        // the register's value, count byte as asked
        WrongAddress,   // the value of the next parameter ID, under that address
        Silent,         // nothing
        Short,          // 3 bytes: report ID and processor ID only
        HeaderOnly,     // the address and nothing after it (5 bytes)
        CountLie,       // count-and-width byte 0xFF, report as long as usual
        ExtraByte,      // one data byte more than asked, count byte saying so
        FewerBytes,     // one data byte fewer than asked (none for a 1-byte read), count byte saying so
        OverLong,       // a correct report longer than the input report length
    };

    FakeHidBoard(std::string path, uint16_t vendorId, uint16_t productId, uint16_t version = 0x0102);

    // A vendor-defined descriptor: reports 1 and 2 out, report 2 in, 64 bytes each.
    static std::vector<uint8_t> DefaultDescriptor();

    // --- set-up -------------------------------------------------------------
    void SetReportDescriptor(std::vector<uint8_t> descriptor) { descriptor_ = std::move(descriptor); }
    void SetDescriptorReadable(bool readable) { descriptorReadable_ = readable; }
    void SetProductString(std::wstring text) { productString_ = std::move(text); }
    void SetOpenable(bool openable) { openable_ = openable; }
    void SetAttributesReadable(bool readable) { attributesReadable_ = readable; }
    // Writes fail with this errno (0: they succeed).
    void SetWriteError(int error) { writeError_ = error; }
    // Reads fail with this errno (0: they succeed).
    void SetReadError(int error) { readError_ = error; }
    // The board takes no writes (a read-only register answers its old value).
    void SetIgnoreWrites(bool ignore) { ignoreWrites_ = ignore; }
    // The answer to every read request not scripted otherwise.
    void SetDefaultReply(Reply reply) { defaultReply_ = reply; }
    // The answers to the next read request, in order; later calls script later requests.
    void ScriptNextRead(std::vector<Reply> replies) { scripts_.push_back(std::move(replies)); }
    // An input report waiting before any request (say, a late reply).
    void QueueInputReport(std::vector<uint8_t> report) { inputQueue_.push_back(std::move(report)); }
    void SetRegister(uint16_t processorId, uint16_t parameterId, std::vector<uint8_t> value);

    // --- inspection ---------------------------------------------------------
    std::vector<uint8_t> Register(uint16_t processorId, uint16_t parameterId) const;
    const std::vector<std::vector<uint8_t>>& OutputReports() const { return outputReports_; }
    // The waits asked for by reads (0 for a poll).
    const std::vector<int>& ReadWaits() const { return readWaits_; }
    void ClearRecords();
    int OpenHandles() const { return openHandles_; }

    // --- what the transport sees ----------------------------------------------
    const std::string& Path() const { return path_; }
    bool Openable() const { return openable_; }
    void HandleOpened() { ++openHandles_; }
    void HandleClosed() { --openHandles_; }
    int Write(const uint8_t* data, size_t length, int& error);
    int Read(uint8_t* data, size_t length, int timeoutMs, int& error);
    bool GetAttributes(HidAttributes& attributes) const;
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor) const;
    bool GetProductString(std::wstring& text, size_t maxChars) const;

private:
    using Address = std::pair<uint16_t, uint16_t>;
    void Answer(uint16_t processorId, uint16_t parameterId, size_t count);
    std::vector<uint8_t> ValueOf(uint16_t processorId, uint16_t parameterId, size_t count) const;
    size_t InputLength() const;

    std::string path_;
    HidAttributes attributes_;
    std::vector<uint8_t> descriptor_;
    bool descriptorReadable_ = true;
    std::wstring productString_ = L"Fake board";
    bool openable_ = true;
    bool attributesReadable_ = true;
    int writeError_ = 0;
    int readError_ = 0;
    bool ignoreWrites_ = false;
    Reply defaultReply_ = Reply::Correct;
    std::deque<std::vector<Reply>> scripts_;
    std::deque<std::vector<uint8_t>> inputQueue_;
    std::map<Address, std::vector<uint8_t>> registers_;
    std::vector<std::vector<uint8_t>> outputReports_;
    std::vector<int> readWaits_;
    int openHandles_ = 0;
};

} // namespace plat
