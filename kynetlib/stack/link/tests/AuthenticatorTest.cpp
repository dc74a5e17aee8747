// The authentication exchange against a scripted server below it: the
// requests on the wire, every outcome with its code and text, replies split
// over several reads, a duplicate reply, and replies that lie about their
// length.
#include "LinkTestSupport.h"
#include "stack/core/KySystemError.h"
#include "stack/link/PlainTextAuthenticator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using ky::AuthenticationSettings;
using ky::PlainTextAuthenticator;
using ky::test::Bytes;

namespace {

// Handed to the authenticator as its waiting time. It is short because several cases below end in
// a time-out and have to sit it out.
constexpr uint32_t kStepMs = 100;

// Stands where the TCP frame would: records each request and answers it
// from the script (a list of chunks per request; none: silence).
class ScriptedServer : public ky::PktHandlerChain {
public:
    // Indexed by request: answers[0] holds the chunks sent back for the first request, answers[1]
    // those for the second. A request past the end of the list gets no reply.
    std::vector<std::vector<Bytes>> answers;
    std::vector<Bytes> requests;

    // Replies climb inside this call, on the sender's own thread, so the authenticator has
    // received its answer before its send returns. It therefore has to be ready for a reply before
    // it sends.
    uint32_t Transmit(ky::PktBuffer** packet) override
    {
        uint8_t bytes[256];
        const size_t n = (*packet)->CopyOut(bytes, sizeof bytes);
        requests.emplace_back(bytes, bytes + n);
        // The request was recorded just above, so the first one sees a size of 1 and picks
        // answers[0].
        const size_t step = requests.size() - 1;
        if (step < answers.size())
            for (const Bytes& chunk : answers[step]) {
                // A chunk travels in a Receive call of its own, which is how a split reply reaches
                // the authenticator as several reads. The segment lives on the stack and is gone
                // once the loop body ends.
                ky::PktBuffer segment(chunk.data(), static_cast<uint32_t>(chunk.size()));
                ky::PktBuffer* chain = &segment;
                GetUpper()->Receive(&chain);
            }
        // Silence still reports a successful send. The time-out cases thus test a missing answer,
        // not a failed transmission.
        return ky::pkt::TxPass;
    }
};

// Appends the text without a terminator and does not touch the length field, which the caller must
// already have put into the head. For a refusal that length covers the four code bytes as well: 9
// for a code followed by "Nobod".
Bytes Text(Bytes head, const std::string& text)
{
    head.insert(head.end(), text.begin(), text.end());
    return head;
}

// Two bytes of protocol (0, 1), two of code (6), then a count of entries, not of bytes: 2 entries
// of four bytes follow. The second, starting 1, 1, is the plain text one; a list with just the 2,
// 1 entry fails with 0xFD0F0007.
const Bytes kOffersPlainText = {0, 1, 0, 6, 0, 2, 2, 1, 0, 0, 1, 1, 0, 0};
// Code 1 accepts the user name and code 2 the password, both under protocol 1, 1 with length 0.
// They are not interchangeable: the table below expects 0xFD0F0006 when either one answers the
// other's step.
const Bytes kUserAccepted = {1, 1, 0, 1, 0, 0};
const Bytes kPasswordAccepted = {1, 1, 0, 2, 0, 0};

} // namespace

TEST(AuthenticatorTest, GoodCredentialsGoOutAsThreeRequests)
{
    ScriptedServer server;
    server.answers = {{kOffersPlainText}, {kUserAccepted}, {kPasswordAccepted}};
    {
        // The inner scope ends the authenticator while the server is still alive, so that the
        // unlinking can be checked afterwards.
        PlainTextAuthenticator auth(&server, AuthenticationSettings(0, "bob", "s3cret"), kStepMs);
        EXPECT_EQ(server.GetUpper(), &auth);
        // The text already reads as success before anything was exchanged, so the message alone
        // does not tell whether Authenticate has run.
        EXPECT_EQ(auth.GetMessage(), "AUTH_ERRCODE_SUCCESS");
        EXPECT_TRUE(auth.Authenticate());
        // Success has a code of its own and is not zero.
        EXPECT_EQ(auth.GetResult(), 0xFD0FFFFFu);
        EXPECT_EQ(auth.GetMessage(), "AUTH_ERRCODE_SUCCESS");
    }
    EXPECT_EQ(server.GetUpper(), nullptr) << "unlinked when it goes";
    ASSERT_EQ(server.requests.size(), 3u);
    EXPECT_EQ(server.requests[0], (Bytes {0x00, 0x01, 0x00, 0x03, 0x00, 0x00}));
    // Six header bytes, then the text: protocol 1, 1, code 4 and length 3 for "bob". The password
    // goes out the same way with code 5 and length 6, while the negotiation request has code 3 and
    // no body.
    EXPECT_EQ(server.requests[1], Text({0x01, 0x01, 0x00, 0x04, 0x00, 0x03}, "bob"));
    EXPECT_EQ(server.requests[2], Text({0x01, 0x01, 0x00, 0x05, 0x00, 0x06}, "s3cret"));
}

