/*
 * Builds a row of labels, bit boxes and a hex field and keeps the two forms of the value in step,
 * with the hex text as the source. A click or typed digit changes a box, OnBitChanged turns the
 * boxes into hex text, and the field's Change signal leads to OnHexChange, which rewrites the
 * boxes and emits ValueChange. A value set by the caller joins the same path at the hex text. The
 * boxes' own text signals are not connected, so rewriting them starts no loop.
 */
#include "views/controls/UI_RegisterItem.h"

#include "views/controls/HexField.h"

#include "error/ProgramError.h"
#include "model/BitConversions.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <cmath>

namespace tdl {

namespace {
constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) { return twips / kTwipsPerPixel; }

// The cast to unsigned turns a negative value into its two's complement, so -1 gives FFFFFFFF and
// not a minus sign. There is no padding: 5 gives "5".
QString HexOf(int32_t v) { return QString::number(static_cast<uint32_t>(v), 16).toUpper(); }
} // namespace

UI_RegisterItem::UI_RegisterItem(QWidget* parent) : QWidget(parent) {
    setObjectName("UI_RegisterItem");
    resize(Px(6135), Px(390));
    QFont small = font();
    small.setPointSizeF(8.25);
    setFont(small);
    groupLabel_ = new QLabel("Label1", this);
    groupLabel_->setObjectName("GroupLabel");
    groupLabel_->setGeometry(0, 0, Px(855), Px(255));
    nameLabel_ = new QLabel("Label2", this);
    nameLabel_->setObjectName("NameLabel");
    nameLabel_->setGeometry(Px(960), 0, Px(2775), Px(255));
    // Bit i sits 255 twips left of bit i - 1: bit 0 at 5040 / 15 = 336 pixels, bit 7 at 3255 / 15
    // = 217. The name label reaches to pixel 249, so the boxes must be created after it to lie on
    // top.
    for (int i = 0; i < kBits; ++i) {
        auto* box = new QLineEdit("0", this);
        box->setObjectName(QString("Bit%1").arg(i));
        box->setGeometry(Px(5040 - i * 255), 0, Px(255), Px(285));
        box->setFrame(false);
        box->setAlignment(Qt::AlignCenter);
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->setAcceptDrops(false);
        box->setAutoFillBackground(true);
        box->installEventFilter(this);
        bits_[static_cast<size_t>(i)] = box;
    }
    hexField_ = new HexField(this);
    hexField_->setObjectName("HexField1");
    hexField_->Font(small);
    hexField_->setGeometry(Px(5520), 0, Px(375), Px(285));
    hexField_->MaxValue(255);
    hexField_->MinValue(0);
    hexField_->HexText("00");
    connect(hexField_, &HexField::Change, this, &UI_RegisterItem::OnHexChange);
    connect(hexField_, &HexField::ReadRegister, this, &UI_RegisterItem::RequestReadRegister);
    // Tab order: group, name, bits, hex field.
    QWidget* previous = bits_[7];
    for (int i = 6; i >= 0; --i) {
        setTabOrder(previous, bits_[static_cast<size_t>(i)]);
        previous = bits_[static_cast<size_t>(i)];
    }
    setTabOrder(previous, hexField_->TextBox());
}

void UI_RegisterItem::NameCaption(const std::string& caption) { nameLabel_->setText(QString::fromStdString(caption)); }
std::string UI_RegisterItem::NameCaption() const { return nameLabel_->text().toStdString(); }
void UI_RegisterItem::GroupCaption(const std::string& caption) { groupLabel_->setText(QString::fromStdString(caption)); }
std::string UI_RegisterItem::GroupCaption() const { return groupLabel_->text().toStdString(); }

// A child hidden by its own call stays hidden when its parent is shown, so these children are
// switched one by one. The hex field is not switched here and follows the row.
void UI_RegisterItem::Visible(bool visible) {
    setVisible(visible);
    for (QLineEdit* box : bits_) box->setVisible(visible);
    nameLabel_->setVisible(visible);
    groupLabel_->setVisible(visible);
}

void UI_RegisterItem::value(int32_t v) {
    if (v < minValue_ || v > maxValue_) return;
    hexField_->HexText(HexOf(v).toStdString());
}

int32_t UI_RegisterItem::value() const {
    return HexField::ReadHex(QString::fromStdString(hexField_->HexText())).value_or(0);
}

int32_t UI_RegisterItem::Height() const { return height() * kTwipsPerPixel; }

// Adds up the columns instead of taking the widget's width. With the constructor's sizes that is
// 25 + 185 + 57 + 8 * 17 = 403 pixels, or 6045 twips, while the row itself is 409 pixels wide.
int32_t UI_RegisterItem::Width() const {
    const double twips = (hexField_->width() + nameLabel_->width() + groupLabel_->width() + 8.0 * bits_[0]->width()) *
                         kTwipsPerPixel;
    return static_cast<int32_t>(std::lround(twips));
}

bool UI_RegisterItem::ReadOnly() const { return hexField_->Locked(); }

void UI_RegisterItem::SetNameToolTip(const std::string& text) { nameLabel_->setToolTip(QString::fromStdString(text)); }
void UI_RegisterItem::SetGroupToolTip(const std::string& text) { groupLabel_->setToolTip(QString::fromStdString(text)); }

