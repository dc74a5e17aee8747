/*
 * Feeds Vorm text through a real VormScanner and VormParser and compares the resulting builder
 * calls, logged one per line, with an expected text. Both Parse helpers produce that text: they
 * put the input in a memory stream, let the parser drive a RecordingVormBuilder and append the
 * message when a std::runtime_error ends the parse. Calls made before an error stay in the log, so
 * the error cases also show how far the parser got. Two tables hold accepted and refused inputs,
 * and the separate tests deal with failing builders and with limits on message length, list size
 * and brackets.
 */
#include "model/vorm/VormParser.h"
#include "model/vorm/VormScanner.h"
#include "model/vorm/tests/RecordingVormBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace ky;
using ky::test::RecordingVormBuilder;

namespace {

// The builder calls for text, then "error: <message>" when the parse failed.
std::string Parse(const std::string& text, RecordingVormBuilder& builder)
{
    // fmemopen needs a writable buffer and reads from it in place, so the copy has to outlive the
    // stream closed at the end. Its size is passed explicitly, which lets a zero byte inside the
    // text reach the scanner as input.
    std::string copy = text;
    std::FILE* file = fmemopen(copy.data(), copy.size(), "r");
    VormScanner scanner;
    std::string outcome;
    try {
        scanner.Restart(file);
        VormParser parser(scanner);
        EXPECT_EQ(parser.Parse(builder), 0);
    } catch (const std::runtime_error& error) {
        outcome = std::string("error: ") + error.what() + "\n";
    }
    // Reached on the failing path too, because the scanner is declared outside the try block. It
    // lets go of the stream before fclose, so it never holds a closed file.
    scanner.Release();
    std::fclose(file);
    return builder.Log() + outcome;
}

std::string Parse(const std::string& text)
{
    // A new builder for each call keeps the log of one table case out of the next.
    RecordingVormBuilder builder;
    return Parse(text, builder);
}

const char kNode[] = "declare sorvik n 0x10 end declare\n";

} // namespace

