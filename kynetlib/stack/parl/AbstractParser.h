#pragma once
// A parser fed one character at a time.
#include <cstdint>

namespace ky {

class AbstractParser {
public:
    virtual ~AbstractParser() = default;
    // Parses one character; returns the parser's result code.
    virtual int32_t Parse(uint8_t character) = 0;
};

} // namespace ky
