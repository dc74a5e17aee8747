#pragma once
// One board product in the slots of an enclosure: its name, functional
// component, links, board ID and the connector numbers it serves.
#include <cstdint>
#include <string>
#include <vector>

namespace tdl {

class IProduct {
public:
    virtual ~IProduct() = default;
    virtual std::string Name() = 0;
    virtual std::string FunctionalComponent() = 0;
    virtual std::vector<std::string> GetCommLinks() = 0;
    virtual bool IsIOBoard() = 0;
    virtual int32_t BoardID() = 0;
    virtual int16_t ConnectorsPerSlot() = 0;
    // 0 input side, 1 output side, 2 both.
    virtual int32_t Direction() = 0;
    // The connector numbers, and one more entry holding 0.
    virtual std::vector<int16_t> channels() = 0;
    virtual int16_t Count() = 0;
    // Keeps the first `count` connector numbers.
    virtual void Init(const std::vector<int16_t>& connectors, int16_t count) = 0;
};

} // namespace tdl
