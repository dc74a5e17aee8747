#pragma once
// Plugs the serial network link into the program: the application object
// creates it when a product's comm link is "SerialKynet", and the wizards and
// the advanced view get its two dialogs. The program's main calls it once,
// before the start-up window loads.
namespace tdl {

void RegisterSerialKynet();

} // namespace tdl