// Must run before bit is used as an index. Too high and negative raise different error codes.
void UI_RegisterItem::CheckBit(int16_t bit) const {
    if (bit >= kBits)
        throw plat::ProgramError(plat::kObjectErrorBase + 1, "UI_RegisterItem::SetBitStatus",
                                 "Bit index of " + std::to_string(bit) + " out of range. Range is 0 to 7");
    if (bit < 0) throw plat::ProgramError(plat::kErrSubscript, "Tindrel", "Subscript out of range");
}

QColor UI_RegisterItem::BitColour(const QLineEdit* box) { return box->palette().color(QPalette::Base); }

void UI_RegisterItem::SetBitStatus(int16_t bit, uint8_t status) {
    CheckBit(bit);
    bool locked = false;
    QColor colour(0, 0, 0);
    // Each match overwrites the one before, so priority rises from 1 through 4 and 128 to 2.
    // Status 3 therefore ends unlocked and white, and 129 locked and grey. Status 0 matches
    // nothing and leaves the box editable on black.
    if (status & 1) locked = true, colour = kReadOnlyColour;
    if (status & 4) locked = false, colour = kWriteOnlyColour;
    if (status & 128) locked = true, colour = kReservedColour;
    if (status & 2) locked = false, colour = kReadWriteColour;
    QLineEdit* box = bits_[static_cast<size_t>(bit)];
    box->setReadOnly(locked);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    box->setPalette(palette);
    // One editable bit is enough to keep the hex field open. When all are locked, the field takes
    // the colour of the bit set last, so the order of calls shows.
    bool allLocked = true;
    for (QLineEdit* b : bits_) allLocked = allLocked && b->isReadOnly();
    hexField_->Locked(allLocked);
    hexField_->BackColor(allLocked ? colour : kReadWriteColour);
}

void UI_RegisterItem::SetBitToolTip(int16_t bit, const std::string& text) {
    CheckBit(bit);
    bits_[static_cast<size_t>(bit)]->setToolTip(QString::fromStdString(text));
}

bool UI_RegisterItem::eventFilter(QObject* watched, QEvent* event) {
    int i = 0;
    while (i < kBits && bits_[static_cast<size_t>(i)] != watched) ++i;
    if (i == kBits) return QWidget::eventFilter(watched, event);
    QLineEdit* box = bits_[static_cast<size_t>(i)];
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (box->isReadOnly()) return true;
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab moves on; Delete may empty the box; "0" and "1" set it; the rest is discarded.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete) return false;
        const QString text = key->text();
        if (text == "0" || text == "1") {
            box->setText(text);
            OnBitChanged();
        }
        return true;
    }
    case QEvent::MouseButtonPress:
        // A new press drops a suppression whose release never came, which would otherwise swallow
        // this click.
        suppressRelease_ = -1;
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        if (suppressRelease_ == i) {
            suppressRelease_ = -1;
            break;
        }
        if (!box->isReadOnly()) OnBitClick(i);
        break;
    case QEvent::MouseButtonDblClick:
        if (box->isReadOnly()) return true;
        // Qt sends press, release, double click, release. The first release has already toggled
        // the bit, so the second is marked to be skipped; otherwise a double click would end where
        // it began.
        suppressRelease_ = i;
        OnBitDoubleClick(i);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void UI_RegisterItem::OnBitClick(int i) {
    QLineEdit* box = bits_[static_cast<size_t>(i)];
    QString text = box->text();
    if (text.size() > 1) text = text.left(1);
    if (text == "0")
        text = "1";
    else if (text == "1")
        text = "0";
    else {
        box->setText(text);
        return;
    }
    box->setText(text);
    OnBitChanged();
}

void UI_RegisterItem::OnBitDoubleClick(int i) {
    bits_[static_cast<size_t>(i)]->deselect();
    OnBitChanged();
}

void UI_RegisterItem::OnBitChanged() {
    std::string bitString;
    for (int i = kBits - 1; i >= 0; --i) {
        const QString text = bits_[static_cast<size_t>(i)]->text();
        // A box emptied with Delete adds no character, so the string can be shorter than eight.
        if (!text.isEmpty()) bitString += text.at(0).toLatin1();
    }
    try {
        hexField_->HexText(HexOf(BitStringToByte(bitString)).toStdString());
    } catch (const std::exception&) {
        // A bit string that does not convert leaves the hex field as it is.
    }
}

// Unreadable hex text counts as 0, so the boxes go to zero and 0 is reported. The boxes show one
// byte, 5A giving 01011010 from bit 7 down, while ValueChange carries the whole number.
void UI_RegisterItem::OnHexChange() {
    const int32_t v = HexField::ReadHex(QString::fromStdString(hexField_->HexText())).value_or(0);
    const std::vector<uint8_t> bytes = IntToBytes(static_cast<int16_t>(v));
    const std::vector<bool> bits = ByteToBits(bytes.at(0));
    for (int i = 0; i < kBits; ++i) bits_[static_cast<size_t>(i)]->setText(bits[static_cast<size_t>(i)] ? "1" : "0");
    emit ValueChange(nameLabel_->text(), v);
}

} // namespace tdl
