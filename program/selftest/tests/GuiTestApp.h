#pragma once
// The one QApplication of the window tests (offscreen under CTest).
class QApplication;

namespace tdl::test {
QApplication* GuiTestApp();
} // namespace tdl::test
