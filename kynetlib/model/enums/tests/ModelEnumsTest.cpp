/*
 * Checks the enumeration conversions with two tables of cases. The first runs sample rows of each
 * enumeration to text and back; the second feeds values and texts that have no row and compares
 * the whole exception message. Small function objects give the differently typed conversions one
 * shape, so a single loop can run each table.
 */
#include "model/enums/ModelEnums.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace ky;

namespace {

// Turns the outcome of a call into text, so that a missing exception shows up as a plain mismatch.
// Only std::invalid_argument is caught; another exception type leaves the helper and fails the
// test through GoogleTest.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    // Equals none of the expected messages, so a call that wrongly succeeds cannot pass.
    return "(no exception)";
}

// Erases the enumeration type so that all conversions fit one array. The String2 functions can be
// stored directly because an unscoped enumeration converts to uint32_t implicitly; the other
// direction needs a lambda with an explicit cast.
struct RoundTrip {
    std::function<std::string(uint32_t)> toText;
    std::function<uint32_t(const std::string&)> fromText;
    uint32_t value;
    const char* text;
};

} // namespace

// The samples favour the places where a table is easy to get wrong: first and last rows (0 and 35
// for root nodes), the row after the gap (ConfigNodeType 7), names that start with a digit (422_X)
// and the sparse serial mode 191.
TEST(ModelEnums, RowsConvertBothWays)
{
    const RoundTrip cases[] = {
        {[](uint32_t v) { return CVCoreRootNode2String(CVCoreRootNode(v)); }, String2CVCoreRootNode, 0,
         "CVCoreRootNode_Matrix"},
        {[](uint32_t v) { return CVCoreRootNode2String(CVCoreRootNode(v)); }, String2CVCoreRootNode, 17,
         "CVCoreRootNode_WLM16"},
        {[](uint32_t v) { return CVCoreRootNode2String(CVCoreRootNode(v)); }, String2CVCoreRootNode, 18,
         "CVCoreRootNode_FrontPanel"},
        {[](uint32_t v) { return CVCoreRootNode2String(CVCoreRootNode(v)); }, String2CVCoreRootNode, 35,
         "CVCoreRootNode_LoopingVM"},
        {[](uint32_t v) { return ConfigNodeType2String(ConfigNodeType(v)); }, String2ConfigNodeType, 7,
         "ConfigNodeType_SerialPort"},
        {[](uint32_t v) { return ConfigNodeType2String(ConfigNodeType(v)); }, String2ConfigNodeType, 20,
         "ConfigNodeType_LoopingVM"},
        {[](uint32_t v) { return ConnectorDirection2String(ConnectorDirection(v)); }, String2ConnectorDirection, 3,
         "ConnectorDirection_None"},
        {[](uint32_t v) { return ConnectorSignalType2String(ConnectorSignalType(v)); }, String2ConnectorSignalType,
         20, "ConnectorSignalType_422_X"},
        {[](uint32_t v) { return ConnectorSignalType2String(ConnectorSignalType(v)); }, String2ConnectorSignalType,
         26, "ConnectorSignalType_HDMI"},
        {[](uint32_t v) { return ConnectorType2String(ConnectorType(v)); }, String2ConnectorType, 17,
         "ConnectorType_DMS_59"},
        {[](uint32_t v) { return CVCoreSerialBaud2String(CVCoreSerialBaud(v)); }, String2CVCoreSerialBaud, 9600,
         "9600"},
        {[](uint32_t v) { return CVCoreSerialBaud2String(CVCoreSerialBaud(v)); }, String2CVCoreSerialBaud, 460800,
         "460800"},
        {[](uint32_t v) { return CVCoreSerialFlow2String(CVCoreSerialFlow(v)); }, String2CVCoreSerialFlow, 1,
         "Hardware"},
        {[](uint32_t v) { return CVCoreSerialMode2String(CVCoreSerialMode(v)); }, String2CVCoreSerialMode, 0,
         "RS-232-Block"},
        {[](uint32_t v) { return CVCoreSerialMode2String(CVCoreSerialMode(v)); }, String2CVCoreSerialMode, 191,
         "RS-232-Character (Stat)"},
        {[](uint32_t v) { return CPUBoardType2String(CPUBoardType(v)); }, String2CPUBoardType, 5,
         "CPUBoardType_VertTiming"},
        {[](uint32_t v) { return PhysicalLayerType2String(PhysicalLayerType(v)); }, String2PhysicalLayerType, 3,
         "PhysicalLayerType_10Base2"},
    };
    for (const RoundTrip& c : cases) {
        // Names the case in a failure report, since all cases share the same two expectations.
        SCOPED_TRACE(c.text);
        // The left side is a std::string, so the characters are compared, not the pointers.
        EXPECT_EQ(c.toText(c.value), c.text);
        EXPECT_EQ(c.fromText(c.text), c.value);
    }
}

// Numbers are chosen just outside the rows: one past the end (36 after 35), the unassigned 6, 9601
// beside 9600, and 127 between modes 63 and 191. The texts fail by letter case, by a missing
// prefix ("BNC") or by one trailing blank, which shows that input is neither folded nor trimmed.
TEST(ModelEnums, MissingRowsThrowTheirMessages)
{
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { CVCoreRootNode2String(CVCoreRootNode(36)); }, "Invalid Enumeration Type: "},
        {[] { ConfigNodeType2String(ConfigNodeType(6)); }, "Invalid ConfigNodeType: "},
        {[] { ConnectorDirection2String(ConnectorDirection(4)); }, "Invalid ConnectorDirection: "},
        {[] { ConnectorSignalType2String(ConnectorSignalType(27)); }, "Invalid ConnectorSignalType Enumeration"},
        {[] { ConnectorType2String(ConnectorType(18)); }, "Invalid Connectortype: "},
        {[] { CVCoreSerialBaud2String(CVCoreSerialBaud(9601)); }, "Invalid CVCoreSerialBaud type"},
        {[] { CVCoreSerialFlow2String(CVCoreSerialFlow(4)); }, "Invalid CVCoreSerialFlow type"},
        {[] { CVCoreSerialMode2String(CVCoreSerialMode(127)); }, "Invalid CVCoreSerialMode type"},
        {[] { CPUBoardType2String(CPUBoardType(7)); }, "Invalid CPUBoardType"},
        {[] { PhysicalLayerType2String(PhysicalLayerType(6)); }, "Invalid PhysicalLayerType"},
        {[] { String2CVCoreRootNode("cvcorerootnode_matrix"); }, "Invalid Enumeration String: cvcorerootnode_matrix"},
        {[] { String2ConnectorType("BNC"); }, "Invalid Enumeration String: BNC"},
        {[] { String2CVCoreSerialBaud("9601"); }, "Invalid Enumeration String: 9601"},
        {[] { String2CVCoreSerialFlow("hardware"); }, "Invalid Serial Flow Type String: hardware"},
        {[] { String2CVCoreSerialMode("RS-232-Character "); }, "Invalid Serial Mode Type String: RS-232-Character "},
    };
    for (const auto& [call, message] : cases) {
        SCOPED_TRACE(message);
        // Compares the full message, so a numeric case also proves that no value is appended, and
        // a text case that the input is.
        EXPECT_EQ(ErrorOf(call), message);
    }
}
