/*
 * Declares a row purely as virtual calls on standard types, so the caller needs no widget class to
 * fill it. Settings come in pairs under one name: the overload that takes an argument writes, the
 * const one reads.
 */
#pragma once
// The interface through which the register display drives one of its rows.
// The only row kind is the register row ("UI_LineItem_UI_Type_Register").
// GUI thread only.
#include <cstdint>
#include <string>

namespace tdl {

class UI_LineItem {
public:
    static constexpr const char* kRegisterType = "UI_LineItem_UI_Type_Register";

    // Lets an owner destroy a row through a pointer to this interface.
    virtual ~UI_LineItem() = default;

    virtual void NameCaption(const std::string& caption) = 0;
    virtual std::string NameCaption() const = 0;
    virtual void GroupCaption(const std::string& caption) = 0;
    virtual std::string GroupCaption() const = 0;
    virtual void MaxValue(int32_t value) = 0;
    virtual int32_t MaxValue() const = 0;
    virtual void MinValue(int32_t value) = 0;
    virtual int32_t MinValue() const = 0;
    virtual void TabIndex(int16_t index) = 0;
    virtual int16_t TabIndex() const = 0;
    virtual void Visible(bool visible) = 0;
    virtual bool Visible() const = 0;
    // The register row ignores a value outside its MinValue to MaxValue, so set the limits first.
    virtual void value(int32_t v) = 0;
    virtual int32_t value() const = 0;
    virtual std::string uiType() const = 0;
    // In twips.
    virtual int32_t Height() const = 0;
    virtual int32_t Width() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetData(const std::string& first, const std::string& second) = 0;
    virtual std::string GetData(const std::string& first, const std::string& second) const = 0;
    virtual void SetNameToolTip(const std::string& text) = 0;
    virtual void SetGroupToolTip(const std::string& text) = 0;
    virtual void SetControlToolTip(const std::string& text) = 0;
    // The register row accepts bits 0 to 7 and throws ProgramError for any other.
    virtual void SetBitStatus(int16_t bit, uint8_t status) = 0;
};

} // namespace tdl
