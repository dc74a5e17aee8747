// The start-up window hosting the register view, loaded in demo mode in this
// process: its Product menu lists the init file's products, and preferences
// that were switched on for a session only are not stored at unload.
#include "FakeUi.h"

#include "shell/AdvancedForm.h"
#include "shell/AppState.h"
#include "views/advanced/AdvancedCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tdl::test {
namespace {

namespace fs = std::filesystem;

TEST(AdvancedFormHost, SessionOnlyPreferencesAreNotStoredAndProductsAreListed) {
    const fs::path root = fs::temp_directory_path() / ("shell_form_host_" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* sub : {"config", "tmp", "c"}) fs::create_directories(root / sub);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    setenv("CORVANE_DRIVE_C", (root / "c").c_str(), 1);
    FakeUiScope ui;
    AppState::Instance().preferences = UserPreferences{};
    {
        AdvancedForm form("-demo");
        form.Load();
        std::vector<std::string> products;
        for (QAction* item : form.Commands().ProductItems()) products.push_back(item->text().toStdString());
        ASSERT_FALSE(products.empty());
        EXPECT_EQ(products.front(), "Wirelyn");

        // As a wizard does for its own session; the menu still shows them off.
        form.SetPrefAutoLoadOnOpen(true);
        AppState::Instance().preferences.autoConnect = true;
        EXPECT_FALSE(form.Controls().AutoLoadFileOpen->isChecked());
        form.close();
    }
    std::ifstream in(root / "config" / "Tindrel.ini");
    std::stringstream ini;
    ini << in.rdbuf();
    EXPECT_NE(ini.str().find("AutoConnect=False"), std::string::npos) << ini.str();
    EXPECT_NE(ini.str().find("AutoLoadFileOpen=False"), std::string::npos) << ini.str();
    fs::remove_all(root);
}

} // namespace
} // namespace tdl::test
