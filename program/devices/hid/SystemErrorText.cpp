#include "devices/hid/SystemErrorText.h"

#include <cstring>

namespace tdl {

std::string SystemErrorText(int32_t errorNumber) {
    // Unlike strerror, this names no number it does not know.
    const char* text = strerrordesc_np(errorNumber);
    return text != nullptr ? text : "";
}

} // namespace tdl
