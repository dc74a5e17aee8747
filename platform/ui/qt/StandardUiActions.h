#pragma once
// The script actions every scripted run has besides "@wait":
//   @menu <form>/<menu caption>/<item caption>[/<sub-item caption>...]
//        triggers a menu item (captions compared without "&"; the form is a
//        shown top-level window's object name, not blocked by a modal window)
//   @shot <form> <file.png>   writes a picture of the window
//   @close <form>             closes the window as its close box does (not
//                             while a modal window blocks it)
#include "ui/ScriptedUiService.h"

#include <QString>

class QWidget;

namespace plat {

void RegisterStandardUiActions(ScriptedUiService& service);

// The shown top-level window with this object name (the active modal one when
// several have it), or none.
QWidget* FindShownForm(const QString& name);

// Why the operator could not reach the form now ("the modal window X",
// "being disabled"), or empty when nothing blocks it.
QString BlockedBy(const QWidget* form);

// A caption as the operator reads it: "&&" stands for "&", a lone "&" marks
// the shortcut letter and is dropped, a tab starts the shortcut text.
QString PlainCaption(const QString& caption);

} // namespace plat
