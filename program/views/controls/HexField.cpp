/*
 * Edits a hexadecimal number in a line edit, refusing keys that would leave an invalid text.
 * eventFilter sees each key press before the line edit does, FilterKey reduces it to a code,
 * ProspectiveText works out the text the key would leave, and IsValidText checks that against the
 * limits. The popup menu's editing items travel the same way, because SendKey delivers them as key
 * presses. Values set by the program go through HexText, which raises an error instead of refusing
 * silently.
 */
#include "views/controls/HexField.h"

#include "error/ProgramError.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace tdl {

namespace {
constexpr int kTwipsPerPixel = 15;
// Also the character code of the full stop, which is why ProspectiveText takes a separate flag for
// the Delete key.
constexpr int kDeleteKeyCode = 46;
} // namespace

HexField::HexField(QWidget* parent) : QWidget(parent) {
    setObjectName("HexField");
    // Twips divided by 15: 1305 by 375 gives 87 by 25 pixels.
    resize(1305 / kTwipsPerPixel, 375 / kTwipsPerPixel);
    txtInput_ = new QLineEdit(this);
    txtInput_->setObjectName("txtInput");
    txtInput_->setGeometry(0, 0, 1215 / kTwipsPerPixel, 285 / kTwipsPerPixel);
    txtInput_->setFrame(false);
    // Only the key filter changes the text: no drops and no built-in menu.
    txtInput_->setAcceptDrops(false);
    txtInput_->setDragEnabled(false);
    txtInput_->setContextMenuPolicy(Qt::NoContextMenu);
    txtInput_->installEventFilter(this);
    connect(txtInput_, &QLineEdit::textChanged, this, &HexField::OnTextChanged);

    mnuPopup_ = new QMenu(this);
    mnuPopup_->setObjectName("mnuPopup");
    auto add = [this](const char* name, const char* caption, auto handler) {
        QAction* action = mnuPopup_->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add("mnuPopupCut", "Cu&t", [this] { SendKey(Qt::Key_X, Qt::ControlModifier); });
    add("mnuPopupCopy", "&Copy", [this] { SendKey(Qt::Key_C, Qt::ControlModifier); });
    add("mnuPopupPaste", "&Paste", [this] { SendKey(Qt::Key_V, Qt::ControlModifier); });
    // Without a selection the Delete key would remove the character after the caret; the menu item
    // then does nothing.
    add("mnuPopupDelete", "&Delete", [this] {
        txtInput_->setFocus();
        if (!txtInput_->selectedText().isEmpty()) SendKey(Qt::Key_Delete, Qt::NoModifier);
    });
    mnuPopup_->addSeparator()->setObjectName("mnuPopupSep");
    add("mnuPopupSelectAll", "Select &All", [this] {
        txtInput_->setSelection(0, txtInput_->text().size());
        txtInput_->setFocus();
    });
    add("mnuReadSingleRegister", "Read Value", [this] { emit ReadRegister(); });
}

QFont HexField::Font() const { return txtInput_->font(); }

void HexField::Font(const QFont& font) {
    txtInput_->setFont(font);
    MarkChanged("Font");
}

void HexField::MinValue(int32_t value) {
    if (value < 0)
        throw plat::ProgramError(801, "HexField.MinValue",
                                 "Value " + std::to_string(value) + " must be greater than zero.");
    minValue_ = value;
    MarkChanged("MinValue");
}

void HexField::MaxValue(int32_t value) {
    maxValue_ = value;
    MarkChanged("MaxValue");
}

bool HexField::Locked() const { return txtInput_->isReadOnly(); }

void HexField::Locked(bool locked) {
    txtInput_->setReadOnly(locked);
    MarkChanged("Locked");
}

void HexField::BackColor(const QColor& colour) {
    QPalette palette = txtInput_->palette();
    palette.setColor(QPalette::Base, colour);
    txtInput_->setPalette(palette);
}

QColor HexField::BackColor() const { return txtInput_->palette().color(QPalette::Base); }

std::string HexField::HexText() const { return txtInput_->text().toStdString(); }

void HexField::HexText(const std::string& text) {
    // An empty text leaves the box as it is; it does not clear it.
    if (text.empty()) return;
    std::string hex = text;
    // "&H1A" is shown as 1A.
    if (hex.find("&H") != std::string::npos) hex.erase(0, 2);
    const QString digits = QString::fromStdString(hex);
    std::optional<int32_t> number = ReadHex(digits);
    // A number of up to four digits reads as 16 bits; a longer one must fit.
    if (number && digits.size() <= 4) number = static_cast<int16_t>(*number);
    // Error 800 is for a text that is no 16-bit number, 801 for one outside the field's own
    // limits. "10000" has five digits, gives 65536 and raises 800.
    if (!number || *number < -32768 || *number > 32767)
        throw plat::ProgramError(800, "HexField.Text", "Value " + hex + " is not a valid hex.");
    if (*number < minValue_ || *number > maxValue_)
        throw plat::ProgramError(801, "HexField.Text",
                                 "Value " + hex + " is not between " + std::to_string(minValue_) + " and " +
                                     std::to_string(maxValue_) + ".");
    // The digits are shown as given, leading zeros and letter case included.
    txtInput_->setText(digits);
    MarkChanged("Text");
}

void HexField::WriteProperties(QVariantMap& store) const {
    store["Font"] = txtInput_->font();
    store["Locked"] = Locked();
    store["MinValue"] = minValue_;
    store["MaxValue"] = maxValue_;
    store["Text"] = txtInput_->text();
}

// Uses the same keys as WriteProperties. Limits that are not stored become 0 and 65535; the values
// go in directly, without the setters' checks and without being marked as changed.
void HexField::ReadProperties(const QVariantMap& store) {
    txtInput_->setFont(store.contains("Font") ? store.value("Font").value<QFont>() : font());
    txtInput_->setReadOnly(store.value("Locked", false).toBool());
    minValue_ = store.value("MinValue", 0).toInt();
    maxValue_ = store.value("MaxValue", 65535).toInt();
    txtInput_->setText(store.value("Text", QString()).toString());
}

std::optional<int32_t> HexField::ReadHex(const QString& text) {
    if (text.isEmpty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (QChar c : text) {
        const int digit = QString(c).toInt(nullptr, 16);
        // toInt gives 0 for a character it cannot read, so this test is what tells "0" from "g".
        const bool isHex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!isHex) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

bool HexField::IsValidText(const QString& text) const {
    // The box may be emptied while typing, since OnTextChanged puts a 0 there.
    if (text.isEmpty()) return true;
    if (text == "-") return minValue_ < 0;
    const std::optional<int32_t> number = ReadHex(text);
    // Digits are read without a 16-bit sign here: FFFF counts as 65535.
    return number && *number >= minValue_ && *number <= maxValue_;
}

// Predicts the text without touching the line edit. With "12" and the caret between the digits,
// key "3" gives "132".
QString HexField::ProspectiveText(int key, bool deleteKey) const {
    const QString text = txtInput_->text();
    const bool hasSelection = txtInput_->hasSelectedText();
    const int start = hasSelection ? txtInput_->selectionStart() : txtInput_->cursorPosition();
    const int length = hasSelection ? static_cast<int>(txtInput_->selectedText().size()) : 0;
    // The selected part is in neither half, so any edit drops it, as the line edit itself will.
    QString left = text.left(start);
    QString right = text.mid(start + length);
    QString insert;
    if (deleteKey) {
        if (!hasSelection && !right.isEmpty()) right.remove(0, 1);
    } else if (key == 8) {
        if (!hasSelection && !left.isEmpty()) left.chop(1);
    } else if (key == 22) {
        // The whole clipboard text is inserted, so one wrong character in it refuses the whole
        // paste.
        insert = QApplication::clipboard()->text();
    } else if (key == 24) {
        // Cut leaves the selection's place empty.
    } else if (key >= 32 && key <= 126) {
        insert = QChar(key);
    } else {
        return text;
    }
    return left + insert + right;
}

// True lets the key go on to the line edit, false swallows it.
bool HexField::FilterKey(QKeyEvent* event) {
    // Undo and redo could bring back any earlier text: refused.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) return false;
    // Handled before the character codes, where 46 would be taken for a typed full stop.
    if (event->key() == Qt::Key_Delete) return IsValidText(ProspectiveText(kDeleteKeyCode, true));
    const bool control = event->modifiers() & Qt::ControlModifier;
    int code = -1;
    if (event->key() == Qt::Key_Backspace)
        code = 8;
    else if (control && event->key() == Qt::Key_V)
        code = 22;
    else if (control && event->key() == Qt::Key_X)
        code = 24;
    else if (event->matches(QKeySequence::Paste))
        code = 22;
    else if (event->matches(QKeySequence::Cut))
        code = 24;
    else if (!control && !event->text().isEmpty())
        code = event->text().at(0).unicode();
    // Navigation and the other command keys leave the text as it is.
    if (code < 0) return true;
    return IsValidText(ProspectiveText(code, false));
}

bool HexField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtInput_) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key held with Alt is the window's (a menu's letter), never a
            // character of the value: it goes on to the window untyped.
            if (key->modifiers() & Qt::AltModifier) {
                // Returning true keeps the line edit from handling the key; leaving the event
                // ignored makes Qt offer it to the parent widgets.
                key->ignore();
                return true;
            }
            // A read-only line edit changes nothing itself, so its keys skip the filter and
            // copying still works.
            if (!txtInput_->isReadOnly() && !FilterKey(key)) return true;
            break;
        }
        case QEvent::FocusIn:
            // After the click that gave the focus has placed the caret.
            QTimer::singleShot(0, txtInput_, [box = txtInput_] { box->selectAll(); });
            break;
        case QEvent::ContextMenu: {
            auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            mnuPopup_->popup(menuEvent->globalPos());
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HexField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    txtInput_->move(0, 0);
    txtInput_->resize(width(), txtInput_->height());
    // The field is always as high as its line edit. This resize calls the handler again; the
    // second pass finds equal heights and ends there.
    if (height() != txtInput_->height()) resize(width(), txtInput_->height());
}

void HexField::OnTextChanged(const QString& text) {
    // An emptied box shows 0; that is a change of its own.
    if (text.isEmpty()) txtInput_->setText("0");
    // For an emptied box this is the second signal: setText has already run this handler once for
    // the "0".
    emit Change();
}

// sendEvent delivers at once and passes through eventFilter, so a paste from the menu is checked
// like a typed one. The events can live on the stack because Qt is done with them on return.
void HexField::SendKey(int key, Qt::KeyboardModifiers modifiers) {
    txtInput_->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(txtInput_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(txtInput_, &release);
}

void HexField::MarkChanged(const QString& key) {
    // Each property name is kept once, in the order of first change.
    if (!changed_.contains(key)) changed_.append(key);
}

} // namespace tdl
