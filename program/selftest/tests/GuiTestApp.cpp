/*
 * Builds the QApplication on first use, with static arguments because Qt keeps referring to them.
 */
#include "GuiTestApp.h"

#include <QApplication>

namespace tdl::test {

QApplication* GuiTestApp() {
    static int argc = 1;
    static char arg0[] = "selftest_gui_test";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace tdl::test
