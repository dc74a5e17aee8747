#pragma once
// Plugs the Pelder wizard into the program's start-up: the application object
// opens it for the Pelder and Lorvet boards.
// The program's main calls it once, before the start-up window loads.
namespace tdl {

void RegisterPelderWizard();

} // namespace tdl
