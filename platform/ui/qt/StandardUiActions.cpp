/*
 * Lets a script work the program's windows as an operator would: choose a menu item, take a
 * picture, close a window. A handler first finds the shown form and checks its arguments, then
 * returns a plan. NotReady means the state may still change, and UiScriptDriver tries the line
 * again until its time is up; Failed is final; Do carries the work to run. Menu and close actions
 * also ask BlockedBy, so a script cannot reach past a modal window.
 */
#include "ui/qt/StandardUiActions.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace plat {
namespace {

using Plan = ScriptedUiService::ActionPlan;

// The wanted caption is compared as given, so it must be written without "&" marks or shortcut
// text. The first match wins, and hidden or disabled actions are found too, which lets MenuPlan
// report them as such.
QAction* FindAction(const QList<QAction*>& actions, const QString& caption) {
    for (QAction* action : actions)
        if (!action->isSeparator() && PlainCaption(action->text()) == caption)
            return action;
    return nullptr;
}

Plan MenuPlan(const std::string& args) {
    // Because "/" separates the steps, a caption that contains one cannot be named.
    QStringList path = QString::fromStdString(args).split('/');
    if (path.size() < 3)
        return Plan::Failed("@menu needs <form>/<menu>/<item>");
    QWidget* form = FindShownForm(path[0]);
    if (!form)
        return Plan::NotReady("no shown window " + path[0].toStdString());
    if (QString blocker = BlockedBy(form); !blocker.isEmpty())
        return Plan::NotReady(path[0].toStdString() + " is blocked by " + blocker.toStdString());
    QMenuBar* bar = form->findChild<QMenuBar*>();
    if (!bar)
        return Plan::Failed(path[0].toStdString() + " has no menu bar");
    QList<QAction*> level = bar->actions();
    QAction* action = nullptr;
    // Walks down one menu per step. For "Main/File/Exit", step 1 finds "File" in the menu bar and
    // makes its actions the new level; step 2 finds "Exit" there, and as the last step it stays in
    // action.
    for (int i = 1; i < path.size(); ++i) {
        action = FindAction(level, path[i]);
        if (!action)
            return Plan::NotReady("no menu item " + path.mid(0, i + 1).join('/').toStdString());
        // Applies to the menus on the way as well as to the item itself.
        if (!action->isVisible() || !action->isEnabled())
            return Plan::NotReady("menu item " + path.mid(0, i + 1).join('/').toStdString() +
                                  " is hidden or disabled");
        if (i + 1 < path.size()) {
            if (!action->menu())
                return Plan::Failed(path.mid(0, i + 1).join('/').toStdString() + " has no items");
            level = action->menu()->actions();
        }
    }
    // Becomes null if the action is deleted before the plan runs; the plan then does nothing.
    QPointer<QAction> target(action);
    return Plan::Do([target] {
        if (target)
            target->trigger();
    });
}

// Does not ask BlockedBy, so a window behind a modal dialog can be pictured too.
Plan ShotPlan(const std::string& args) {
    QString text = QString::fromStdString(args);
    int blank = text.indexOf(' ');
    // The first blank ends the form's name, so the file name may contain blanks: "Main my
    // shots/a.png" gives "Main" and "my shots/a.png". A result of -1 means no blank, 0 an empty
    // form name.
    if (blank <= 0 || text.mid(blank + 1).trimmed().isEmpty())
        return Plan::Failed("@shot needs <form> <file.png>");
    QString name = text.left(blank);
    QString file = text.mid(blank + 1).trimmed();
    QWidget* form = FindShownForm(name);
    if (!form)
        return Plan::NotReady("no shown window " + name.toStdString());
    // Taken here rather than in the plan's run, so that a file that cannot be
    // written fails the action like any other fault of the script.
    if (!form->grab().save(file, "PNG"))
        return Plan::Failed("cannot write " + file.toStdString());
    // The picture is already written, so the plan succeeds with nothing left to run.
    return Plan::Do({});
}

Plan ClosePlan(const std::string& args) {
    QString name = QString::fromStdString(args).trimmed();
    if (name.isEmpty())
        return Plan::Failed("@close needs <form>");
    QWidget* form = FindShownForm(name);
    if (!form)
        return Plan::NotReady("no shown window " + name.toStdString());
    if (QString blocker = BlockedBy(form); !blocker.isEmpty())
        return Plan::NotReady(name.toStdString() + " is blocked by " + blocker.toStdString());
    QPointer<QWidget> target(form);
    return Plan::Do([target] {
        // The form may have been deleted since the plan was made.
        if (!target)
            return;
        // A close event sent to the native window is what its close box
        // sends, so the form sees the operator's close (a spontaneous close
        // event), not one from the program.
        if (QWindow* window = target->windowHandle()) {
            QCloseEvent event;
            QCoreApplication::sendEvent(window, &event);
        } else {
            // Without a native window there is nothing to send the event to, so the form gets a
            // close event that is not spontaneous.
            target->close();
        }
    });
}

} // namespace

// Turns "&Save && E&xit" followed by a tab and "Ctrl+S" into "Save & Exit".
QString PlainCaption(const QString& caption) {
    QString out;
    QString text = caption.section('\t', 0, 0);
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            // Takes the character after the mark along with it, so the second "&" of a pair is not
            // read as a new mark.
            out += text[++i] == '&' ? QChar('&') : text[i];
            continue;
        }
        // Only a "&" at the very end gets here as a mark, and it is dropped.
        if (text[i] != '&')
            out += text[i];
    }
    return out;
}

// The active modal window is tried first, because it is the one the operator can reach when
// several share the name.
QWidget* FindShownForm(const QString& name) {
    if (QWidget* modal = QApplication::activeModalWidget())
        if (modal->objectName() == name && modal->isVisible())
            return modal;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

// The form must not be null. The text is worded to follow "is blocked by" in the plans' messages.
// A form that is itself the active modal window is not blocked by it, but can still be disabled.
QString BlockedBy(const QWidget* form) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != form)
        return "the modal window " + (modal->objectName().isEmpty() ? QString("(unnamed)") : modal->objectName());
    if (!form->isEnabled())
        return "being disabled";
    return {};
}

// InstallUiService calls this before it starts the driver, so the names are known when the first
// line is taken.
void RegisterStandardUiActions(ScriptedUiService& service) {
    service.RegisterAction("@menu", MenuPlan);
    service.RegisterAction("@shot", ShotPlan);
    service.RegisterAction("@close", ClosePlan);
}

} // namespace plat
