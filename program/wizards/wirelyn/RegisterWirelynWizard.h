#pragma once
// Plugs the Wirelyn wizard into the program's start-up: the application object
// opens it for the Wirelyn and Tarn-HD15 boards.
// The program's main calls it once, before the start-up window loads.
namespace tdl {

void RegisterWirelynWizard();

} // namespace tdl
