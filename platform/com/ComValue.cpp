/*
 * Converts the variant held by a ComValue into the number, Boolean or text a callee asks for. The
 * accessors look through reference cells with Value first; a type that already matches is returned
 * directly, and other numeric requests go through AsDouble, with ToWhole rounding and
 * range-checking for the whole-number types. ByRef and Array put their content behind a
 * shared_ptr, so what Set or a write through Elements changes is seen by the other copies.
 */
#include "com/ComValue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "error/ProgramError.h"
#include "text/TextCase.h"

namespace plat {
namespace {

[[noreturn]] void TypeMismatch() {
    throw ProgramError(kErrTypeMismatch, "ComValue", "Type mismatch");
}

[[noreturn]] void Overflow() { throw ProgramError(kErrOverflow, "ComValue", "Overflow"); }

// Reads a trimmed decimal text. Empty or blank text is a type mismatch here, unlike an empty
// ComValue, which AsDouble turns into 0.
double ParseNumber(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    if (begin == end) TypeMismatch();
    const std::string trimmed = text.substr(begin, end - begin);
    // Only plain decimal numbers: no hexadecimal floats, infinities or NaNs.
    for (char c : trimmed) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' &&
            c != 'e' && c != 'E') {
            TypeMismatch();
        }
    }
    char* stop = nullptr;
    const double value = std::strtod(trimmed.c_str(), &stop);
    // The character check lets through texts such as "1-2"; strtod stops at the "-" there, and the
    // unread rest makes it a mismatch.
    if (stop != trimmed.c_str() + trimmed.size()) TypeMismatch();
    // A text such as "1e999" is well formed but becomes infinite, so it counts as overflow and not
    // as mismatch.
    if (!std::isfinite(value)) Overflow();
    return value;
}

// The range is checked after rounding and before the cast, since casting an out-of-range double to
// an integer is undefined. For int16_t, 32767.4 gives 32767, while 32767.5 rounds to 32768 and
// overflows.
template <typename Int>
Int ToWhole(double value) {
    const double rounded = std::nearbyint(value); // default rounding: half to even
    if (!std::isfinite(rounded) || rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
        Overflow();
    }
    return static_cast<Int>(rounded);
}

// Picks out the pointer alternatives so that the visitors below can reject them; their final
// branches would not compile for a shared_ptr.
template <typename T>
constexpr bool kIsShared = std::is_same_v<T, std::shared_ptr<ComValue>> ||
                           std::is_same_v<T, std::shared_ptr<std::vector<ComValue>>>;

} // namespace

ComValue ComValue::ByRef(ComValue initial) {
    ComValue cell;
    cell.value_ = std::make_shared<ComValue>(std::move(initial));
    return cell;
}

ComValue ComValue::Array(std::vector<ComValue> elements) {
    ComValue array;
    array.value_ = std::make_shared<std::vector<ComValue>>(std::move(elements));
    return array;
}

// Recurses because a cell may itself hold a cell; the result is the innermost value.
const ComValue& ComValue::Value() const noexcept {
    if (const auto* cell = std::get_if<std::shared_ptr<ComValue>>(&value_); cell && *cell) return (*cell)->Value();
    return *this;
}

// Can be const because only the shared target is written, which lets a member store through the
// const arguments it receives.
void ComValue::Set(ComValue value) const {
    if (const auto* cell = std::get_if<std::shared_ptr<ComValue>>(&value_); cell && *cell) {
        // A reference to a reference stores in the innermost cell.
        if ((*cell)->IsByRef()) (*cell)->Set(std::move(value));
        else **cell = std::move(value);
    }
}

// The reference points into the shared vector, so it is valid only while some copy of the array is
// alive.
std::vector<ComValue>& ComValue::Elements() const {
    const auto* array = std::get_if<std::shared_ptr<std::vector<ComValue>>>(&Value().value_);
    if (array == nullptr || !*array) TypeMismatch();
    return **array;
}

double ComValue::AsDouble() const {
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return 0.0;
            else if constexpr (std::is_same_v<T, bool>) return v ? -1.0 : 0.0;
            else if constexpr (std::is_same_v<T, std::string>) return ParseNumber(v);
            else if constexpr (kIsShared<T>) TypeMismatch();
            else return static_cast<double>(v);
        },
        Value().value_);
}

int16_t ComValue::AsInteger() const {
    if (const auto* i = std::get_if<int16_t>(&Value().value_)) return *i;
    return ToWhole<int16_t>(AsDouble());
}

// Both whole-number types fit without rounding, so only the other types take the route through
// double.
int32_t ComValue::AsLong() const {
    if (const auto* i = std::get_if<int32_t>(&Value().value_)) return *i;
    if (const auto* i = std::get_if<int16_t>(&Value().value_)) return *i;
    return ToWhole<int32_t>(AsDouble());
}

// Only the exact words match, in any case and without trimming. Other texts must be numbers: "0"
// is False, "2" is True, and "abc" or " true " raises a type mismatch.
bool ComValue::AsBoolean() const {
    if (const auto* b = std::get_if<bool>(&Value().value_)) return *b;
    if (const auto* s = std::get_if<std::string>(&Value().value_)) {
        const std::string lower = Lower(*s);
        if (lower == "true") return true;
        if (lower == "false") return false;
    }
    return AsDouble() != 0.0;
}

std::string ComValue::AsString() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return "";
            else if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
            else if constexpr (std::is_same_v<T, std::string>) return v;
            else if constexpr (kIsShared<T>) TypeMismatch();
            else if constexpr (std::is_same_v<T, double>) {
                char buffer[32];
                // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 reads "0.3".
                // The longest result, with sign, point and exponent, fits the buffer.
                std::snprintf(buffer, sizeof buffer, "%.15g", v);
                return buffer;
            } else return std::to_string(v);
        },
        Value().value_);
}

} // namespace plat
