/*
 * Keeps the connector numbers and board ID that the I/O board products share.
 */
#include "model/IOBoardProduct.h"

#include "model/RuntimeError.h"

namespace tdl {

std::vector<int16_t> IOBoardProduct::channels()
{
    std::vector<int16_t> out(connectors_);
    out.push_back(0);
    return out;
}

void IOBoardProduct::Init(const std::vector<int16_t>& connectors, int16_t count)
{
    // Checked before anything is stored, so a bad count leaves the earlier connectors in place.
    if (count < 0 || static_cast<size_t>(count) > connectors.size())
        throw RuntimeError(plat::kErrSubscript);
    connectors_.assign(connectors.begin(), connectors.begin() + count);
    count_ = count;
}

void IOBoardProduct::SetBoardID(int32_t boardId)
{
    // Passing 0 leaves the ID open for a later call.
    if (boardId_ == 0)
        boardId_ = boardId;
}

} // namespace tdl