TEST(AuthenticatorTest, EveryOutcomeHasItsCodeAndText)
{
    // The result of a refusal is read from the reply with the high byte first: FD 0F 00 04 becomes
    // 0xFD0F0004. The message is the server's text if it sent one, otherwise the name of the code.
    // The request count shows that the exchange stops at the step that failed, for example 2 when
    // the user name is refused.
    struct Case {
        const char* what;
        std::vector<std::vector<Bytes>> answers;
        bool ok;
        uint32_t result;
        std::string message;
        size_t requests;
    } cases[] = {
        {"no authentication needed", {{{0, 1, 0, 2, 0, 0}}}, true, 0xFD0FFFFF, "AUTH_ERRCODE_SUCCESS", 1},
        {"no plain text offered", {{{0, 1, 0, 6, 0, 1, 2, 1, 0, 0}}}, false, 0xFD0F0007,
         "Server does not support any recognized authentication protocols.", 1},
        {"negotiation refused", {{Text({0, 1, 0, 0, 0, 7, 0xFD, 0x0F, 0x00, 0x04}, "Off")}}, false, 0xFD0F0004,
         "Off", 1},
        {"user name refused", {{kOffersPlainText}, {Text({1, 1, 0, 0, 0, 9, 0xFD, 0x0F, 0, 0}, "Nobod")}}, false,
         0xFD0F0000, "Nobod", 2},
        {"password refused", {{kOffersPlainText}, {kUserAccepted}, {Text({1, 1, 0, 0, 0, 9, 0xFD, 0x0F, 0, 1}, "Wrong")}},
         false, 0xFD0F0001, "Wrong", 3},
        {"refusal without text", {{kOffersPlainText}, {{1, 1, 0, 0, 0, 4, 0xFD, 0x0F, 0, 0}}}, false, 0xFD0F0000,
         "AUTH_ERRCODE_INVALID_USERNAME", 2},
        {"negotiation code 1", {{{0, 1, 0, 1, 0, 0}}}, false, 0xFD0F0006,
         "Unexpected response from server during negotiation.", 1},
        {"negotiation code 9", {{{0, 1, 0, 9, 0, 0}}}, false, 0xFD0F0009,
         "Unknown error occured while attempting to negotiate authentication with server.", 1},
        {"negotiation in the wrong protocol", {{{1, 1, 0, 2, 0, 0}}}, false, 0xFD0F0006,
         "Unexpected response from server during negotiation.", 1},
        {"user name answered in the wrong protocol", {{kOffersPlainText}, {{0, 1, 0, 1, 0, 0}}}, false, 0xFD0F0006,
         "Unexpected protocol specified by server during username authentication.", 2},
        {"user name answered with code 2", {{kOffersPlainText}, {{1, 1, 0, 2, 0, 0}}}, false, 0xFD0F0006,
         "Unexpected response from server during username authentication.", 2},
        {"password answered in the wrong protocol", {{kOffersPlainText}, {kUserAccepted}, {{0, 1, 0, 2, 0, 0}}},
         false, 0xFD0F0006, "Unexpected protocol specified by server during password authentication.", 3},
        {"password answered with code 1", {{kOffersPlainText}, {kUserAccepted}, {kUserAccepted}}, false, 0xFD0F0006,
         "Unexpected response from server during password authentication.", 3},
        {"silent at negotiation", {}, false, 0xFD0F0003, "Negotiation transaction timed out.", 1},
        {"silent at user name", {{kOffersPlainText}}, false, 0xFD0F0005,
         "Authentication of username with server timed out.", 2},
        {"silent at password", {{kOffersPlainText}, {kUserAccepted}}, false, 0xFD0F0005,
         "Authentication of password with server timed out.", 3},
        // Lengths that do not match the bytes present.
        {"refusal too short for its code", {{{0, 1, 0, 0, 0, 2, 0xFD, 0x0F}}}, false, 0xFD0F0006,
         "Unexpected response from server during negotiation.", 1},
        {"list announcing more entries than arrive", {{{0, 1, 0, 6, 0xFF, 0xFF, 1, 1, 0, 0}}}, false, 0xFD0F0003,
         "Negotiation transaction timed out.", 1},
        {"refusal text announced longer than sent", {{kOffersPlainText}, {{1, 1, 0, 0, 0x10, 0, 0xFD, 0x0F, 0, 0, 'x'}}},
         false, 0xFD0F0005, "Authentication of username with server timed out.", 2},
        {"a reply too short for a header", {{{0, 1, 0}}}, false, 0xFD0F0003, "Negotiation transaction timed out.", 1},
        // Replies split over several reads are joined.
        {"split replies", {{{0, 1}, {0, 6, 0}, {1, 1, 1, 0, 0}}, {{1, 1, 0}, {1, 0, 0}}, {{1}, {1, 0, 2, 0, 0}}}, true,
         0xFD0FFFFF, "AUTH_ERRCODE_SUCCESS", 3},
        // A second answer to the negotiation does not answer the user name.
        {"duplicate reply", {{kOffersPlainText, kOffersPlainText}}, false, 0xFD0F0005,
         "Authentication of username with server timed out.", 2},
    };
    for (const Case& c : cases) {
        // A new server and authenticator per case, so that no half-received reply or old result
        // leaks into the next one.
        ScriptedServer server;
        server.answers = c.answers;
        PlainTextAuthenticator auth(&server, AuthenticationSettings(0, "bob", "pw"), kStepMs);
        EXPECT_EQ(auth.Authenticate(), c.ok) << c.what;
        EXPECT_EQ(auth.GetResult(), c.result) << c.what;
        EXPECT_EQ(auth.GetMessage(), c.message) << c.what;
        EXPECT_EQ(server.requests.size(), c.requests) << c.what;
    }
}

