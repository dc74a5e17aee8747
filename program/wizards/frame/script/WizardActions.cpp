#include "WizardActions.h"

#include "frame/WizardFrame.h"
#include "ui/Ui.h"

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
    const auto blank = args.find(' ');
    const std::string form = args.substr(0, blank);
    rest = blank == std::string::npos ? std::string() : args.substr(args.find_first_not_of(' ', blank));
    if (rest.empty()) return Plan::Failed("missing argument after " + form);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<WizardFrame*>(w);
        if (candidate && candidate->objectName().toStdString() == form && candidate->isVisible()) {
            if (QApplication::activeModalWidget()) return Plan::NotReady("a modal window is open");
            wizard = candidate;
            return Plan::Do({});
        }
    }
    return Plan::NotReady("no wizard window " + form);
}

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
        emit wizard->TreeView1->itemClicked(node, 0);
    });
}

Plan CheckPlan(const std::string& args) {
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
    const auto blank = rest.rfind(' ');
    if (blank == std::string::npos) return Plan::Failed("@check needs <node> on|off");
    const std::string state = rest.substr(blank + 1);
    if (state != "on" && state != "off") return Plan::Failed("@check needs on or off, not " + state);
    QTreeWidgetItem* node = FindNode(*wizard->TreeView1, rest.substr(0, blank));
    if (!node) return Plan::NotReady("no tree node " + rest.substr(0, blank));
    if (!(node->flags() & Qt::ItemIsUserCheckable)) return Plan::Failed("the tree shows no check boxes");
    return Plan::Do([node, state] { node->setCheckState(0, state == "on" ? Qt::Checked : Qt::Unchecked); });
}

Plan ElementPlan(const std::string& args) {
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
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
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(wizard->HScroll1, &press);
    });
}

Plan PressPlan(const std::string& args) {
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
    auto* item = wizard->findChild<QAction*>(QString::fromStdString(rest));
    if (!item) return Plan::Failed("no menu item " + rest);
    if (!item->isEnabled()) return Plan::NotReady("menu item " + rest + " is disabled");
    return Plan::Do([item] { item->trigger(); });
}

Plan DumpPlan(const std::string& args) {
    WizardFrame* wizard = nullptr;
    std::string rest;
    if (Plan p = FindWizard(args, wizard, rest); p.status != Plan::Status::Run) return p;
    const QString file = QString::fromStdString(rest);
    return Plan::Do([wizard, file] {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        out.write(QJsonDocument(wizard->DumpState()).toJson());
    });
}

} // namespace

void RegisterWizardScriptActions(plat::ScriptedUiService& service) {
    service.RegisterAction("@node", NodePlan);
    service.RegisterAction("@check", CheckPlan);
    service.RegisterAction("@element", ElementPlan);
    service.RegisterAction("@value", ValuePlan);
    service.RegisterAction("@key", KeyPlan);
    service.RegisterAction("@press", PressPlan);
    service.RegisterAction("@dump", DumpPlan);
}

void RegisterWizardScriptActions() {
    static bool registered = false;
    if (registered) return;
    if (auto scripted = std::dynamic_pointer_cast<plat::ScriptedUiService>(plat::CurrentUiService())) {
        RegisterWizardScriptActions(*scripted);
        registered = true;
    }
}

} // namespace tdl
