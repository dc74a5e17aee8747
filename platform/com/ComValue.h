#pragma once
// A late-bound argument or result: empty, Boolean, Integer (16-bit), Long
// (32-bit), Double or String. Callers that bind by name pass whatever they
// hold; the member converts with the As... accessors, which raise the usual
// run-time errors (13 type mismatch, 6 overflow) when a value does not fit.
#include <cstdint>
#include <string>
#include <variant>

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

    bool IsEmpty() const noexcept { return std::holds_alternative<std::monostate>(value_); }
    bool IsString() const noexcept { return std::holds_alternative<std::string>(value_); }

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
    std::variant<std::monostate, bool, int16_t, int32_t, double, std::string> value_;
};

} // namespace plat
