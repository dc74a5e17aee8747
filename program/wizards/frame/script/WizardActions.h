#pragma once
// Script actions for the wizard windows' controls, so that a scripted run can
// drive and inspect a wizard from outside (form = the wizard's object name):
//   @node <form> <key or text>        clicks the tree node ("Source2", "Wirelyn")
//   @check <form> <key or text> on|off ticks or unticks the node (multiple selection)
//   @element <form> <name>            clicks the configuration element in the list
//   @value <form> <number>            moves the slider to the value
//   @key <form> <Right|Left|Up|Down|PageUp|PageDown>  presses the key on the slider
//   @item <form> <item>               runs a menu item by its object name ("Undo")
//   @dump <form> <file.json>          the register views' dump of any window, to
//                                     which a wizard adds its own state (tree,
//                                     elements, slider, value line, link picture...)
// Registered once, when the first wizard window is created. GUI thread only.
#include "ui/ScriptedUiService.h"

namespace tdl {

// Registers the actions with the installed service when it is the scripted one.
void RegisterWizardScriptActions();
void RegisterWizardScriptActions(plat::ScriptedUiService& service);

} // namespace tdl
