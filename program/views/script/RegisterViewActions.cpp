/*
 * Turns script lines into input on a shown register window and reports the window's state as JSON.
 * A plan function looks up the form and its target, then returns a failure, a not-ready answer or
 * a function that does the work. That function runs later, so it holds QPointers and does nothing
 * if the target has gone. Bits and hex digits go in as mouse and key events, so that the widgets'
 * own filters and locks apply. The dump differs: it writes its file while planning.
 */
#include "views/script/RegisterViewActions.h"

#include "views/controls/HexField.h"
#include "views/controls/ItemObject.h"
#include "views/controls/RegisterDisplay.h"
#include "views/controls/UI_RegisterItem.h"

#include "ui/qt/StandardUiActions.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

namespace tdl {
namespace {

using Plan = plat::ScriptedUiService::ActionPlan;

// The form named by the first word; the rest of the arguments in `rest`.
Plan FindForm(const std::string& args, const char* usage, QWidget*& form, QString& rest) {
    // The form name ends at the first blank, so it cannot contain one, while the rest may:
    // "AdvancedForm Read Configuration" gives AdvancedForm and "Read Configuration".
    const QString text = QString::fromStdString(args).trimmed();
    const int blank = text.indexOf(' ');
    if (blank <= 0) return Plan::Failed(usage);
    const QString name = text.left(blank);
    rest = text.mid(blank + 1).trimmed();
    if (rest.isEmpty()) return Plan::Failed(usage);
    // A missing or blocked window can still change, so it gives NotReady; malformed arguments give
    // Failed.
    form = plat::FindShownForm(name);
    if (!form) return Plan::NotReady("no shown window " + name.toStdString());
    if (QString blocker = plat::BlockedBy(form); !blocker.isEmpty())
        return Plan::NotReady(name.toStdString() + " is blocked by " + blocker.toStdString());
    // Carries no work: status Run tells the caller that form and rest are filled and it may go on.
    return Plan::Do({});
}

// Splits "<name...> <last>" at its last blank.
bool SplitLast(const QString& text, QString& head, QString& last) {
    // Cutting at the last blank lets a register name contain blanks, but not the last word: "HS
    // Out 3" gives "HS Out" and "3".
    const int blank = text.lastIndexOf(' ');
    if (blank <= 0) return false;
    head = text.left(blank).trimmed();
    last = text.mid(blank + 1);
    return !head.isEmpty() && !last.isEmpty();
}

// The match is exact, and of two items with the same name the first wins. -1 means none.
int16_t ItemIndexOf(const RegisterDisplay& display, const QString& name) {
    for (int16_t i = 0; i < display.ItemCount(); ++i) {
        const ItemObject* item = display.Item(i);
        if (item && QString::fromStdString(item->Name()) == name) return i;
    }
    return -1;
}

// The row that shows the register, scrolled into view when needed.
Plan RowPlan(QWidget* form, const QString& registerName, std::function<void(UI_RegisterItem&)> act) {
    auto* display = form->findChild<RegisterDisplay*>("RegisterDisplay1");
    if (!display || !display->isVisible()) return Plan::NotReady("no register display shown");
    // The index is found now, but the row is picked only when the work runs, since scrolling
    // changes which row shows which register.
    const int16_t index = ItemIndexOf(*display, registerName);
    if (index < 0) return Plan::NotReady("no register " + registerName.toStdString());
    QPointer<RegisterDisplay> target(display);
    QPointer<QScrollBar> scroll(form->findChild<QScrollBar*>("VScroll1"));
    return Plan::Do([target, scroll, index, act] {
        if (!target) return;
        const int n = target->MaxDisplayItems();
        // In view means from TopItem up to, but not including, TopItem + n: with top 10 and n 16
        // that is 10 to 25. The new position is capped at the bar's maximum, so a register near
        // the end need not become the top one.
        if (index < target->TopItem() || index >= target->TopItem() + n) {
            if (scroll) scroll->setValue(std::min<int>(index, scroll->maximum()));
        }
        // Checked again because there may be no scroll bar, or the scroll may not have brought the
        // index into view; then nothing is clicked or typed. The test also turns back every index
        // when n is 0, which keeps the modulo below from dividing by zero.
        if (index < target->TopItem() || index >= target->TopItem() + n) return;
        // Rows are reused in a ring: with n 16, register 20 is shown by row 20 % 16 = 4.
        act(*target->Row(index % n));
    });
}

// sendEvent returns only after the event is handled, so the events may live on the stack. The
// first button argument is the one that changed, the second those held afterwards, hence NoButton
// on release. A bit box toggles on the release.
void Click(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

void TypeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    // With everything selected, the first key accepted replaces the old text.
    box->selectAll();
    for (QChar ch : text) {
        // Qt's key codes for digits and capital letters equal their character codes, so f becomes
        // Key_A + 5 = Key_F and 7 stays 0x37. The event's text keeps the case as given.
        const int key = ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : ch.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(box, &release);
    }
}

Plan ProductPlan(const std::string& args) {
    QWidget* form = nullptr;
    QString product;
    if (Plan p = FindForm(args, "@product needs <form> <product>", form, product); p.status != Plan::Status::Run)
        return p;
    auto* menu = form->findChild<QMenu*>("Product");
    if (!menu) return Plan::Failed("no Product menu");
    for (QAction* item : menu->actions())
        if (item->objectName() == "ProductMenu" && plat::PlainCaption(item->text()) == product) {
            // Disabling the menu leaves the flags of its entries alone, so both are asked.
            if (!item->isEnabled() || !menu->menuAction()->isEnabled())
                return Plan::NotReady("product " + product.toStdString() + " is disabled");
            QPointer<QAction> target(item);
            return Plan::Do([target] {
                if (target) target->trigger();
            });
        }
    return Plan::NotReady("no product " + product.toStdString());
}

Plan BitPlan(const std::string& args) {
    QWidget* form = nullptr;
    QString rest, name, bitText;
    if (Plan p = FindForm(args, "@bit needs <form> <register> <bit>", form, rest); p.status != Plan::Status::Run)
        return p;
    bool ok = false;
    if (!SplitLast(rest, name, bitText)) return Plan::Failed("@bit needs <form> <register> <bit>");
    const int bit = bitText.toInt(&ok);
    // The range must hold before the row is reached, as Bit indexes its array unchecked.
    if (!ok || bit < 0 || bit > 7) return Plan::Failed("bit " + bitText.toStdString() + " is not 0 to 7");
    return RowPlan(form, name, [bit](UI_RegisterItem& row) { Click(row.Bit(bit)); });
}

Plan HexPlan(const std::string& args) {
    QWidget* form = nullptr;
    QString rest, name, text;
    if (Plan p = FindForm(args, "@hex needs <form> <register> <text>", form, rest); p.status != Plan::Status::Run)
        return p;
    if (!SplitLast(rest, name, text)) return Plan::Failed("@hex needs <form> <register> <text>");
    return RowPlan(form, name, [text](UI_RegisterItem& row) { TypeInto(row.HexField1()->TextBox(), text); });
}

Plan PressPlan(const std::string& args) {
    QWidget* form = nullptr;
    QString button;
    if (Plan p = FindForm(args, "@press needs <form> <button>", form, button); p.status != Plan::Status::Run)
        return p;
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
        // Either the object name or the caption will do. The first match decides, even when it is
        // hidden and a later one is not.
        if (b->objectName() != button && plat::PlainCaption(b->text()) != button) continue;
        if (!b->isVisible() || !b->isEnabled())
            return Plan::NotReady("button " + button.toStdString() + " is hidden or disabled");
        QPointer<QAbstractButton> target(b);
        return Plan::Do([target] {
            if (target) target->click();
        });
    }
    return Plan::NotReady("no button " + button.toStdString());
}

Plan ScrollPlan(const std::string& args) {
    QWidget* form = nullptr;
    QString value;
    if (Plan p = FindForm(args, "@scroll needs <form> <position>", form, value); p.status != Plan::Status::Run)
        return p;
    bool ok = false;
    const int position = value.toInt(&ok);
    auto* bar = form->findChild<QScrollBar*>("VScroll1");
    if (!ok || !bar) return Plan::Failed("@scroll needs a number and a register scroll bar");
    QPointer<QScrollBar> target(bar);
    return Plan::Do([target, position] {
        // A scroll bar clamps the value to its range, so too high a position lands at the end.
        if (target) target->setValue(position);
    });
}

Plan DumpPlan(const std::string& args) {
    QWidget* form = nullptr;
    QString file;
    if (Plan p = FindForm(args, "@dump needs <form> <file>", form, file); p.status != Plan::Status::Run) return p;
    // Written here, so that a file that cannot be written fails the action.
    QFile out(file);
    // FindForm has succeeded by now, so no file appears for a window that is not shown or is
    // blocked.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Plan::Failed("cannot write " + file.toStdString());
    out.write(QJsonDocument(DumpRegisterView(*form)).toJson(QJsonDocument::Indented));
    out.close();
    return Plan::Do({});
}

QString Bits(const UI_RegisterItem& row) {
    QString bits;
    // Bit 7 comes first, so value 1 reads 00000001. An emptied box adds nothing and shortens the
    // string.
    for (int i = 7; i >= 0; --i) bits += row.Bit(i)->text();
    return bits;
}

// Walks into submenus and lists only their entries, by path, such as
// Options/Preferences/AutoConnect. An entry counts as enabled only if the menu that holds it is
// too; checked entries are listed even when disabled.
void DumpMenu(QMenu* menu, const QString& path, QJsonArray& enabled, QJsonArray& checked) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QString itemPath = path + "/" + plat::PlainCaption(a->text());
        if (a->menu()) {
            DumpMenu(a->menu(), itemPath, enabled, checked);
            continue;
        }
        if (a->isEnabled() && menu->menuAction()->isEnabled()) enabled.append(itemPath);
        if (a->isChecked()) checked.append(itemPath);
    }
}

