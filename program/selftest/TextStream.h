#pragma once
// A text stream that the unit tests write their failure lines to (one
// WriteLine per line). GUI thread only.
#include <string>

namespace tdl {

class TextStream {
public:
    virtual ~TextStream() = default;
    // Raises the file-access error (75) when the line cannot be written.
    virtual void WriteLine(const std::string& line) = 0;
};

} // namespace tdl
