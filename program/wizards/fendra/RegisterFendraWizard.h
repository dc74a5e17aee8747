#pragma once
// Plugs the Fendra wizard into the program's start-up: the application object
// opens it for the Tarnex-HD15 board.
// The program's main calls it once, before the start-up window loads.
namespace tdl {

void RegisterFendraWizard();

} // namespace tdl