TEST(VormParser, StatementTable)
{
    struct Case {
        std::string input;
        std::string calls;
    };
    // Several expectations show numbers narrowed to the width of their field. Decimal 70000 less
    // 65536 is 4464, logged as 0x1170; priority 300 keeps 8 bits and becomes 44; serial port 258
    // and replicate 258 become 2; IO slot value 0x12345 keeps 0x2345, which is 9029. Password
    // positions count from 1 in the text and from 0 in the call, so 3 gives 2 and 0 wraps to
    // 65535, while a password without a position gets 0. A falling range such as 4..1 yields an
    // empty list.
    const Case cases[] = {
        {"", ""},
        {"// comments only\n// and nothing else\n", ""},
        {"set namespace = local set namespace = export set namespace =", ""},
        // VM numbers: hexadecimal keeps 32 bits, decimal 16.
        {"define a 0x12345678 end define",
         "DeclareObject(30, 0x12345678, 'a', null)\nEndObject()\n"},
        {"define 'a b' \"The A\" 70000 end define",
         "DeclareObject(30, 0x1170, 'a b', 'The A')\nEndObject()\n"},
        // Default mapping mode: 0 after a single number, 2 after a bracketed list.
        {std::string(kNode) + "define v 1 input 5 n (1) input [1..4] n (1..4) input [4..1] end define",
         "DeclareObject(1, 0x10, 'n', null)\nEndObject()\nDeclareObject(30, 0x1, 'v', null)\n"
         "ChannelDefinition(0, [5], null, null)\nAddMapping(0x10, [1], [1], 0)\n"
         "ChannelDefinition(0, [1,2,3,4], null, null)\nAddMapping(0x10, [1,2,3,4], [1], 2)\n"
         "ChannelDefinition(0, [], null, null)\nEndObject()\n"},
        // Explicit modes and slot lists.
        {std::string(kNode) +
             "define v 1 output [1 2] n sequential (1) direct (2) spanning (3) offset (4) offset spanning (5) "
             "slot (2 3..4) 0x20 (6) end define",
         "DeclareObject(1, 0x10, 'n', null)\nEndObject()\nDeclareObject(30, 0x1, 'v', null)\n"
         "ChannelDefinition(1, [1,2], null, null)\nAddMapping(0x10, [1], [1], 2)\n"
         "AddMapping(0x10, [2], [1], 0)\nAddMapping(0x10, [3], [1], 1)\nAddMapping(0x10, [4], [1], 3)\n"
         "AddMapping(0x10, [5], [2,3,4], 4)\nAddMapping(0x20, [6], [1], 2)\nEndObject()\n"},
        // Mapping classes: none without settings.
        {"define v 1 matrix m nodm = 3 transpose = off mcs_bit15 = on matrix bare end define",
         "DeclareObject(30, 0x1, 'v', null)\nSetMappingClass('m', [0=3,1=0,15=1])\nEndObject()\n"},
        // Members of a plain definition are dropped, a join passes them.
        {"define v 9 channel c 1 { 1, v } join input j [2, 3] { v, 0x2 } end define",
         "DeclareObject(30, 0x9, 'v', null)\nChannelDefinition(2, [1], 'c', null)\n"
         "ChannelDefinition(0, [2,3], 'j', null)\nJoinMembers([9,2])\nEndObject()\n"},
        // Local presets, ranges up to 65535 without wrapping, "end preset" across lines.
        {"define v 1 local preset p 3 switch 1 -> 65534..65535 disconnect input 3..1 "
         "disconnect output ,4 end\n preset local preset 4 end define",
         "DeclareObject(30, 0x1, 'v', null)\nLocalPreset(3, 'p', null)\nPresetSwitch(1, [65534,65535])\n"
         "PresetDisconnectInputs([])\nPresetDisconnectOutputs([4])\nLocalPreset(4, null, null)\nEndObject()\n"},
        // VM settings and signal set.
        {std::string(kNode) + "define v 1 set sync flag n 0x20 set n master priority = 300 set 0x30 master "
                              "priority = 1 : signal set = s1 : n : 4 s2 end define",
         "DeclareObject(1, 0x10, 'n', null)\nEndObject()\nDeclareObject(30, 0x1, 'v', null)\n"
         "SetVmFlag(2, [0x10,0x20])\nSetMasterPriority(0x10, 44)\nSetMasterPriority(0x30, 1)\n"
         "AddSignalSetEntry('s1', 0x10, 4)\nAddSignalSetMember('s2')\nEndObject()\n"},
        // Topology forms.
        {"declare sorvik n 0x10 internal topology (1, 2, 3) base front link (1, 2) back link (3, 4) end topology "
         "external topology (1, 2, 3, 4, 5) 1, 2 expandable 3, 4 front link (5, 6) "
         "internal topology expandable 7, 8 replicate 258 end declare",
         "DeclareObject(1, 0x10, 'n', null)\nSetTopology(0, 1, 1, 2, 2, 3)\nSetTopologyBase()\n"
         "AddFrontLink(1, 2)\nAddBackLink(3, 4)\nSetTopology(1, 1, 2, 3, 4, 5)\nAddTopologyGroup(1, 2, 0, 0)\n"
         "AddTopologyGroup(3, 4, 1, 0)\nAddFrontLink(5, 6)\nSetTopologyKind(0)\nAddTopologyGroup(7, 8, 2, 1)\n"
         "EndObject()\n"},
        // Node items.
        {"declare power supply ps 0x1 product type = 9 password = 1 2 password 3 = password 0 = 5 "
         "serial port 258 mode = dynair_odd_parity mode = character 232 mode = block 422 "
         "flow control = none set nostatus mode flag vm binding x = 4 vm binding = 5 "
         "destination button 2 = 3 io slot 0 = 0x12345 end declare",
         "DeclareObject(16, 0x1, 'ps', null)\nSetProductType(9)\nSetPassword(0, [1,2], 0)\n"
         "SetPassword(2, [], 0)\nSetPassword(65535, [5], 0)\nBeginSerialPort(2)\nSetSerialMode(5)\n"
         "SetSerialMode(63)\nSetSerialMode(1)\nSetFlowControl(0)\nSetModeFlag(64)\n"
         "BindVirtualMatrix(4, 0)\nBindVirtualMatrix(5, 0)\nSetPanelButton(1, 2, 3)\nIOSlot(0, 9029)\n"
         "EndObject()\n"},
        {"declare status panel sp 0x2 button 1 binding = 7 'sel' output 2 monitor 3 channel 4 end declare",
         "DeclareObject(15, 0x2, 'sp', null)\nBindButtonChannel(1, 1, 7, 0, 2)\nAddMonitor(2, 0, 3, 4)\n"
         "EndObject()\n"},
        // Keyword words in tables that share values.
        {"declare zemmit32 z 0x1 end declare declare tq32Controller t 0x2 end declare",
         "DeclareObject(24, 0x1, 'z', null)\nEndObject()\nDeclareObject(24, 0x2, 't', null)\nEndObject()\n"},
        // "matrix" is a product word where one stands (the mapping classes
        // above keep it as their keyword).
        {"declare matrix n 0x1 end declare",
         "DeclareObject(1, 0x1, 'n', null)\nEndObject()\n"},
        // A name declared again takes the new value.
        {"define v 1 end define define v 2 end define declare sorvik n 0x1 monitor v input 1 end declare",
         "DeclareObject(30, 0x1, 'v', null)\nEndObject()\nDeclareObject(30, 0x2, 'v', null)\nEndObject()\n"
         "DeclareObject(1, 0x1, 'n', null)\nAddMonitor(0, 0, 2, 1)\nEndObject()\n"},
        {"signal s \"Sig\" = hdmi aggregate signal a = s 'b c' describe SP-DIF d source signal set = "
         "x : 0x5 6 y destination signal set = end describe",
         "DefineSignal(26, 's', 'Sig')\nBeginAggregateSignal('a', null)\nAddAggregateMember('s')\n"
         "AddAggregateMember('b c')\nDescribeDevice(15, 'd', null)\nBeginDeviceSignalSet(0)\n"
         "AddDeviceSignalEntry('x', 0x5, 6)\nAddDeviceSignalMember('y')\nBeginDeviceSignalSet(1)\nEndObject()\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.input), c.calls) << "input: " << c.input;
}

// Each refusal has to name the line and the text of the token where the parser stopped, after the
// calls it had already made. The reference checks depend on order: a name declared further down is
// as unknown as one that is missing.
TEST(VormParser, ErrorTable)
{
    struct Case {
        // A std::string rather than a plain pointer, because the last case contains a zero byte
        // and passes its length of 30 explicitly to keep the text behind it.
        std::string input;
        std::string outcome;
    };
    const Case cases[] = {
        {"define a", "error: line 1: '': syntax error\n"},
        {"define a \"\" 1 end define", "error: line 1: '\"': syntax error\n"},
        {"define a 1\n\nwidth end define",
         "DeclareObject(30, 0x1, 'a', null)\nerror: line 3: 'width': syntax error\n"},
        {"Input", "error: line 1: 'Input': syntax error\n"},
        {"declare Sorvik n 0x1 end declare", "error: line 1: 'Sorvik': undefined symbol\n"},
        {"declare sorvik n 1 end declare", "error: line 1: '1': syntax error\n"},
        {"signal s = Video", "error: line 1: 'Video': undefined symbol\n"},
        {std::string(kNode) + "declare sorvik m 0x2 serial port 1 flow control = Hardware end declare",
         "DeclareObject(1, 0x10, 'n', null)\nEndObject()\nDeclareObject(1, 0x2, 'm', null)\n"
         "BeginSerialPort(1)\nerror: line 2: 'Hardware': undefined symbol\n"},
        // No forward references.
        {"define v 1 input 1 n (1) end define\n" + std::string(kNode),
         "DeclareObject(30, 0x1, 'v', null)\nChannelDefinition(0, [1], null, null)\n"
         "error: line 1: 'n': undeclared reference to node\n"},
        {"declare sorvik n 0x1\n monitor v input 1 end declare\ndefine v 1 end define",
         "DeclareObject(1, 0x1, 'n', null)\nerror: line 2: 'v': undefined reference to virtual matrix\n"},
        {"define v 1 set nobody master priority = 1 end define",
         "DeclareObject(30, 0x1, 'v', null)\nerror: line 1: 'nobody': undeclared reference to node\n"},
        // Older syntax.
        {"define v 1 input 1, export foo end define",
         "DeclareObject(30, 0x1, 'v', null)\nChannelDefinition(0, [1], null, null)\n"
         "error: line 1: 'foo': Vorm 2.0 syntax relocates I/O naming\n"},
        {"define v 1 output 1, direct end define",
         "DeclareObject(30, 0x1, 'v', null)\nChannelDefinition(1, [1], null, null)\n"
         "error: line 1: 'direct': Vorm 2.0 syntax relocates mapping class definitions\n"},
        // A replicated group stands alone.
        {"declare sorvik n 0x1 internal topology 1, 2 3, 4 replicate 2 end declare",
         "DeclareObject(1, 0x1, 'n', null)\nSetTopologyKind(0)\nAddTopologyGroup(1, 2, 0, 0)\n"
         "AddTopologyGroup(3, 4, 0, 0)\nerror: line 1: 'replicate': syntax error\n"},
        // Ranges only stand alone or first in a list.
        {"define v 1 input [1, 2..3] end define",
         "DeclareObject(30, 0x1, 'v', null)\nerror: line 1: '.': syntax error\n"},
        {"define v 1 input 1 { } end define",
         "DeclareObject(30, 0x1, 'v', null)\nChannelDefinition(0, [1], null, null)\n"
         "error: line 1: '}': syntax error\n"},
        {"describe Projector p end declare",
         "DescribeDevice(18, 'p', null)\nerror: line 1: 'declare': syntax error\n"},
        // A zero byte is no end of the file.
        {std::string("set namespace = local\0 declare", 30), "error: line 1: '': syntax error\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.input), c.outcome) << "input: " << c.input;
}

// With a false result from EndObject the builder refuses an object as a whole. The message speaks
// of a node for define and declare, and of a signal device for describe.
TEST(VormParser, EndObjectFalseFailsAfterTheStatement)
{
    RecordingVormBuilder builder;
    builder.endObjectResult = false;
    EXPECT_EQ(Parse("define v 1 input 1 end\ndefine", builder),
              "DeclareObject(30, 0x1, 'v', null)\nChannelDefinition(0, [1], null, null)\nEndObject()\n"
              "error: line 2: 'define': invalid or incomplete node detected\n");
    RecordingVormBuilder nodeBuilder;
    nodeBuilder.endObjectResult = false;
    EXPECT_EQ(Parse("declare sorvik n 0x1 display = 2 end declare", nodeBuilder),
              "DeclareObject(1, 0x1, 'n', null)\nSetDisplay(2)\nEndObject()\n"
              "error: line 1: 'declare': invalid or incomplete node detected\n");
    RecordingVormBuilder deviceBuilder;
    deviceBuilder.endObjectResult = false;
    EXPECT_EQ(Parse("describe TV t end describe", deviceBuilder),
              "DescribeDevice(3, 't', null)\nEndObject()\n"
              "error: line 1: 'describe': invalid or incomplete signal device detected\n");
}

TEST(VormParser, BuilderExceptionPassesUnchanged)
{
    RecordingVormBuilder builder;
    // The refused call is logged before it throws. The missing second ChannelDefinition, for
    // output 2, shows that parsing stops there, and the message carries no line number or token
    // text, unlike the parser's own errors.
    builder.throwFrom = "ChannelDefinition";
    EXPECT_EQ(Parse("define v 1 input 1 output 2 end define", builder),
              "DeclareObject(30, 0x1, 'v', null)\nChannelDefinition(0, [1], null, null)\n"
              "error: builder refused\n");
}

TEST(VormParser, MessageIsCutTo79Characters)
{
    const std::string name(200, 'q');
    const std::string outcome = Parse("declare sorvik n 0x1 monitor " + name + " input 1 end declare");
    const std::string error = outcome.substr(outcome.find("error: ") + 7);
    // The text before the name takes 9 of the 79 characters, which leaves 70 of the 200 letters.
    // The closing quote and the reason are cut off, and the line feed comes from Parse.
    EXPECT_EQ(error, "line 1: '" + name.substr(0, 79 - 9) + "\n");
}

TEST(VormParser, ListsStopAt65536Numbers)
{
    RecordingVormBuilder builder;
    // 0..65535 holds exactly 65536 numbers, the longest list that still passes.
    const std::string full = Parse("define v 1 local preset 1 switch 1 -> 0..65535 end define", builder);
    // DeclareObject, LocalPreset, PresetSwitch and EndObject make four calls. ASSERT stops here on
    // a mismatch because the next lines index the third one.
    ASSERT_EQ(builder.calls.size(), 4u);
    EXPECT_EQ(builder.calls[2].substr(0, 25), "PresetSwitch(1, [0,1,2,3,");
    EXPECT_NE(builder.calls[2].find(",65534,65535])"), std::string::npos);

    // Ranges repeated without end would make a small file allocate without bound.
    std::string hostile = "define v 1 input [";
    // Without a limit these 1000 ranges would add up to 65,536,000 numbers.
    for (int i = 0; i < 1000; ++i)
        hostile += " 0..65535";
    const std::string outcome = Parse(hostile + "] end define");
    EXPECT_NE(outcome.find("error: line 1: '65535': number list too long"), std::string::npos) << outcome.substr(0, 200);
}

TEST(VormParser, DeepNestingIsASyntaxError)
{
    // The language has no nesting: a flood of brackets fails at the first one
    // that no statement accepts.
    EXPECT_EQ(Parse("define v 1 input 1 {" + std::string(100000, '{') + " end define"),
              "DeclareObject(30, 0x1, 'v', null)\nChannelDefinition(0, [1], null, null)\n"
              "error: line 1: '{': syntax error\n");
    // Here not even the first bracket is accepted, so no builder call precedes the error. This
    // many brackets could exhaust the stack of a parser that recursed on each one.
    EXPECT_EQ(Parse(std::string(100000, '(')), "error: line 1: '(': syntax error\n");
}
