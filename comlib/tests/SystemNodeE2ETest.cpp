// System against the real protocol library and the simulated node program on
// a pseudo-terminal that stands for COM7: the main road of a register write
// and read, then a node that no longer answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "SimNodeProcess.h"
#include "system/System.h"

namespace {

using ky::simnode::SimNodeProcess;

// The same address the simulated node is started with: its --address argument "123456" is read as
// hexadecimal.
constexpr int32_t kNode = 0x123456;

// Counts the lines that contain the text, not its occurrences: a line with the text twice still
// adds 1.
size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (const auto& line : lines) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

class SystemOnTheNode : public ::testing::Test {
protected:
    // The order matters. The node must run before its terminal path can be put into CORVANE_COM7,
    // and that variable must be set before a test opens port 7.
    void SetUp() override {
        // The process number in the folder name keeps test programs running at the same time from
        // sharing a journal.
        folder_ = std::filesystem::temp_directory_path() / ("system_node_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        journal_ = (folder_ / "journal.jsonl").string();
        node_ = std::make_unique<SimNodeProcess>(KYNET_SIMNODE_PROGRAM,
                                                 std::vector<std::string>{"--serial", "--address", "123456", "--log",
                                                                          journal_});
        ::setenv("CORVANE_COM7", node_->Where().c_str(), 1);
        system_ = std::make_unique<corvane::System>(
            std::make_shared<corvane::KynetExports>(std::string(TINDREL_BIN_DIR) + "/libKynetLib_Tdl.so"));
    }
    void TearDown() override {
        // The System goes first, while the node at the other end of the line is still running.
        // Stop then returns how the node ended, and the journal's folder is removed once nothing
        // writes to it.
        system_.reset();
        EXPECT_EQ(node_->Stop(), 0) << "how the simulated node ended";
        node_.reset();
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    std::string journal_;
    std::unique_ptr<SimNodeProcess> node_;
    std::unique_ptr<corvane::System> system_;
};

TEST_F(SystemOnTheNode, RegisterWriteAndReadBack) {
    const int16_t zone = system_->OpenSerialZone(7, corvane::CVControlBaudRate_9600, true);
    ASSERT_EQ(zone, 0) << system_->LastErrorMsg();
    ASSERT_TRUE(system_->ConfigSigProcParam(kNode, 0, 3, 0x20, 0x41, 0x55, 1, zone)) << system_->LastErrorMsg();
    // Reads what the node recorded, so the check covers the bytes that crossed the line and not
    // just the member's own result.
    const auto lines = SimNodeProcess::ReadLines(journal_);
    EXPECT_EQ(Count(lines, "\"name\":\"sigproc-set\""), 1u);
    // The journal has the numbers in decimal, so 0x20 appears as 32 and 0x41 as 65, while the
    // value is hexadecimal text: 0x55 is "55".
    EXPECT_EQ(Count(lines, "\"direction\":0,\"aspi\":3,\"sigProcID\":32,\"paramID\":65,\"width\":1,\"count\":1,"
                           "\"value\":\"55\""),
              1u);
    int32_t value = 0;
    ASSERT_TRUE(system_->GetSigProcParam(kNode, 0, 3, 0x20, 0x41, value, 1, zone)) << system_->LastErrorMsg();
    EXPECT_EQ(value, 0x55);
    system_->CloseZone(zone);
    EXPECT_FALSE(system_->GetZone(zone).registered);
}

TEST_F(SystemOnTheNode, SilentNodeGivesFalseWithinTheTimeOut) {
    const int16_t zone = system_->OpenSerialZone(7);
    ASSERT_EQ(zone, 0) << system_->LastErrorMsg();
    // Silenced only after the zone is open, so it is the read below that meets the missing reply.
    ASSERT_TRUE(node_->Command("mode silent"));
    int32_t value = 77;
    const auto start = std::chrono::steady_clock::now();
    // The member blocks until the protocol library gives up. It must then return false, leave
    // value at 77 and keep the time-out code as the last error.
    EXPECT_FALSE(system_->GetSigProcParam(kNode, 0, 3, 0x20, 0x41, value, 1, zone));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LE(took, std::chrono::milliseconds(7000 + 2000)); // the reply time-out and some slack
    EXPECT_EQ(value, 77);
    EXPECT_EQ(system_->lastError(), 4278353922.0); // 0xFF028002
    // The protocol layer's name of the code, then the system's last error.
    const std::string message = system_->LastErrorMsg();
    // rfind with position 0 tests for a prefix. The rest of the message is the system's own error
    // text, which can differ from run to run.
    EXPECT_EQ(message.rfind("ERROR_TID_TIMEOUT Last System Error: ", 0), 0u) << message;
    system_->CloseZone(zone);
}

TEST_F(SystemOnTheNode, AClosedNumbersOldHandleNeverReachesTheZoneOpenedAfterIt) {
    // A opens with two matrices, B with three; B closes; C opens with three
    // (another copy): the library never hands C the handle B had.
    const std::string small = std::string(TINDREL_TESTDATA_DIR) + "/zones/small_system.vorm";
    const std::string three = std::string(TINDREL_TESTDATA_DIR) + "/zones/three_matrices.vorm";
    const std::string copy = (folder_ / "copy.vorm").string();
    // Same contents under another path. Since zones are matched by their settings, the copy counts
    // as a new zone and gets number 2, not the closed number 1.
    std::filesystem::copy_file(three, copy);
    ASSERT_EQ(system_->OpenConfigFile(small), 0) << system_->LastErrorMsg();
    ASSERT_EQ(system_->OpenConfigFile(three), 1) << system_->LastErrorMsg();
    // Must be read before the zone is closed; it is compared below with the handle of the zone
    // opened next.
    const int32_t handleOfB = system_->GetZone(1).handleValue;
    system_->CloseZone(1);
    ASSERT_EQ(system_->OpenConfigFile(copy), 2) << system_->LastErrorMsg();
    EXPECT_NE(system_->GetZone(2).handleValue, handleOfB);

    // The matrix count identifies the zone that answered: 2 for the small system, 3 for the copy.
    // The closed number 1 is refused, whereas 9, never handed out, falls back to entry 0 and so
    // gives 2.
    const struct {
        int16_t zone;
        int16_t matrices;  // 0: refused
    } rows[] = {{0, 2}, {1, 0}, {2, 3}, {9, 2}};  // 9 was never handed out: the default zone, as always
    for (const auto& row : rows) {
        SCOPED_TRACE(row.zone);
        std::vector<int16_t> numbers;
        EXPECT_EQ(system_->GetVMNumbers(numbers, row.zone), row.matrices);
        EXPECT_EQ(numbers.size(), static_cast<size_t>(row.matrices));
        if (row.matrices == 0) {
            EXPECT_EQ(system_->lastError(), 4278321154.0); // 0xFF020002
        }
    }
    // Number 1 is already closed, so only the two zones still open are left.
    for (int16_t zone : {0, 2}) system_->CloseZone(zone);
}

TEST_F(SystemOnTheNode, PresetNumbersCountOnlyThePresetsTheLibraryWrote) {
    const int16_t zone = system_->OpenConfigFile(std::string(TINDREL_TESTDATA_DIR) + "/zones/three_matrices.vorm");
    ASSERT_EQ(zone, 0) << system_->LastErrorMsg();
    const struct {
        int32_t vm;
        std::vector<int16_t> presets;
    } rows[] = {{1, {0}}, {2, {0, 1}}, {3, {}}};  // matrix 3 has no presets
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vm);
        std::vector<int16_t> presets;
        EXPECT_EQ(system_->GetLPNumbers(presets, row.vm, zone), static_cast<int16_t>(row.presets.size()));
        EXPECT_EQ(presets, row.presets);
    }
    system_->CloseZone(zone);
}

} // namespace
