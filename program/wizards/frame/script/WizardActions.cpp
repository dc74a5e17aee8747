/*
 * Gives scripts a set of commands for driving and inspecting a wizard window. A plan function
 * parses its text, looks up the window and the control, and returns Failed, NotReady or a closure
 * that acts on the control when the plan is run. The actions on wizard controls share FindWizard,
 * and the two tree actions also share FindNode. The dump action differs: it accepts windows that
 * are not wizards and does its work while planning. The registration at the end binds the
 * functions to their names in the scripted service.
 */
#include "WizardActions.h"

#include "frame/WizardFrame.h"
#include "ui/Ui.h"
#include "ui/qt/StandardUiActions.h"
#include "views/script/RegisterViewActions.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QListWidget>
#include <QTreeWidget>

#include <map>

namespace tdl {

namespace {

using Plan = plat::ScriptedUiService::ActionPlan;

// The wizard named by the first word; the rest of the text goes to `rest`.
Plan FindWizard(const std::string& args, WizardFrame*& wizard, std::string& rest) {
    const QString text = QString::fromStdString(args).trimmed();
    // Only the first blank splits, so the rest may hold blanks itself: "Form1 Color Gain" gives
    // the window Form1 and the rest "Color Gain". A single word or an empty text has no blank and
    // fails here.
    const int blank = text.indexOf(' ');
    if (blank <= 0) return Plan::Failed("missing argument after the form in " + args);
    const QString name = text.left(blank);
    rest = text.mid(blank + 1).trimmed().toStdString();
    QWidget* form = plat::FindShownForm(name);
    if (!form) return Plan::NotReady("no shown window " + name.toStdString());
    if (QString blocker = plat::BlockedBy(form); !blocker.isEmpty())
        return Plan::NotReady(name.toStdString() + " is blocked by " + blocker.toStdString());
    wizard = qobject_cast<WizardFrame*>(form);
    if (!wizard) return Plan::Failed(name.toStdString() + " is not a wizard window");
    // The empty action carries no work; it yields the Run status, which tells the callers that
    // `wizard` and `rest` are set.
    return Plan::Do({});
}

// Searches the whole tree, nested nodes included. A key match (user data) returns at once, while
// the first text match is only kept, so a later node with the key wins over an earlier one with
// that text. Null when neither matches.
QTreeWidgetItem* FindNode(QTreeWidget& tree, const std::string& name) {
    const QString n = QString::fromStdString(name);
    QTreeWidgetItem* byText = nullptr;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == n) return *it;
        if (!byText && (*it)->text(0) == n) byText = *it;
    }
    return byText;
}

Plan NodePlan(const std::string& args) {
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
    QTreeWidgetItem* node = FindNode(*wizard->TreeView1, rest);
    if (!node) return Plan::NotReady("no tree node " + rest);
    return Plan::Do([wizard, node] {
        wizard->TreeView1->setCurrentItem(node);
        // setCurrentItem does not emit itemClicked, so the signal is sent by hand for the slots
        // that listen for a click.
        emit wizard->TreeView1->itemClicked(node, 0);
    });
}

Plan CheckPlan(const std::string& args) {
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
    // Split at the last blank, since a node's text may hold blanks: "Color Gain on" gives the node
    // "Color Gain" and the state "on".
    const auto blank = rest.rfind(' ');
    if (blank == std::string::npos) return Plan::Failed("@check needs <node> on|off");
    const std::string state = rest.substr(blank + 1);
    if (state != "on" && state != "off") return Plan::Failed("@check needs on or off, not " + state);
    QTreeWidgetItem* node = FindNode(*wizard->TreeView1, rest.substr(0, blank));
    if (!node) return Plan::NotReady("no tree node " + rest.substr(0, blank));
    // setCheckState works without this flag too, so the test stops a script from ticking a node
    // that a user could not.
    if (!(node->flags() & Qt::ItemIsUserCheckable)) return Plan::Failed("the tree shows no check boxes");
    return Plan::Do([node, state] { node->setCheckState(0, state == "on" ? Qt::Checked : Qt::Unchecked); });
}

