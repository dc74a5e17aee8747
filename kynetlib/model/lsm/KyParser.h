#pragma once
// A token source: the next token, or a look at it without taking it.
#include <string>

namespace ky {

class KyParser {
public:
    virtual ~KyParser() = default;
    virtual std::string NextToken() = 0;
    virtual std::string PeekToken() = 0;
};

} // namespace ky
