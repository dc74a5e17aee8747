#pragma once
// One system property: its aspi, its registry table (always 0 here) and its
// value, which the property owns.
#include "LSMPropertyValue.h"

#include <cstdint>
#include <memory>

namespace ky {

class LSMProperty {
public:
    LSMProperty(uint32_t kind, uint32_t aspi, LSMPropertyValue* value) : aspi_(aspi), kind_(kind), value_(value) {}
    virtual ~LSMProperty() = default;
    LSMProperty(const LSMProperty&) = delete;
    LSMProperty& operator=(const LSMProperty&) = delete;

    uint32_t GetAspi() const { return aspi_; }
    uint32_t GetKind() const { return kind_; }
    LSMPropertyValue* GetValue() const { return value_.get(); }

private:
    uint32_t aspi_;
    uint32_t kind_;
    std::unique_ptr<LSMPropertyValue> value_;
};

} // namespace ky