Plan ElementPlan(const std::string& args) {
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
    // The whole text must match, case included; of several equal names the first is clicked.
    const auto found = wizard->ListView1->findItems(QString::fromStdString(rest), Qt::MatchExactly);
    if (found.isEmpty()) return Plan::Failed("no element " + rest);
    QListWidgetItem* item = found.front();
    return Plan::Do([wizard, item] {
        wizard->ListView1->setCurrentItem(item);
        emit wizard->ListView1->itemClicked(item);
    });
}

Plan ValuePlan(const std::string& args) {
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
    bool ok = false;
    // toInt rejects trailing text and numbers beyond int, so "12x" fails. A number outside the
    // slider's range passes, and setValue bounds it to the nearer end.
    const int value = QString::fromStdString(rest).toInt(&ok);
    if (!ok) return Plan::Failed("@value needs a number, not " + rest);
    return Plan::Do([wizard, value] { wizard->HScroll1->setValue(value); });
}

Plan KeyPlan(const std::string& args) {
    static const std::map<std::string, int> kKeys = {{"Right", Qt::Key_Right}, {"Left", Qt::Key_Left},
                                                     {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},
                                                     {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}};
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
    const auto key = kKeys.find(rest);
    if (key == kKeys.end()) return Plan::Failed("@key does not know " + rest);
    const int code = key->second;
    return Plan::Do([wizard, code] {
        // sendEvent delivers straight to the slider before it returns, so no focus is needed and
        // the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(wizard->HScroll1, &press);
    });
}

Plan ItemPlan(const std::string& args) {
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
    auto* item = wizard->findChild<QAction*>(QString::fromStdString(rest));
    if (!item) return Plan::Failed("no menu item " + rest);
    // trigger does nothing on a disabled item, so the state is reported here instead of the action
    // passing as done.
    if (!item->isEnabled()) return Plan::NotReady("menu item " + rest + " is disabled");
    return Plan::Do([item] { item->trigger(); });
}

// The register views' dump of any window; a wizard adds its own state.
Plan DumpPlan(const std::string& args) {
    const QString text = QString::fromStdString(args).trimmed();
    const int blank = text.indexOf(' ');
    // FindWizard is not used because it refuses windows that are not wizards. The split is the
    // same, so the file path may hold blanks.
    if (blank <= 0) return Plan::Failed("@dump needs <form> <file>");
    const QString name = text.left(blank);
    const QString file = text.mid(blank + 1).trimmed();
    QWidget* form = plat::FindShownForm(name);
    if (!form) return Plan::NotReady("no shown window " + name.toStdString());
    if (QString blocker = plat::BlockedBy(form); !blocker.isEmpty())
        return Plan::NotReady(name.toStdString() + " is blocked by " + blocker.toStdString());
    QJsonObject dump = DumpRegisterView(*form);
    if (auto* wizard = qobject_cast<WizardFrame*>(form)) {
        // On a key that both dumps have, the wizard's value replaces the general one.
        const QJsonObject own = wizard->DumpState();
        for (auto it = own.begin(); it != own.end(); ++it) dump[it.key()] = it.value();
    }
    // Written here, so that a file that cannot be written fails the action.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Plan::Failed("cannot write " + file.toStdString());
    out.write(QJsonDocument(dump).toJson(QJsonDocument::Indented));
    out.close();
    // The file is already written, so the action left to run is empty.
    return Plan::Do({});
}

} // namespace

void RegisterWizardScriptActions(plat::ScriptedUiService& service) {
    service.RegisterAction("@node", NodePlan);
    service.RegisterAction("@check", CheckPlan);
    service.RegisterAction("@element", ElementPlan);
    service.RegisterAction("@value", ValuePlan);
    service.RegisterAction("@key", KeyPlan);
    service.RegisterAction("@item", ItemPlan);
    service.RegisterAction("@dump", DumpPlan);
}

void RegisterWizardScriptActions() {
    // Set only once a scripted service was found: a call under another service leaves it false,
    // and a later call can still register.
    static bool registered = false;
    if (registered) return;
    if (auto scripted = std::dynamic_pointer_cast<plat::ScriptedUiService>(plat::CurrentUiService())) {
        RegisterWizardScriptActions(*scripted);
        registered = true;
    }
}

} // namespace tdl
