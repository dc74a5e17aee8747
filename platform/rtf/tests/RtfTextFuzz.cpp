// Arbitrary bytes as a help-tip file: the reader never reads past them, and
// what it gives is never longer than what it read (every character of the
// text comes from at least one byte of the file, a hex escape of four bytes
// gives at most two); a file that is not RTF comes back as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rtf/RtfText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    const std::string text = plat::RtfText::ToPlainText(file);
    if (text.size() > file.size())
        std::abort();
    if (file.rfind("{\\rtf", 0) != 0 && text != file)
        std::abort();
    return 0;
}