TEST(AuthenticatorTest, SettingsAndNames)
{
    ScriptedServer server;
    PlainTextAuthenticator wrongType(&server, AuthenticationSettings(2, "bob", "pw"), kStepMs);
    // The type is rejected before anything is sent, hence the empty request list below.
    EXPECT_FALSE(wrongType.Authenticate());
    EXPECT_EQ(wrongType.GetResult(), 0xFD0F0002u) << "a failure is never reported with the success code";
    EXPECT_TRUE(server.requests.empty());

    try {
        PlainTextAuthenticator none(nullptr, AuthenticationSettings(0, "a", "b"));
        ADD_FAILURE() << "a null lower link is refused";
    } catch (const ky::KySystemError& e) {
        // rfind with position 0 tests for a prefix, since the exception's text may continue after
        // this message.
        EXPECT_EQ(std::string(e.what()).rfind("Null PktHandlerChain pointer passed to CTOR of PlainTextAuthenticator!", 0),
                  0u);
    }
    EXPECT_STREQ(PlainTextAuthenticator::ResultName(0xFD0F0008), "AUTH_ERRCODE_UNRECOGNIZED_PROTOCOL");
    // An unknown code yields a fixed text rather than a null pointer, so the result can be printed
    // directly.
    EXPECT_STREQ(PlainTextAuthenticator::ResultName(0x12345678), "Unrecognized Authentication Return Code");
    // The longest request: 23 characters.
    const std::string longName(30, 'n');
    const Bytes request = PlainTextAuthenticator::Request(PlainTextAuthenticator::Step::UserName,
                                                          AuthenticationSettings(0, longName.c_str(), "").GetUserName());
    // The 30 characters are cut to 23 by the settings, and the 6 header bytes make 29. The low
    // length byte must show the cut length, not the original one.
    EXPECT_EQ(request.size(), 29u);
    EXPECT_EQ(request[5], 23);
}
