#pragma once
// Script actions for the advanced view's controls, so that a scripted run can
// drive and inspect it from outside (form = the shown window's object name;
// a register is named as its row shows it, blanks allowed):
//   @product <form> <product>          chooses the product on the Product menu
//   @bit <form> <register> <bit>       clicks that bit box of the register's row
//   @hex <form> <register> <text>      types the text into the row's hex field
//                                      (over its whole text, key by key, through
//                                      the field's key filter)
//   @press <form> <button>             presses a button or check box (object
//                                      name or caption without "&")
//   @scroll <form> <position>          moves the register scroll bar
//   @dump <form> <file.json>           writes the view's visible state as JSON:
//                                      caption, status text, controls, rows
//                                      (address, name, value, bits) top to bottom,
//                                      enabled commands, checked menu items,
//                                      the scroll bar, and the geometry: window,
//                                      screen, column headings, the display, the
//                                      rows it shows whole, the top row's columns
// A row that is not in view is scrolled into view first. GUI thread only.
#include "ui/ScriptedUiService.h"

#include <QJsonObject>

class QWidget;

namespace tdl {

void RegisterRegisterViewActions(plat::ScriptedUiService& service);

// The state @dump writes.
QJsonObject DumpRegisterView(QWidget& form);

} // namespace tdl