// x, y (in the form), width, height.
QJsonArray Rect(const QWidget& widget, const QWidget& form, int width = -1) {
    const QPoint at = widget.mapTo(&form, QPoint(0, 0));
    return QJsonArray{at.x(), at.y(), width < 0 ? widget.width() : width, widget.height()};
}

// Where the operator sees the headings and the columns of the top row.
QJsonObject Geometry(QWidget& form, const RegisterDisplay* display) {
    QJsonObject geometry;
    geometry["window"] = QJsonArray{form.width(), form.height()};
    if (const QScreen* screen = form.screen()) {
        const QRect available = screen->availableGeometry();
        geometry["screen"] = QJsonArray{available.width(), available.height()};
    }
    QJsonArray headings;
    // Headings must be numbered from 0 without a gap, since the first missing number ends the
    // search.
    for (int i = 0;; ++i) {
        const auto* heading = form.findChild<QLabel*>(QString("Heading%1").arg(i));
        if (!heading) break;
        headings.append(QJsonObject{{"text", heading->text()},
                                    {"rect", Rect(*heading, form)},
                                    {"textWidth", heading->fontMetrics().horizontalAdvance(heading->text())},
                                    // what its window leaves of it to be seen
                                    {"shownWidth", heading->visibleRegion().boundingRect().width()},
                                    {"visible", heading->isVisible()}});
    }
    geometry["headings"] = headings;
    if (!display) return geometry;
    geometry["display"] = Rect(*display, form);
    geometry["visibleRows"] = display->VisibleRows();
    geometry["rowsInUse"] = display->MaxDisplayItems();
    const UI_RegisterItem& top = *display->Row(display->TopRow());
    const QWidget& bits = *top.Bit(7);
    // The bits column runs from bit 7 to bit 0. QRect::right() is the last pixel inside, hence the
    // + 1: with the sizes from the row's constructor 352 + 1 - 217 = 136, eight boxes of 17.
    geometry["columns"] = QJsonArray{Rect(*top.GroupLabel(), form), Rect(*top.NameLabel(), form),
                                     Rect(bits, form, top.Bit(0)->geometry().right() + 1 - bits.x()),
                                     Rect(*top.HexField1(), form)};
    return geometry;
}

} // namespace

