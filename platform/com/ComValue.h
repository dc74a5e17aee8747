#pragma once
// A late-bound argument or result: empty, Boolean, Integer (16-bit), Long
// (32-bit), Double, String or an array of values. Callers that bind by name
// pass whatever they hold; the member converts with the As... accessors,
// which raise the usual run-time errors (13 type mismatch, 6 overflow) when a
// value does not fit.
//
// A ByRef argument is a reference cell: the caller keeps a copy of the
// ComValue and reads what the member stored with Set. Arrays share their
// elements between copies in the same way, so a member that fills an array
// argument fills the caller's array. A record is passed as an array of its
// fields in declaration order.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace plat {

class ComValue {
public:
    ComValue() = default;
    ComValue(bool value) : value_(value) {}
    ComValue(int16_t value) : value_(value) {}
    ComValue(int32_t value) : value_(value) {}
    ComValue(double value) : value_(value) {}
    ComValue(std::string value) : value_(std::move(value)) {}
    ComValue(const char* value) : value_(std::string(value)) {}

    // A reference cell holding initial; see Set.
    static ComValue ByRef(ComValue initial);
    // An array whose elements are shared by every copy of the result.
    static ComValue Array(std::vector<ComValue> elements);

    bool IsEmpty() const noexcept { return Value().Holds<std::monostate>(); }
    bool IsString() const noexcept { return Value().Holds<std::string>(); }
    bool IsByRef() const noexcept { return Holds<std::shared_ptr<ComValue>>(); }
    bool IsArray() const noexcept { return Value().Holds<std::shared_ptr<std::vector<ComValue>>>(); }

    // Stores value in a reference cell; a plain (ByVal) argument takes no
    // result, as a temporary would not, and the value is dropped.
    void Set(ComValue value) const;
    // The array's elements (through a reference cell too); raises 13 when
    // the value is no array.
    std::vector<ComValue>& Elements() const;

    // Conversions as a late-bound call performs them. Texts are read as
    // numbers (blanks around them allowed); fractions round half to even;
    // True is -1. Empty converts to 0, False or "".
    int16_t AsInteger() const;
    int32_t AsLong() const;
    double AsDouble() const;
    bool AsBoolean() const;
    std::string AsString() const;

    bool operator==(const ComValue&) const = default;

private:
    // What a reference cell refers to; the value itself otherwise.
    const ComValue& Value() const noexcept;
    template <typename T>
    bool Holds() const noexcept {
        return std::holds_alternative<T>(value_);
    }

    std::variant<std::monostate, bool, int16_t, int32_t, double, std::string, std::shared_ptr<ComValue>,
                 std::shared_ptr<std::vector<ComValue>>>
        value_;
};

} // namespace plat
