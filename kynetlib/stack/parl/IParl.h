#pragma once
// Character interface between the command-language side of a link and its
// peer (the device side). A reply buffer and its capacity travel together:
// on entry *capacity is the buffer's size, on return the reply's length.
#include <cstdint>

namespace ky {

class IParl {
public:
    virtual ~IParl() = default;
    // Hands a whole command text to the device side; the reply buffer gets
    // the device side's answer.
    virtual bool SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity) = 0;
    // The same for one character.
    virtual bool SendChar(uint8_t character, char* reply, uint32_t* capacity) = 0;
    // Text received from the device side.
    virtual bool ReceiveData(const uint8_t* bytes, int32_t count) = 0;
    virtual bool ReceiveChar(uint8_t character) = 0;
};

} // namespace ky
