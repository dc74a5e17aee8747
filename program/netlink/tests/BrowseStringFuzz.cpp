// Browse strings, any bytes: a node's browse string gives back its own
// KynetID whatever its name holds, and any text gives a KynetID only when it
// ends with "(0x", one to eight hexadecimal digits and ")".
#include "error/ProgramError.h"
#include "netlink/SerialKynet.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The rule, read from the other end: the one to eight hexadecimal digits
// just before the closing ")", preceded by "(0x"; false when there is no ID.
bool Expected(const std::string& text, uint32_t& id)
{
    if (text.empty() || text.back() != ')') return false;
    size_t begin = text.size() - 1;
    while (begin > 0 && std::isxdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
    const size_t digits = text.size() - 1 - begin;
    if (digits == 0 || digits > 8 || begin < 3 || text.compare(begin - 3, 3, "(0x") != 0) return false;
    id = static_cast<uint32_t>(std::stoul(text.substr(begin, digits), nullptr, 16));
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint32_t want = 0;
    const bool valid = Expected(text, want);
    try {
        const int32_t id = tdl::SerialKynet::ExtractKynetID(text);
        if (!valid || static_cast<uint32_t>(id) != want) __builtin_trap();
    } catch (const plat::ProgramError& e) {
        if (valid || e.Number() != 900) __builtin_trap();
    }
    // The same bytes as a node's name, with an ID and a type from the input.
    if (size >= 5) {
        corvane::CVNode node;
        std::memcpy(&node.kynetID, data, 4);
        node.deviceType = static_cast<corvane::CVProductType>(data[4] % 8);
        node.name = text.substr(5);
        if (tdl::SerialKynet::ExtractKynetID(tdl::SerialKynet::BrowseString(node)) != node.kynetID) __builtin_trap();
    }
    return 0;
}
