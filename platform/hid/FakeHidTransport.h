#pragma once
// A transport whose devices are scripted boards; for tests and benchmarks.
#include <memory>
#include <vector>

#include "hid/FakeHidBoard.h"
#include "hid/HidTransport.h"

namespace plat {

class FakeHidTransport : public IHidTransport {
public:
    // Adds a board; the transport owns it, the reference stays valid.
    FakeHidBoard& AddBoard(std::string path, uint16_t vendorId, uint16_t productId, uint16_t version = 0x0102);
    // The device list cannot be reached (Enumerate answers false).
    void SetEnumerable(bool enumerable) { enumerable_ = enumerable; }

    bool Enumerate(std::vector<std::string>& paths) override;
    // A board that is not openable fails with EACCES, an unknown path with ENOENT.
    std::unique_ptr<IHidHandle> Open(const std::string& path) override;
    int LastOpenError() const override { return lastOpenError_; }

private:
    int lastOpenError_ = 0;
    std::vector<std::unique_ptr<FakeHidBoard>> boards_;
    bool enumerable_ = true;
};

} // namespace plat
