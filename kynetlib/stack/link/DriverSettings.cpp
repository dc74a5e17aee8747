/*
 * Holds one link's settings as a plain value whose setters check the link type before they change
 * anything. Adapter name, phone number, host name and parity clause share a single text buffer, so
 * setting one replaces another, and the type decides which named setter may write it. Init resets
 * all fields but the two priorities, which is why the constructor sets those itself.
 */
#include "DriverSettings.h"

#include <cstring>

namespace ky {

DriverSettings::DriverSettings(uint32_t type, uint32_t commId)
{
    rxPriority_ = 2;
    txPriority_ = 2;
    Init(type);
    // Must follow Init, which resets the ID to 0. Stored here for type 0 too, which SetCommID
    // would refuse.
    commId_ = commId;
}

DriverSettings::DriverSettings(const DriverSettings& other)
{
    *this = other;
}

DriverSettings& DriverSettings::operator=(const DriverSettings& other)
{
    // Without this test a self-assignment would clear the text before copying it.
    if (this == &other)
        return *this;
    type_ = other.type_;
    commId_ = other.commId_;
    baud_ = other.baud_;
    flowControl_ = other.flowControl_;
    frameMode_ = other.frameMode_;
    llcSnap_ = other.llcSnap_;
    std::memset(text_, 0, sizeof text_);
    // Copies at most 1023 characters into the cleared buffer, so the last byte stays NUL.
    std::memcpy(text_, other.text_, ::strnlen(other.text_, kTextSize - 1));
    rxPriority_ = other.rxPriority_;
    txPriority_ = other.txPriority_;
    return *this;
}

bool DriverSettings::Init(uint32_t type)
{
    commId_ = 0;
    baud_ = 9600;
    flowControl_ = 0;
    frameMode_ = 0;
    llcSnap_ = 0;
    std::memset(text_, 0, sizeof text_);
    type_ = type;
    if (type == kDriverEthernet)
        llcSnap_ = 1;
    // The type is already stored by now; false only reports that it is above 7.
    return type <= kDriverTcp;
}

bool DriverSettings::operator==(const DriverSettings& other) const
{
    // The text comparison ends at the first NUL, so bytes that SetText stored behind an embedded
    // NUL do not count.
    return type_ == other.type_ && commId_ == other.commId_ && baud_ == other.baud_
        && flowControl_ == other.flowControl_ && frameMode_ == other.frameMode_ && llcSnap_ == other.llcSnap_
        && std::strncmp(text_, other.text_, kTextSize) == 0 && rxPriority_ == other.rxPriority_
        && txPriority_ == other.txPriority_;
}

const char* DriverSettings::GetAdapterName() const
{
    return type_ == kDriverEthernet ? text_ : nullptr;
}

const char* DriverSettings::GetParity() const
{
    return text_[0] != '\0' ? text_ : "parity=N";
}

bool DriverSettings::IsSerialKind() const
{
    return type_ == kDriverSerial || type_ == kDriverParlSerial || type_ == kDriverModem
        || type_ == kDriverParlModem;
}

bool DriverSettings::SetCommID(uint32_t value)
{
    if (type_ < kDriverSerial || type_ > kDriverTcp)
        return false;
    commId_ = value;
    return true;
}

bool DriverSettings::SetBaud(uint32_t value)
{
    if (!IsSerialKind())
        return false;
    baud_ = value;
    return true;
}

bool DriverSettings::SetFlowControl(uint32_t value)
{
    if (!IsSerialKind())
        return false;
    flowControl_ = value;
    return true;
}

bool DriverSettings::SetFrameMode(uint8_t value)
{
    if (!IsSerialKind())
        return false;
    frameMode_ = value;
    return true;
}

bool DriverSettings::SetLlcSnap(uint8_t value)
{
    if (type_ != kDriverEthernet)
        return false;
    llcSnap_ = value;
    return true;
}

bool DriverSettings::CopyText(const char* bytes, uint32_t length)
{
    // Tested before the buffer is cleared, so a refused length keeps the old text: 1023 passes,
    // 1024 does not.
    if (length > kTextSize - 1)
        return false;
    std::memset(text_, 0, sizeof text_);
    // Comes after the clearing, so a null source leaves the text empty although the result is
    // false.
    if (bytes == nullptr)
        return false;
    std::memcpy(text_, bytes, length);
    text_[length] = '\0';
    return true;
}

bool DriverSettings::SetAdapterName(const char* bytes, uint32_t length)
{
    // The type is tested first, so for another type CopyText never runs and the text stays as it
    // was.
    return type_ == kDriverEthernet && CopyText(bytes, length);
}

bool DriverSettings::SetPhoneNumber(const char* bytes, uint32_t length)
{
    return (type_ == kDriverModem || type_ == kDriverParlModem) && CopyText(bytes, length);
}

bool DriverSettings::SetHostName(const char* bytes, uint32_t length)
{
    return (type_ == kDriverUdp || type_ == kDriverTcp) && CopyText(bytes, length);
}

bool DriverSettings::SetText(const char* bytes, uint32_t length)
{
    // No type test: this is the way to set the text of a serial link, which GetParity returns.
    return CopyText(bytes, length);
}

bool DriverSettings::SetRxPriority(uint16_t value)
{
    rxPriority_ = value;
    return true;
}

bool DriverSettings::SetTxPriority(uint16_t value)
{
    txPriority_ = value;
    return true;
}

} // namespace ky
