/*
 * Checks the token stream that VormScanner makes of a text, along with its line count and its
 * error messages. Tokens drives the scanner from Restart through Next to VormEnd and writes each
 * token in a short notation by way of Describe, so an expectation is one readable string.
 * ScanError reads a stream in the same way but keeps only the message of a std::runtime_error.
 * Beyond the main table, the tests cover zero bytes, refills of the read buffer, its size as the
 * limit for one token, a failing stream and a scanner that has no stream.
 */
#include "model/vorm/VormScanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace ky;

namespace {

// The tokens of text as "number", "N:text", "D:value", "H:0xvalue" or "'c'".
struct Scan {
    std::string tokens;
    int line = 0;
};

std::string Describe(int token, const VormTokenValue& value)
{
    char text[32];
    switch (token) {
    case VormName:
        return "N:" + std::string(value.text);
    case VormDecimal:
        return "D:" + std::to_string(value.number);
    case VormHexadecimal:
        std::snprintf(text, sizeof text, "H:0x%x", value.number);
        return text;
    default:
        // Tokens below 256 are the character itself, and keywords come out as bare numbers, so the
        // tables fix the numeric token codes as well as the matching.
        if (token > 0 && token < 256)
            return std::string("'") + char(token) + "'";
        return std::to_string(token);
    }
}

Scan Tokens(const std::string& input)
{
    std::string copy = input;
    std::FILE* file = fmemopen(copy.data(), copy.size(), "r");
    VormScanner scanner;
    scanner.Restart(file);
    Scan scan;
    VormTokenValue value;
    for (int token = scanner.Next(value); token != VormEnd; token = scanner.Next(value)) {
        scan.tokens += scan.tokens.empty() ? "" : " ";
        scan.tokens += Describe(token, value);
    }
    scan.line = scanner.LineNumber();
    scanner.Release();
    std::fclose(file);
    return scan;
}

// The caller keeps ownership of the stream and closes it after the local scanner is gone.
std::string ScanError(std::FILE* file)
{
    VormScanner scanner;
    scanner.Restart(file);
    VormTokenValue value;
    try {
        while (scanner.Next(value) != VormEnd) {
        }
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

std::string ScanError(const std::string& input)
{
    std::string copy = input;
    std::FILE* file = fmemopen(copy.data(), copy.size(), "r");
    std::string error = ScanError(file);
    std::fclose(file);
    return error;
}

} // namespace

TEST(VormScanner, TokenTable)
{
    struct Case {
        const char* input;
        const char* tokens;
        int line;
    };
    // The longest match wins: "end presets" gives the token for "end preset" and a separate s. A
    // slash belongs to names, so x// is a name and starts no comment, and // without a line feed
    // behind it isn't a comment either. Decimals keep their low 16 bits, 70000 becoming 4464 and
    // 99999999999 becoming 59391, while hexadecimal values from 0x80000000 up are held at
    // 0x7fffffff. A leading zero doesn't mean octal.
    const Case cases[] = {
        // Two-word keywords across any white space, line feeds included.
        {"end\n  preset", "290", 2},
        {"end_preset endpreset", "N:end_preset N:endpreset", 1},
        {"end presets", "290 N:s", 1},
        {"io\tslot ioslot cpu slot center  slot", "303 N:ioslot 305 304", 1},
        {"block 232 block232 character 422", "297 N:block232 300", 1},
        {"serial port serial number serial", "265 306 N:serial", 1},
        {"front link front panel back link power supply status panel", "276 284 277 282 283", 1},
        {"flow control master priority vm binding product type control class end topology",
         "309 312 319 320 268 291", 1},
        // One-word keywords are whole words and lower case.
        {"Input input inputs", "N:Input 258 N:inputs", 1},
        {"sequenced sequential width sub_vm sub_vm2", "287 287 314 326 N:sub_vm2", 1},
        {"set define declare describe end matrix on off", "257 261 262 292 264 323 325 324", 1},
        // Numbers.
        {"0X1F", "D:0 N:X1F", 1},
        {"0x1g", "H:0x1 N:g", 1},
        {"0xABCDEF 0x00000001", "H:0xabcdef H:0x1", 1},
        {"0x7FFFFFFF 0x80000000 0xFFFFFFFFFFFF", "H:0x7fffffff H:0x7fffffff H:0x7fffffff", 1},
        {"0x", "D:0 N:x", 1},
        {"12abc", "D:12 N:abc", 1},
        {"70000 65535 0123", "D:4464 D:65535 D:123", 1},
        {"99999999999", "D:59391", 1},
        {"-5 1.5", "'-' D:5 D:1 '.' D:5", 1},
        // Names.
        {"a-b/c _x9 x_", "N:a-b/c N:_x9 N:x_", 1},
        // Quoted texts.
        {"\"\"", "'\"' '\"'", 1},
        {"\"Main rack\"", "'\"' N:Main rack '\"'", 1},
        {"\"two\nlines\" x", "'\"' N:two\nlines '\"' N:x", 2},
        {"'edge rack'", "''' N:edge rack '''", 1},
        {"\"it's\"", "'\"' N:it's '\"'", 1},
        {"\"open", "'\"' N:open", 1},
        // Comments.
        {"// note\nset", "257", 2},
        {"x// note\n y", "N:x// N:note N:y", 2},
        {"x // note\n y", "N:x N:y", 2},
        {"set // last line", "257 '/' '/' N:last N:line", 1},
        {"/ /", "'/' '/'", 1},
        // White space and punctuation.
        {" \t\v\f\r\n\n", "", 3},
        {"{}()[],:.=>", "'{' '}' '(' ')' '[' ']' ',' ':' '.' '=' '>'", 1},
        {"", "", 1},
    };
    for (const auto& c : cases) {
        const Scan scan = Tokens(c.input);
        EXPECT_EQ(scan.tokens, c.tokens) << "input: " << c.input;
        EXPECT_EQ(scan.line, c.line) << "input: " << c.input;
    }
}

TEST(VormScanner, ZeroByteIsNoEndOfInput)
{
    // A binary file must not look as if it ended at its first zero byte.
    EXPECT_EQ(Tokens(std::string("a\0b", 3)).tokens, "N:a 256 N:b");
    EXPECT_EQ(Tokens(std::string("\"a\0b\"", 5)).tokens, "'\"' N:a 256 N:b '\"'");
    // Bytes above 127 come out one by one as positive codes; Describe would print a negative one
    // as a number.
    EXPECT_EQ(Tokens(std::string("\xC3\xA9", 2)).tokens, "'\xC3' '\xA9'");
}

TEST(VormScanner, TokensAcrossReadBoundaries)
{
    // Far more than one buffer: every token survives the refills.
    std::string input;
    std::string expected;
    for (int i = 0; i < 6000; ++i) {
        input += "name" + std::to_string(i) + (i % 7 ? " " : "\n") + "end  preset ";
        expected += expected.empty() ? "" : " ";
        expected += "N:name" + std::to_string(i) + " 290";
    }
    const Scan scan = Tokens(input);
    EXPECT_EQ(scan.tokens, expected);
    EXPECT_EQ(scan.line, 1 + 6000 / 7 + 1);
}

TEST(VormScanner, LongWhiteSpaceIsSkipped)
{
    EXPECT_EQ(Tokens(std::string(50000, ' ') + std::string(40000, '\n') + "set").tokens, "257");
}

TEST(VormScanner, TokenLongerThanBufferIsAnError)
{
    const char overflow[] = "input buffer overflow, can't enlarge buffer because scanner uses REJECT";
    // One byte more than the buffer can't be held as a single token, whether name, quoted text or
    // number.
    EXPECT_EQ(ScanError(std::string(VormScanner::kBufferSize + 1, 'a')), overflow);
    EXPECT_EQ(ScanError("\"" + std::string(VormScanner::kBufferSize + 10, 'a') + "\""), overflow);
    EXPECT_EQ(ScanError(std::string(VormScanner::kBufferSize + 1, '7')), overflow);
    // Just fits.
    EXPECT_EQ(ScanError(std::string(VormScanner::kBufferSize - 1, 'a')), "no error");
}

TEST(VormScanner, ReadErrorIsAnError)
{
    cookie_io_functions_t functions{};
    functions.read = [](void*, char*, size_t) -> ssize_t {
        // A result of -1 marks the stream as failed, whereas 0 would read as a normal end of the
        // file.
        errno = EIO;
        return -1;
    };
    std::FILE* file = fopencookie(nullptr, "r", functions);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ScanError(file), "input in flex scanner failed");
    std::fclose(file);
}

TEST(VormScanner, NothingBeforeRestartOrAfterRelease)
{
    VormScanner scanner;
    VormTokenValue value;
    EXPECT_EQ(scanner.Next(value), VormEnd);
    std::string text = "set x";
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    scanner.Restart(file);
    EXPECT_EQ(scanner.Next(value), VormSet);
    // The x is still unread here, so the VormEnd that follows shows that Release drops the rest of
    // the input.
    scanner.Release();
    EXPECT_EQ(scanner.Next(value), VormEnd);
    std::fclose(file);
}
