/*
 * Checks the product data read from Tindrel.xml: opening it for reading, starting a document for
 * writing, and looking up products, links and boards. The constructor settles both file paths, and
 * the tests use them when they run. Each test opens its own TindrelData, so none depends on
 * another having run before it. A test whose file cannot be opened records that failure and stops,
 * since its later checks would have nothing to work on.
 */
#include "selftest/TindrelData_UT.h"

#include "model/Globals.h"
#include "model/HexText.h"
#include "model/TindrelData.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace tdl {

namespace {
constexpr const char* kReadFailure = "failed to open Tindrel.xml for read product Wirelyn";
} // namespace

TindrelData_UT::TindrelData_UT(const std::string& programFolder) : UT_TestCase("TindrelData", kTestCount) {
    // An empty folder name selects the application's own folder. Both files are looked for in the
    // same place.
    const fs::path folder = programFolder.empty() ? fs::path(AppPath()) : fs::path(programFolder);
    initFilePath_ = (folder / "Tindrel.xml").string();
    dataFilePath_ = (folder / "TindrelData_UT_data.xml").string();
    AddProcedure("TestReadConstructor", [this] { TestReadConstructor(); });
    AddProcedure("TestWriteConstructor", [this] { TestWriteConstructor(); });
    AddProcedure("TestProductList", [this] { TestProductList(); });
    AddProcedure("TestGetSupportedCommList", [this] { TestGetSupportedCommList(); });
    AddProcedure("TestGetProductByBoardID", [this] { TestGetProductByBoardID(); });
}

// Hands back the result of the assertion, so a caller can record the failure and leave in one
// step.
bool TindrelData_UT::OpenInitFile(TindrelData& data) { return AssertTrue(data.InitToRead(initFilePath_), kReadFailure); }

void TindrelData_UT::TestReadConstructor() {
    Trapped("FAIL: TindrelData_UT::TestReadConstructor unexpected error caught. ", [this] {
        TindrelData data;
        // Checked before opening as well as after, so that the later check shows the change was
        // made by InitToRead.
        AssertFalse(data.IsInitialized(), "new object should not be initialized");
        if (!OpenInitFile(data)) return;
        AssertTrue(data.IsInitialized(), "new object should be initialized");
        AssertTrue(data.Path() == initFilePath_, "path incorrect to read file");
    });
}

void TindrelData_UT::TestWriteConstructor() {
    Trapped("FAIL: TindrelData_UT::TestWriteConstructor unexpected error caught. ", [this] {
        TindrelData initFile;
        // The write document is started from an opened read document, so without this one there is
        // nothing to test.
        if (!AssertTrue(initFile.InitToRead(initFilePath_), "init file could not be initialized")) return;
        TindrelData data;
        AssertFalse(data.IsInitialized(), "new object should not be initialized");
        // The document is started in memory: no file is written here.
        const bool written = data.InitToWrite(initFile, dataFilePath_);
        AssertTrue(written, "failed to open Tindrel.xml for write product Wirelyn");
        // The state and path are checked only after a successful start; otherwise one failure
        // would be reported three times.
        if (written) {
            AssertTrue(data.IsInitialized(), "new object should be initialized");
            AssertTrue(data.Path() == dataFilePath_, "path incorrect to write file");
        }
    });
}

void TindrelData_UT::TestProductList() {
    Trapped("FAIL: TindrelData_UT::TestProductList unexpected error caught. ", [this] {
        TindrelData data;
        if (!OpenInitFile(data)) return;
        std::vector<std::string> names;
        // Both the returned count and the filled list are checked, so a count without names fails
        // too.
        AssertTrue(data.ProductNameList(names) >= 1 && !names.empty(), "product count should be > 1");
    });
}

void TindrelData_UT::TestGetSupportedCommList() {
    Trapped("FAIL: TindrelData_UT::TestGetSupportedCommList unexpected error caught. ", [this] {
        TindrelData data;
        if (!OpenInitFile(data)) return;
        std::vector<std::string> links;
        // The lookup is by product name, and as with the product list, the count and the list must
        // both show at least one entry.
        AssertTrue(data.SupportedCommList("Wirelyn", links) >= 1 && !links.empty(),
                   "failed to get comm links for product Wirelyn");
    });
}

void TindrelData_UT::TestGetProductByBoardID() {
    Trapped("FAIL: TindrelData_UT::TestGetProductByBoardID unexpected error caught. ", [this] {
        TindrelData data;
        if (!OpenInitFile(data)) return;
        struct Board {
            int32_t id;
            corvane::CVProductType type;
            const char* product;
        };
        // Several board IDs lead to one product: eight are listed for Wirelyn and two for
        // Tarn_HD15. The product text here only serves the failure message.
        const Board boards[] = {
            {0xC4A0, corvane::CVProductType_Gristan, "Wirelyn"}, {0xC4A1, corvane::CVProductType_Gristan, "Wirelyn"},
            {0xC4A2, corvane::CVProductType_Gristan, "Wirelyn"}, {0xC4A3, corvane::CVProductType_Gristan, "Wirelyn"},
            {0xC4A4, corvane::CVProductType_Gristan, "Wirelyn"}, {0xC4B0, corvane::CVProductType_Gristan, "Wirelyn"},
            {0xC4B1, corvane::CVProductType_Gristan, "Wirelyn"}, {0xC4B2, corvane::CVProductType_Gristan, "Wirelyn"},
            {0xC020, corvane::CVProductType_SorvikD, "Tarn_HD15"}, {0xC0A0, corvane::CVProductType_SorvikD, "Tarn_HD15"},
        };
        for (const Board& board : boards) {
            // Declared inside the loop so that a product found for an earlier board cannot satisfy
            // the check for this one.
            std::shared_ptr<IProduct> product;
            // The call comes first in the condition, so the pointer is tested after it had its
            // chance to be filled. A failed board does not end the loop, and the message gives its
            // ID in hex, such as 0xC4A0.
            AssertTrue(data.GetProduct(product, board.id, board.type) && product,
                       std::string("failed to get ") + board.product + " product(0x" + HexText::Format(board.id, 4) +
                           ")");
        }
    });
}

} // namespace tdl
