/*
 * Forwards each device call to the board it was opened on and keeps just the error number of its
 * own reads and writes, so registers, scripted replies and queued input are shared by all handles
 * on one board. Construction and destruction move the board's open-handle count, which lets a test
 * notice a handle that was not closed.
 */
#pragma once
// An open handle on a FakeHidBoard. The board must outlive the handle.
#include "hid/FakeHidBoard.h"
#include "hid/HidTransport.h"

namespace plat {

class FakeHidHandle : public IHidHandle {
public:
    explicit FakeHidHandle(FakeHidBoard& board) : board_(board) { board_.HandleOpened(); }
    ~FakeHidHandle() override { board_.HandleClosed(); }
    // A copy would lower the board's count a second time for one opening.
    FakeHidHandle(const FakeHidHandle&) = delete;
    FakeHidHandle& operator=(const FakeHidHandle&) = delete;

    int Write(const uint8_t* data, size_t length) override { return board_.Write(data, length, lastError_); }
    int Read(uint8_t* data, size_t length, int timeoutMs) override {
        return board_.Read(data, length, timeoutMs, lastError_);
    }
    bool GetAttributes(HidAttributes& attributes) override { return board_.GetAttributes(attributes); }
    bool GetReportDescriptor(std::vector<uint8_t>& descriptor) override {
        return board_.GetReportDescriptor(descriptor);
    }
    bool GetProductString(std::wstring& text, size_t maxChars) override {
        return board_.GetProductString(text, maxChars);
    }
    int LastError() const override { return lastError_; }

private:
    FakeHidBoard& board_;
    int lastError_ = 0;
};

} // namespace plat
