#pragma once
// A capture log refused at start because its path names something that is
// not a regular file (a folder, a named pipe, a device, a socket): such a
// path is never opened for writing nor replaced. The text says what the
// path is.
#include <stdexcept>
#include <string>

namespace ky {

class CaptureLogRefused : public std::runtime_error {
public:
    explicit CaptureLogRefused(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace ky
