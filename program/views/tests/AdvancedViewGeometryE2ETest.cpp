// What the operator sees of the advanced view once a product is chosen, in
// runs of the Tindrel program (demo mode, scripted UI): the window grows to
// show every row in use, as far as the screen allows, and the column headings
// stand whole over their columns. Checked through the @dump geometry; a
// screenshot of each case is kept as a test artefact.
#include "GeneratedInit.h"
#include "ViewGeometry.h"

#include "../../shell/tests/TindrelRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace tdl::test {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    const char* product;
    int registers;
    bool generated;        // a product of its own init file, else the shipped one
    int screenHeight = 0;  // 0: the platform's own screen
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AdvancedViewGeometry : public ::testing::TestWithParam<Case> {};

TEST_P(AdvancedViewGeometry, ShowsEveryRowTheScreenAllowsWithItsHeadingsOverTheirColumns) {
    const Case& c = GetParam();
    TindrelRun run(!c.generated);
    if (c.generated) WriteGeneratedInit(run.ProgramDir() / "Tindrel.xml", {{c.product, c.registers, {"Demo"}}});
    if (c.screenHeight > 0) {
        const fs::path config = run.Root() / "screen.json";
        TindrelRun::WriteFile(config, "{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": 800, "
                                      "\"height\": " + std::to_string(c.screenHeight) +
                                          ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n");
        run.UnsetEnv("QT_QPA_PLATFORM");
        run.SetEnv("QT_QPA_PLATFORM=offscreen:configfile=" + config.string());
    }
    const fs::path dump = run.Root() / "view.json";
    const fs::path shotDir = fs::path(TINDREL_BIN_DIR) / ".." / "test-artifacts" / "views";
    fs::create_directories(shotDir);
    const fs::path shot = shotDir / ("advanced_view_" + std::string(c.name) + ".png");
    fs::remove(shot);
    ASSERT_EQ(run.Run({"-demo"}, {"@product AdvancedForm " + std::string(c.product), "@dump AdvancedForm " + dump.string(),
                                  "@shot AdvancedForm " + shot.string(), "@menu AdvancedForm/File/Quit"}),
              0)
        << run.TranscriptText() << run.Stderr();

    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(TindrelRun::ReadFile(dump))).object();
    const QJsonObject geometry = state["geometry"].toObject();
    SCOPED_TRACE(QJsonDocument(geometry).toJson().toStdString());
    ASSERT_EQ(state["registers"].toInt(), c.registers);
    const int inUse = std::min(c.registers, 16);
    EXPECT_EQ(geometry["rowsInUse"].toInt(), inUse);
    const int visible = geometry["visibleRows"].toInt();
    if (c.screenHeight == 0) {
        EXPECT_EQ(visible, inUse) << "every row in use is shown";
    } else {
        EXPECT_LT(visible, inUse) << "the screen holds fewer rows";
        EXPECT_GT(At(geometry["window"], 1), c.screenHeight - 25) << "grown as far as the screen allows";
    }
    // The window stays on its screen, and the rows shown whole inside it.
    EXPECT_LE(At(geometry["window"], 0), At(geometry["screen"], 0));
    EXPECT_LE(At(geometry["window"], 1), At(geometry["screen"], 1));
    EXPECT_LE(At(geometry["display"], 1) + At(geometry["display"], 3), At(geometry["window"], 1));
    // The scroll bar brings the rest into view.
    const QJsonObject scroll = state["scroll"].toObject();
    EXPECT_EQ(scroll["visible"].toBool(), c.registers > visible);
    if (c.registers > visible) {
        EXPECT_EQ(scroll["maximum"].toInt(), c.registers - visible);
    }
    ExpectHeadingsOverTheirColumns(geometry);
    EXPECT_TRUE(fs::exists(shot)) << "kept as a test artefact";
}

INSTANTIATE_TEST_SUITE_P(
    Products, AdvancedViewGeometry,
    ::testing::Values(Case{"Wirelyn", "Wirelyn", 8, false}, Case{"Pelder", "Pelder", 22, false},
                      Case{"Forty", "Forty", 40, true}, Case{"FortyOnASmallScreen", "Forty", 40, true, 360}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tdl::test
