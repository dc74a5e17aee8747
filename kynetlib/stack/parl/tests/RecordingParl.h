/*
 * Captures what the code under test sends or raises as strings in plain vectors, so that a test
 * can compare whole sequences in call order. The Tx overrides format their arguments and hand the
 * text to a private Add, which appends it and supplies the return value. RecordingEvents answers
 * with a fixed value, while RecordingRequests answers from fields that the test sets before the
 * call. Nothing here locks, so a test must not read the vectors while another thread is still
 * raising events.
 */
#pragma once
// Test doubles: an IParl output that records each command, and product
// sessions (sending nothing) that write every event or request the
// translator raises through their refinements as one line of text.
#include "IParl.h"
#include "InertActivator.h"
#include "KynetCorvaneSession.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ky::test {

class RecordingParl : public IParl {
public:
    bool SendCommand(const char* text, int32_t length, char* reply, uint32_t* capacity) override
    {
        // The text is taken by its length, so it needs no terminator, and length must not be
        // negative: -1 would be cast to a huge size.
        commands.emplace_back(text, static_cast<size_t>(length));
        // capacity is read as the room in reply before it is overwritten with 0, so this order
        // matters. With no room, reply is not touched.
        if (*capacity > 0)
            reply[0] = '\0';
        *capacity = 0;
        return true;
    }
    // These paths record nothing and report false, so only traffic through SendCommand shows up in
    // commands.
    bool SendChar(uint8_t, char*, uint32_t*) override { return false; }
    bool ReceiveData(const uint8_t*, int32_t) override { return false; }
    bool ReceiveChar(uint8_t) override { return false; }
    std::vector<std::string> commands;
};

// Gives {1, 2, 3} as "1,2,3"; a count of 0 gives empty text and list is not read.
inline std::string Join(uint8_t count, const uint16_t* list)
{
    std::string s;
    for (uint8_t i = 0; i < count; ++i)
        s += (i ? "," : "") + std::to_string(list[i]);
    return s;
}

class RecordingEvents : public KynetCorvaneSession {
public:
    RecordingEvents() : KynetCorvaneSession(0x80000001u, 0, &InertActivator::Shared()) {}

    uint32_t TxEvent(uint32_t d, uint8_t severity, uint16_t code, uint32_t t, PktBuffer*) override
    {
        return Add("1 error " + std::to_string(severity) + "/" + std::to_string(code), d, t);
    }
    uint32_t TxAcknowledge(uint32_t d, uint32_t t) override { return Add("3 ack", d, t); }
    uint32_t TxInputStatusShortEvent(uint32_t d, uint32_t t, uint16_t in, uint8_t n, const uint16_t* o) override
    {
        return Add("4 switch " + std::to_string(in) + " -> " + Join(n, o), d, t);
    }
    void TxStatusShortEvent(uint32_t d, uint32_t t, uint8_t n, const uint16_t* s) override
    {
        Add("5 inputs free " + Join(n, s), d, t);
    }
    uint32_t TxOutputsFreeShortEvent(uint32_t d, uint32_t t, uint8_t n, const uint16_t* o) override
    {
        return Add("6 outputs free " + Join(n, o), d, t);
    }
    uint32_t TxDisconnectAllShortEvent(uint32_t d, uint32_t t) override { return Add("7 all free", d, t); }
    uint32_t TxChangeToAllShortEvent(uint32_t d, uint32_t t, uint16_t in) override
    {
        return Add("8 to all " + std::to_string(in), d, t);
    }
    uint32_t TxGainStatusShortEvent(uint32_t d, uint32_t t, uint8_t side, uint16_t ch, int16_t g) override
    {
        return Add("9 gain " + std::to_string(side) + " " + std::to_string(ch) + " " + std::to_string(g), d, t);
    }
    // n is the length of both lists: n = 2 with s {1, 2} and o {7, 8} gives "12 status 1,2 ->
    // 7,8".
    void TxStatusEvent(uint32_t d, uint32_t t, uint8_t n, const uint16_t* s, const uint16_t* o) override
    {
        Add("12 status " + Join(n, s) + " -> " + Join(n, o), d, t);
    }
    uint32_t TxInputStatusEvent(uint32_t d, uint32_t t, uint16_t in, uint8_t n, const uint16_t* o) override
    {
        return Add("16 input status " + std::to_string(in) + " -> " + Join(n, o), d, t);
    }
    uint32_t TxGainStatusEvent(uint32_t d, uint32_t t, uint8_t side, uint16_t ch, int16_t g) override
    {
        return Add("26 gain status " + std::to_string(side) + " " + std::to_string(ch) + " " + std::to_string(g),
                   d, t);
    }

