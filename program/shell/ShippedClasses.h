#pragma once
// Registers with the class factory the classes the program ships: the XML
// component (in this process) and the automation library's classes (in its
// shared library beside the program). A registration file named by env
// TINDREL_COM_REGISTRY is then applied on top.
namespace tdl {

void RegisterShippedClasses();

} // namespace tdl
