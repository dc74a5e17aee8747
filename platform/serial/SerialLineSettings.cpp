/*
 * Holds serial line settings and converts them in two directions. Parse reads key=value clauses
 * into a copy and commits it only when the whole text is good, while SetFlowControl overwrites
 * just the handshake fields. ToTermios then lays the fields over a termios record supplied by the
 * caller. A baud rate can pass Parse and still be refused by ToTermios, which knows only the rates
 * in its table.
 */
#include "serial/SerialLineSettings.h"

#include "text/TextCase.h"

#include <string>

namespace plat {

namespace {

// Expects lower-case text. For anything but on or off it returns false and leaves out untouched.
bool OnOff(const std::string& v, bool& out)
{
    if (v == "on") {
        out = true;
        return true;
    }
    if (v == "off") {
        out = false;
        return true;
    }
    return false;
}

// The termios speed constants are codes that need not equal the rate, hence the table. Only exact
// rates match: 9601 gives B0, which here means unsupported.
speed_t SpeedOf(uint32_t baud)
{
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    case 2500000: return B2500000;
    case 3000000: return B3000000;
    case 3500000: return B3500000;
    case 4000000: return B4000000;
    default: return B0;
    }
}

} // namespace

bool SerialLineSettings::Parse(std::string_view text)
{
    // Clauses change this copy only, so a bad clause late in the text leaves the earlier ones
    // without effect. Starting from the current values keeps the settings that are not named.
    SerialLineSettings next = *this;
    bool any = false;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        // Trailing blanks end the text here instead of producing an empty clause, which would be
        // refused.
        if (pos == text.size())
            break;
        size_t end = pos;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        // Lowering the whole clause lets the keys and values below be compared in lower case only.
        const std::string clause = plat::Lower(text.substr(pos, end - pos));
        pos = end;
        const size_t eq = clause.find('=');
        // Refuses a clause without a key, an equals sign or a value: "baud", "=9600" and "baud="
        // all fail.
        if (eq == std::string::npos || eq == 0 || eq + 1 == clause.size())
            return false;
        const std::string key = clause.substr(0, eq);
        const std::string v = clause.substr(eq + 1);
        if (key == "baud") {
            uint64_t n = 0;
            for (char ch : v) {
                if (!std::isdigit(static_cast<unsigned char>(ch)))
                    return false;
                n = n * 10 + static_cast<uint64_t>(ch - '0');
                // Checked after every digit, so n is at most 4294967295 before the next step, and
                // times ten plus nine still fits in 64 bits. 4294967296 is refused.
                if (n > 0xFFFFFFFFu)
                    return false;
            }
            if (n == 0)
                return false;
            next.baud = static_cast<uint32_t>(n);
        } else if (key == "parity") {
            if (v == "n") next.parity = Parity::None;
            else if (v == "o") next.parity = Parity::Odd;
            else if (v == "e") next.parity = Parity::Even;
            else if (v == "m") next.parity = Parity::Mark;
            else if (v == "s") next.parity = Parity::Space;
            else return false;
        } else if (key == "data") {
            // Exactly one character is allowed, so "08" fails although its number would be in
            // range.
            if (v.size() != 1 || v[0] < '5' || v[0] > '8')
                return false;
            next.dataBits = static_cast<uint8_t>(v[0] - '0');
        } else if (key == "stop") {
            if (v == "1") next.stopBits = StopBits::One;
            else if (v == "1.5") next.stopBits = StopBits::OneAndHalf;
            else if (v == "2") next.stopBits = StopBits::Two;
            else return false;
        } else if (key == "xon") {
            bool on = false;
            if (!OnOff(v, on))
                return false;
            // One key sets both directions; they are separate fields because ToTermios maps them
            // to separate flags.
            next.outXonXoff = next.inXonXoff = on;
        } else if (key == "octs") {
            if (!OnOff(v, next.outCtsFlow))
                return false;
        } else if (key == "odsr") {
            if (!OnOff(v, next.outDsrFlow))
                return false;
        } else if (key == "dtr" || key == "rts") {
            // Each branch that goes on assigns c. The value tg is accepted for rts only.
            LineControl c;
            if (v == "on") c = LineControl::On;
            else if (v == "off") c = LineControl::Off;
            else if (v == "hs") c = LineControl::Handshake;
            else if (v == "tg" && key == "rts") c = LineControl::Toggle;
            else return false;
            (key == "dtr" ? next.dtr : next.rts) = c;
        } else {
            return false;
        }
        any = true;
    }
    // A text of blanks alone had no clause to fail on, so it is refused here.
    if (!any)
        return false;
    *this = next;
    return true;
}

// Each mode assigns all six handshake fields, so nothing from an earlier Parse or mode lingers in
// them. Call it before Parse if the text's own dtr, rts or xon clauses should win.
void SerialLineSettings::SetFlowControl(uint32_t mode)
{
    switch (mode) {
    case kFlowXonXoff:
        outCtsFlow = outDsrFlow = false;
        dtr = rts = LineControl::On;
        outXonXoff = inXonXoff = true;
        break;
    case kFlowHardware:
        outCtsFlow = outDsrFlow = true;
        dtr = rts = LineControl::Handshake;
        outXonXoff = inXonXoff = false;
        break;
    default:
        outCtsFlow = outDsrFlow = false;
        dtr = rts = LineControl::On;
        outXonXoff = inXonXoff = false;
        break;
    }
}

bool SerialLineSettings::ToTermios(termios& t) const
{
    const speed_t speed = SpeedOf(baud);
    // Tested before t is touched, so a refused rate leaves the caller's record unchanged. It also
    // keeps B0, which asks termios to hang up the line, from being set.
    if (speed == B0)
        return false;
    ::cfmakeraw(&t);
    // cfmakeraw does not clear IXOFF or IXANY, so software flow control left in the incoming
    // record is removed here. Without INPCK, received parity is not checked.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    // The old bits must go first because the code below only ORs new ones in. CS7 ORed onto the
    // CS8 that cfmakeraw sets would still read as CS8.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CREAD turns the receiver on; CLOCAL makes the line ignore carrier, so a cable without that
    // signal still works.
    t.c_cflag |= CREAD | CLOCAL;
    switch (dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    switch (parity) {
    case Parity::None: break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant, and PARODD then picks its value: set for mark, clear
    // for space.
    case Parity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    // With five data bits the UART sends 1.5 stop bits for CSTOPB.
    if (stopBits != StopBits::One)
        t.c_cflag |= CSTOPB;
    // The hardware handshake is RTS/CTS; Linux offers no DSR output flow
    // control, so the DSR half of it has no effect here.
    if (outCtsFlow || rts == LineControl::Handshake)
        t.c_cflag |= CRTSCTS;
    // IXON makes our output obey the peer's XOFF; IXOFF makes the driver send XOFF for our input.
    if (outXonXoff)
        t.c_iflag |= IXON;
    if (inXonXoff)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(xoffChar);
    // Set after cfmakeraw, which may write these entries itself. With both at zero a read finding
    // no input returns 0 instead of waiting, and SerialPort::Read passes that on.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    return true;
}

} // namespace plat