QJsonObject DumpRegisterView(QWidget& form) {
    QJsonObject dump;
    dump["form"] = form.objectName();
    dump["caption"] = form.windowTitle();
    if (auto* message = form.findChild<QLabel*>("Message")) dump["status"] = message->text();

    QJsonObject controls;
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
        // The object name is the JSON key, so a button without one cannot be listed.
        if (b->objectName().isEmpty()) continue;
        QJsonObject c{{"caption", b->text()}, {"enabled", b->isEnabled()}, {"visible", b->isVisible()}};
        if (b->isCheckable()) c["checked"] = b->isChecked();
        controls[b->objectName()] = c;
    }
    for (const char* name : {"TXT_KynetID", "TXT_ChannelNum"})
        if (auto* box = form.findChild<QLineEdit*>(name))
            controls[name] = QJsonObject{{"text", box->text()}, {"visible", box->isVisible()}};
    for (const char* name : {"LBL_KynetID", "TXT_ChannelLabel"})
        if (auto* label = form.findChild<QLabel*>(name))
            controls[name] = QJsonObject{{"caption", label->text()}, {"visible", label->isVisible()}};
    dump["controls"] = controls;

    QJsonArray rows;
    if (auto* display = form.findChild<RegisterDisplay*>("RegisterDisplay1"); display && display->isVisible()) {
        std::vector<UI_RegisterItem*> shown;
        for (int r = 0; r < display->MaxDisplayItems() && r < display->ItemCount(); ++r) shown.push_back(display->Row(r));
        // Row numbers are ring positions and after scrolling need not follow the screen order, so
        // the rows are sorted by their y.
        std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        for (UI_RegisterItem* row : shown)
            // The group column shows the register's address.
            rows.append(QJsonObject{{"group", QString::fromStdString(row->GroupCaption())},
                                    {"address", QString::fromStdString(row->GroupCaption())},
                                    {"name", QString::fromStdString(row->NameCaption())},
                                    {"value", QString::fromStdString(row->HexField1()->HexText())},
                                    {"bits", Bits(*row)},
                                    {"locked", row->ReadOnly()}});
        dump["top"] = display->TopItem();
        dump["registers"] = display->ItemCount();
        if (auto* bar = form.findChild<QScrollBar*>("VScroll1"))
            dump["scroll"] = QJsonObject{{"visible", bar->isVisible()}, {"maximum", bar->maximum()}};
    }
    // Written even when no display is shown, then as an empty array, unlike top, registers and
    // scroll, which are left out.
    dump["rows"] = rows;
    auto* display = form.findChild<RegisterDisplay*>("RegisterDisplay1");
    dump["geometry"] = Geometry(form, display && display->isVisible() ? display : nullptr);

    QJsonArray enabled, checked;
    // Buttons go in by object name and menu entries by path, into one list.
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
        if (b->isEnabled() && b->isVisible() && !b->objectName().isEmpty()) enabled.append(b->objectName());
    if (auto* bar = form.findChild<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu()) DumpMenu(top->menu(), plat::PlainCaption(top->text()), enabled, checked);
    dump["enabled"] = enabled;
    dump["checked"] = checked;
    return dump;
}

// The name includes the "@", and the plan gets the text that follows it, starting with the form.
void RegisterRegisterViewActions(plat::ScriptedUiService& service) {
    service.RegisterAction("@product", ProductPlan);
    service.RegisterAction("@bit", BitPlan);
    service.RegisterAction("@hex", HexPlan);
    service.RegisterAction("@press", PressPlan);
    service.RegisterAction("@scroll", ScrollPlan);
    service.RegisterAction("@dump", DumpPlan);
}

} // namespace tdl
