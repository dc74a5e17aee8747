#pragma once
// The line settings of a serial port, read from a set-up text of the form
// "baud=9600 parity=N data=8 stop=1" and turned into a termios record.
#include <cstdint>
#include <string_view>
#include <termios.h>

namespace plat {

class SerialLineSettings {
public:
    enum class Parity : uint8_t { None, Odd, Even, Mark, Space };
    enum class StopBits : uint8_t { One, OneAndHalf, Two };
    enum class LineControl : uint8_t { Off, On, Handshake, Toggle };
    // Flow-control modes of the link settings: 1 XON/XOFF, 2 hardware
    // handshake, anything else none.
    enum FlowMode : uint32_t { kFlowNone = 0, kFlowXonXoff = 1, kFlowHardware = 2 };

    // Reads a set-up text: blank-separated key=value clauses, keys and
    // values in any case. Keys: baud (a positive number), parity (n, o, e,
    // m, s), data (5 to 8), stop (1, 1.5, 2), xon and octs and odsr (on, off),
    // dtr (on, off, hs), rts (on, off, hs, tg). Clauses not given keep their
    // current value. Returns false, and leaves this record as it was, for an
    // empty text, an unknown key or a bad value.
    bool Parse(std::string_view text);

    // Sets the handshake fields for a flow-control mode (see FlowMode).
    void SetFlowControl(uint32_t mode);

    // Fills t for these settings: raw binary line, reads that return at once
    // with what has arrived, the XON and XOFF characters. False when the
    // baud rate has no termios speed.
    bool ToTermios(termios& t) const;

    uint32_t baud = 9600;
    Parity parity = Parity::None;
    uint8_t dataBits = 8;
    StopBits stopBits = StopBits::One;
    bool outXonXoff = false; // stop sending on XOFF from the peer
    bool inXonXoff = false;  // send XOFF when our input fills up
    bool outCtsFlow = false;
    bool outDsrFlow = false; // no termios counterpart: kept, not applied
    LineControl dtr = LineControl::On;
    LineControl rts = LineControl::On;
    uint8_t xonChar = 0x11;
    uint8_t xoffChar = 0x13;
};

} // namespace plat