    std::vector<std::string> events;
    // Set once an event has come with a d or t other than 0, and not reset by later events. The
    // recorded text leaves both out, so a test has to look here for them.
    bool nonZeroAddress = false;
    // When set, written before each event's text.
    std::function<std::string()> tag;

private:
    uint32_t Add(const std::string& text, uint32_t d, uint32_t t)
    {
        nonZeroAddress = nonZeroAddress || d != 0 || t != 0;
        // An empty std::function must not be called, hence the check. With a tag that returns "A",
        // "3 ack" is recorded as "A 3 ack".
        events.push_back(tag ? tag() + " " + text : text);
        return 0xFF000000;
    }
};

class RecordingRequests : public KynetCorvaneSession {
public:
    RecordingRequests() : KynetCorvaneSession(0x80000001u, 0, &InertActivator::Shared()) {}

    uint32_t TxExecuteSwitchRequest(uint16_t in, const uint16_t* o, uint16_t n) override
    {
        return Add("switch " + std::to_string(in) + " -> " + Join(static_cast<uint8_t>(n), o));
    }
    uint32_t TxSwitchRequest(const uint16_t* i, uint16_t ni, const uint16_t* o, uint16_t no) override
    {
        return Add("switch " + Join(static_cast<uint8_t>(ni), i) + " -> " + Join(static_cast<uint8_t>(no), o));
    }
    uint32_t TxStatusRequest(uint16_t output, uint16_t& input) override
    {
        // Written whatever code holds, so the out value is set even when the test has chosen
        // another result.
        input = source;
        return Add("status " + std::to_string(output));
    }
    uint32_t TxSourceDisconnectRequest(const uint16_t* i, uint16_t n) override
    {
        return Add("free inputs " + Join(static_cast<uint8_t>(n), i));
    }
    uint32_t TxDestinationDisconnectRequest(const uint16_t* o, uint16_t n) override
    {
        return Add("free outputs " + Join(static_cast<uint8_t>(n), o));
    }
    uint32_t TxExecuteGlobalPresetRequest(uint16_t p) override { return Add("global preset " + std::to_string(p)); }
    uint32_t TxExecuteLocalPresetsRequest(const uint16_t* p, uint16_t n) override
    {
        return Add("local presets " + Join(static_cast<uint8_t>(n), p));
    }
    uint32_t TxDisconnectAllRequest() override { return Add("free all"); }
    uint32_t TxGetSwitchListRequest(uint16_t in, uint16_t* list, uint16_t& count) override
    {
        // count is not read as a limit, so the caller's list needs room for the whole of
        // switchList.
        count = static_cast<uint16_t>(switchList.size());
        for (size_t i = 0; i < switchList.size(); ++i)
            list[i] = switchList[i];
        return Add("switch list " + std::to_string(in));
    }
    // The text does not follow the argument order: channels {3, 4}, mode 1, side 0 and value -6
    // give "gain 0 3,4 mode 1 -6".
    uint32_t TxGainRequest(const uint16_t* c, uint8_t n, uint8_t mode, uint8_t side, int16_t v) override
    {
        return Add("gain " + std::to_string(side) + " " + Join(n, c) + " mode " + std::to_string(mode) + " " +
                   std::to_string(v));
    }
    uint32_t TxGetGainRequest(uint16_t ch, uint8_t side, uint16_t& value) override
    {
        // A negative gain goes out as its 16-bit pattern: -10 becomes 65526.
        value = static_cast<uint16_t>(gain);
        return Add("get gain " + std::to_string(side) + " " + std::to_string(ch));
    }
    uint32_t TxOneToAllRequest(uint16_t in) override { return Add("to all " + std::to_string(in)); }

    std::vector<std::string> requests;
    uint32_t code = 0xFF000000;
    uint16_t source = 0xFFFF;
    std::vector<uint16_t> switchList;
    int16_t gain = 0;

private:
    uint32_t Add(const std::string& text)
    {
        requests.push_back(text);
        return code;
    }
};

} // namespace ky::test
