/*
 * Keeps boards in the order they were added, lists their paths and opens handles on them by exact
 * path. A handle refers to a board owned here, so the transport must outlive the handles it gives
 * out.
 */
#include "hid/FakeHidTransport.h"

#include "hid/FakeHidHandle.h"

#include <cerrno>

namespace plat {

FakeHidBoard& FakeHidTransport::AddBoard(std::string path, uint16_t vendorId, uint16_t productId,
                                         uint16_t version) {
    // Each board has its own allocation, so a growing vector moves pointers and not boards.
    boards_.push_back(std::make_unique<FakeHidBoard>(std::move(path), vendorId, productId, version));
    return *boards_.back();
}

bool FakeHidTransport::Enumerate(std::vector<std::string>& paths) {
    paths.clear();
    if (!enumerable_) return false;
    for (const auto& board : boards_) paths.push_back(board->Path());
    return true;
}

std::unique_ptr<IHidHandle> FakeHidTransport::Open(const std::string& path) {
    for (const auto& board : boards_) {
        if (board->Path() != path) continue;
        if (board->Openable()) return std::make_unique<FakeHidHandle>(*board);
        lastOpenError_ = EACCES;
        return nullptr;
    }
    lastOpenError_ = ENOENT;
    return nullptr;
}

} // namespace plat
