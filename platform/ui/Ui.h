#pragma once
// The program's one UI service. The program installs it once at start-up
// (InstallUiService in ui/qt); tests may install their own.
#include "ui/UiService.h"

#include <memory>

namespace plat {

// The installed service. When none was installed, a scripted service is made
// from the environment (TINDREL_UI_SCRIPT / TINDREL_UI_TRANSCRIPT); without a
// script every prompt then ends the program with exit code 70, so that code
// run without a display never waits for an answer that cannot come.
UiService& Ui();
std::shared_ptr<UiService> CurrentUiService();

// Replaces the service; returns the one it replaces (may be empty).
std::shared_ptr<UiService> SetUiService(std::shared_ptr<UiService> service);

} // namespace plat
