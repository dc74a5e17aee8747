#pragma once
// What the enclosure I/O boards have in common: a board ID that is set once,
// the connector numbers they serve, and the facts of their kind.
#include "model/IProduct.h"

namespace tdl {

class IOBoardProduct : public IProduct {
public:
    std::string FunctionalComponent() override { return "Enclosure IO Board"; }
    std::vector<std::string> GetCommLinks() override { return {"SerialKynet", ""}; }
    bool IsIOBoard() override { return true; }
    int32_t BoardID() override { return boardId_; }
    int32_t Direction() override { return 0; }
    std::vector<int16_t> channels() override;
    int16_t Count() override { return count_; }
    void Init(const std::vector<int16_t>& connectors, int16_t count) override;

    // Stored only while the board ID is still 0.
    void SetBoardID(int32_t boardId);

private:
    int32_t boardId_ = 0;
    std::vector<int16_t> connectors_;
    int16_t count_ = 0;
};

} // namespace tdl
