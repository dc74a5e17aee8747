/*
 * Carries register data between a list of items and a fixed set of recycled row widgets. A setter
 * subscribes to one item and changes it, and the item's synchronous event updates the row showing
 * it, if there is one; an edit in a row goes the other way, into the item and out as a signal.
 * Items outside the window keep their data until Scroll binds a row to them. CreateRegisters has
 * to size the list and SetRegister fill a slot before the other setters have an effect on it.
 */
#include "views/controls/RegisterDisplay.h"

#include "views/controls/UI_RegisterItem.h"

#include "error/ProgramError.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tdl {

namespace {
int g_rowsCreated = 0;
constexpr int32_t kRangeError = plat::kObjectErrorBase + 1;
} // namespace

int RegisterDisplay::RowsCreated() { return g_rowsCreated; }

RegisterDisplay::RegisterDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName("RegisterDisplay1");
    // The stored height (5655 twips) cut the last of the 16 rows to a sliver;
    // the control is as high as its rows and grows and shrinks with its window.
    resize(6105 / kTwipsPerPixel, kRows * 375 / kTwipsPerPixel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setMinimumHeight(375 / kTwipsPerPixel);
    setMaximumHeight(height());
    for (int i = 0; i < kRows; ++i) {
        auto* row = new UI_RegisterItem(this);
        ++g_rowsCreated;
        row->setObjectName(QString("UI_RegisterItem1_%1").arg(i));
        row->resize(6015 / kTwipsPerPixel, 375 / kTwipsPerPixel);
        row->move(0, i * row->height());
        row->setVisible(true);
        // The handlers capture the row number and not an item, because scrolling changes which
        // item a row shows; it is looked up when the signal arrives.
        connect(row, &UI_RegisterItem::ValueChange, this,
                [this, i](const QString&, int32_t value) { OnRowValueChange(i, value); });
        connect(row, &UI_RegisterItem::RequestReadRegister, this, [this, i] { OnRowReadRequest(i); });
        rowControls_[static_cast<size_t>(i)] = row;
        rows_[static_cast<size_t>(i)] = row;
    }
    SetTabOrder(0);
}

RegisterDisplay::~RegisterDisplay() {
    ehItemObject_ = nullptr;
    items_.clear();
    itemCount_ = 0;
}

void RegisterDisplay::MaxDisplayItems(int16_t n) {
    if (n <= 0)
        throw plat::ProgramError(kRangeError, "RegisterDisplay::MaxDisplayItems",
                                 "UI_LineItem array index of 0 is not allowed.");
    maxDisplayItems_ = n >= kRows ? int16_t(kRows) : n;
    for (int i = 0; i < kRows; ++i) rows_[static_cast<size_t>(i)]->Visible(i < maxDisplayItems_);
    setMaximumHeight(Height());
    // Without a shown window no layout hands out the new height.
    if (!isVisible()) resize(width(), Height());
    updateGeometry();
    // A new row limit can change VisibleRows without any resize event; the null event runs that
    // check and skips the base class handler.
    resizeEvent(nullptr);
}

int16_t RegisterDisplay::VisibleRows() const {
    const int rowHeight = std::max<int>(1, RowHeight());
    return static_cast<int16_t>(std::clamp<int>(height() / rowHeight, 1, maxDisplayItems_));
}

QSize RegisterDisplay::sizeHint() const { return {6105 / kTwipsPerPixel, Height()}; }

void RegisterDisplay::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    const int16_t visible = VisibleRows();
    if (visible == visibleRows_) return;
    visibleRows_ = visible;
    emit VisibleRowsChanged();
}

int16_t RegisterDisplay::Height() const { return static_cast<int16_t>(maxDisplayItems_ * RowHeight()); }

int32_t RegisterDisplay::Width() const {
    return static_cast<int32_t>(std::nearbyint(double(rowControls_[1]->width() * kTwipsPerPixel) / kTwipsPerPixel));
}

int16_t RegisterDisplay::RowHeight() const {
    return static_cast<int16_t>(
        std::nearbyint(double(rowControls_[1]->height() * kTwipsPerPixel) / kTwipsPerPixel));
}

void RegisterDisplay::CheckItemIndex(int16_t index) const {
    if (index < 0 || index >= itemCount_)
        throw plat::ProgramError(kRangeError, "RegisterDisplay::CheckItemIndex",
                                 "ItemObject array index of " + std::to_string(index) + " is out of range: 0 to " +
                                     std::to_string(itemCount_));
}

void RegisterDisplay::CheckDisplayItemIndex(int16_t row) const {
    if (row < 0 || row >= maxDisplayItems_)
        throw plat::ProgramError(kRangeError, "RegisterDisplay::CheckDisplayItemIndex",
                                 "UI_LineItem array index of " + std::to_string(row) + " is out of range: 0 to " +
                                     std::to_string(maxDisplayItems_));
}

bool RegisterDisplay::IsItemDisplayed(int16_t index) const {
    CheckItemIndex(index);
    return topItem_ <= index && index < topItem_ + maxDisplayItems_;
}

UI_LineItem* RegisterDisplay::GetDisplayRowForItem(int16_t index) const {
    CheckItemIndex(index);
    const int offset = index - topItem_;
    // With 16 rows and topItem_ 20, item 33 has offset 13 and sits in row 33 % 16 = 1.
    if (offset >= 0 && offset < maxDisplayItems_) return rows_[static_cast<size_t>(index % maxDisplayItems_)];
    return nullptr;
}

ItemObject* RegisterDisplay::GetItemForDisplayRow(int16_t row) const {
    CheckDisplayItemIndex(row);
    // Inverse of GetDisplayRowForItem. Rows numbered below m come after the turn of the ring and
    // belong to the next round of items: with topItem_ 20 and 16 rows, m is 4, so row 4 shows item
    // 16 + 4 = 20 and row 1 shows item 32 + 1 = 33.
    int q = topItem_ / maxDisplayItems_;
    const int m = topItem_ % maxDisplayItems_;
    if (topItem_ > 0 && row < m) ++q;
    const int index = q * maxDisplayItems_ + row;
    if (index < 0 || index >= itemCount_) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

int16_t RegisterDisplay::ItemIndexOfRow(int16_t row) const {
    const ItemObject* item = GetItemForDisplayRow(row);
    return item ? item->index() : int16_t(-1);
}

const ItemObject* RegisterDisplay::Item(int16_t index) const {
    CheckItemIndex(index);
    return items_[static_cast<size_t>(index)].get();
}

// Moves index a back by d on a ring of n: a = 2, n = 40, d = 5 gives -3 and then 37. n is added
// only once, so a - d must not lie below -n.
int16_t RegisterDisplay::WrapIndex(int32_t a, int32_t n, int32_t d) {
    int32_t r = a - d;
    if (n <= 0) return 0;
    if (r >= n) r %= n;
    if (r < 0) r += n;
    return static_cast<int16_t>(r);
}

// Tabs through the rows from the top of the screen down, as row numbers stop following screen
// order once the ring has turned: start 4 of 16 gives rows 4 to 15, then 0 to 3.
void RegisterDisplay::SetTabOrder(int16_t start) {
    QWidget* previous = nullptr;
    for (int i = 0; i < maxDisplayItems_; ++i) {
        const int r = (start + i) % maxDisplayItems_;
        rows_[static_cast<size_t>(r)]->TabIndex(static_cast<int16_t>(i));
        QWidget* row = rowControls_[static_cast<size_t>(r)];
        if (previous) QWidget::setTabOrder(previous, row);
        previous = row;
    }
}

void RegisterDisplay::SetRegisterPrompt(int16_t index, const std::string& prompt) {
    CheckItemIndex(index);
    ItemObject* item = items_[static_cast<size_t>(index)].get();
    if (!item) return;
    Subscribe(index);
    item->NameToolTip(prompt);
}

void RegisterDisplay::SetRegister(int16_t index, const std::string& name, const std::string& group, int16_t value) {
    CheckItemIndex(index);
    auto& entry = items_[static_cast<size_t>(index)];
    // Only an empty slot is set up here. A later call for the same index keeps the first name and
    // group, and the row takes its captions from the item, not from the arguments.
    if (!entry) {
        entry = std::make_unique<ItemObject>(static_cast<ItemObject::Events*>(this));
        // Init announces the value, but this item is not subscribed, so ValueChanged drops the
        // event and the row is filled further down.
        entry->Init(index, name, group, value, 255, 0, UI_LineItem::kRegisterType);
    }
    if (entry->UI_Type() != UI_LineItem::kRegisterType)
        entry->Init(index, name, group, value, 255, 0, UI_LineItem::kRegisterType);
    if (UI_LineItem* row = GetDisplayRowForItem(index)) {
        row->NameCaption(entry->Name());
        row->GroupCaption(entry->Group());
        row->Visible(true);
        row->MaxValue(255);
        row->MinValue(0);
        row->value(value);
        SetTabOrder(topRow_);
    }
}

void RegisterDisplay::CreateRegisters(int16_t count) {
    // Scrolls back while the old items and row count still hold, since Scroll reckons with both.
    // MaxDisplayItems then rejects a count of 0 or less before any item is dropped.
    Scroll(0, 0);
    MaxDisplayItems(count);
    // Must not outlive the items: a new item could be given the freed address and pass for the
    // subscribed one.
    ehItemObject_ = nullptr;
    items_.clear();
    itemCount_ = 0;
    itemCount_ = count;
    items_.resize(static_cast<size_t>(count));
}

// All items have this control as their listener, so this pointer is what tells a setter's change,
// which must reach the row, from one that came out of the row. Each handler clears it, so it
// serves for one event.
void RegisterDisplay::Subscribe(int16_t index) { ehItemObject_ = items_[static_cast<size_t>(index)].get(); }

void RegisterDisplay::SetRegisterValue(int16_t index, int16_t value) {
    CheckItemIndex(index);
    ItemObject* item = items_[static_cast<size_t>(index)].get();
    if (!item) return;
    Subscribe(index);
    item->value(value);
}

void RegisterDisplay::SetBitInputStatus(int16_t index, int16_t bit, int16_t status) {
    CheckItemIndex(index);
    ItemObject* item = items_[static_cast<size_t>(index)].get();
    if (!item) return;
    Subscribe(index);
    item->SetRestrictedBit(bit, status);
}

void RegisterDisplay::SetBitPrompt(int16_t index, int16_t bit, const std::string& prompt) {
    CheckItemIndex(index);
    ItemObject* item = items_[static_cast<size_t>(index)].get();
    if (!item) return;
    Subscribe(index);
    item->SetBitPrompt(bit, prompt);
}

void RegisterDisplay::ValueChanged(ItemObject& item, int16_t index, int32_t value) {
    if (&item != ehItemObject_) return;
    // Cleared before the row is written: should the row signal the new value, OnRowValueChange
    // stores it again, and the event from that second store is ignored here.
    ehItemObject_ = nullptr;
    CheckItemIndex(index);
    if (UI_LineItem* row = GetDisplayRowForItem(index)) {
        row->value(value);
        emit ValueChange(QString::fromStdString(row->NameCaption()), value);
    }
}

void RegisterDisplay::BitRestrictionChanged(ItemObject& item, int16_t index, int16_t bit, int16_t status) {
    if (&item != ehItemObject_) return;
    ehItemObject_ = nullptr;
    CheckItemIndex(index);
    // An item outside the window has no row to update; Bind reads the status from the item when it
    // scrolls in.
    if (UI_LineItem* row = GetDisplayRowForItem(index)) row->SetBitStatus(bit, static_cast<uint8_t>(status));
}

void RegisterDisplay::BitPromptChanged(ItemObject& item, int16_t index, int16_t bit, const std::string& prompt) {
    if (&item != ehItemObject_) return;
    ehItemObject_ = nullptr;
    CheckItemIndex(index);
    if (UI_LineItem* row = GetDisplayRowForItem(index))
        if (row->uiType() == UI_LineItem::kRegisterType)
            static_cast<UI_RegisterItem*>(row)->SetBitToolTip(bit, prompt);
}

void RegisterDisplay::NameTipChanged(ItemObject& item, int16_t index, const std::string& tip) {
    if (&item != ehItemObject_) return;
    ehItemObject_ = nullptr;
    CheckItemIndex(index);
    if (UI_LineItem* row = GetDisplayRowForItem(index)) row->SetNameToolTip(tip);
}

void RegisterDisplay::OnRowValueChange(int r, int32_t value) {
    // Bind writes values into the rows during a scroll; a signal raised by that is no edit and
    // must not be stored or reported.
    if (scrolling_) return;
    // Rows outside the window show no item; their edits go nowhere.
    if (r >= maxDisplayItems_) return;
    ItemObject* item = GetItemForDisplayRow(static_cast<int16_t>(r));
    if (!item) return;
    // Stored without Subscribe, so ValueChanged ignores the event and the signal goes out once,
    // from the next line.
    item->value(value);
    emit ValueChange(QString::fromStdString(item->Name()), value);
}

void RegisterDisplay::OnRowReadRequest(int r) {
    // The read names the row's caption; a row beyond the items asks nothing.
    if (r >= itemCount_) return;
    emit RequestReadRegisterValue(QString::fromStdString(rows_[static_cast<size_t>(r)]->NameCaption()));
}

void RegisterDisplay::Bind(int16_t row, int16_t index) {
    UI_RegisterItem* r = rowControls_[static_cast<size_t>(row)];
    // When the window is shorter than the rows in use, the host scrolls
    // until the last item reaches the bottom of the window: the rows below
    // the last item stand for nothing and are hidden.
    if (index < 0 || index >= itemCount_) {
        r->Visible(false);
        return;
    }
    const ItemObject* item = items_[static_cast<size_t>(index)].get();
    if (!item) return;
    r->Visible(row < maxDisplayItems_);
    r->NameCaption(item->Name());
    r->GroupCaption(item->Group());
    r->MaxValue(item->MaxValue());
    r->MinValue(item->MinValue());
    r->value(item->value());
    r->SetNameToolTip(item->NameToolTip());
    r->SetGroupToolTip(item->GroupToolTip());
    for (int16_t bit = 0; bit < 8 && bit < item->BitCount(); ++bit) {
        r->SetBitToolTip(bit, item->GetBitPrompt(bit));
        r->SetBitStatus(bit, static_cast<uint8_t>(item->GetRestrictedBit(bit)));
    }
}

void RegisterDisplay::PlaceRow(int r, int top) { rowControls_[static_cast<size_t>(r)]->move(0, top); }

int RegisterDisplay::RowTop(int r) const { return rowControls_[static_cast<size_t>(r)]->y(); }

void RegisterDisplay::Scroll(uint8_t direction, int16_t value) {
    // The destructor clears the flag on each return and on the throw below; left set, it would
    // make OnRowValueChange ignore all later edits.
    struct ScrollingFlag {
        bool& flag;
        explicit ScrollingFlag(bool& f) : flag(f) { flag = true; }
        ~ScrollingFlag() { flag = false; }
    } scrolling(scrolling_);
    if (direction == 1)
        throw plat::ProgramError(plat::kObjectErrorBase + 2, "RegisterDisplay::Scroll",
                                 "Horizontal scrolling not implemented");
    if (direction != 0) return;
    // Positive when moving back towards the first item: from 8 to 5 gives 3. The position is
    // stored even when there are no items, so the next delta starts from it.
    const int delta = lastScrollValue_ - value;
    lastScrollValue_ = value;
    const int n = maxDisplayItems_;
    const int h = RowHeight();
    // Without items there is nothing to move over.
    if (itemCount_ <= 0) return;
    // From half a window on, all rows in use are bound afresh. With 16 rows and 40 items, going
    // from 0 to 20 gives delta -20, topItem_ 20 and topRow_ 4: row 4 takes item 20 at the top, row
    // 3 item 35 at the bottom. k is not wrapped, so an index past the last item reaches Bind,
    // which hides the row.
    if (std::abs(delta) >= n / 2) {
        topItem_ = WrapIndex(topItem_, itemCount_, delta);
        topRow_ = static_cast<int16_t>(topItem_ % n);
        int r = topRow_;
        int k = topItem_;
        for (int i = 0; i < n; ++i) {
            Bind(static_cast<int16_t>(r), static_cast<int16_t>(k));
            PlaceRow(r, i * h);
            r = (r + 1) % n;
            ++k;
        }
    } else {
        // In a short move the rows shift together, and only those leaving at one end are rebound
        // at the other. With delta -1 and 16 rows of 25 pixels, the top row goes to -25 and the
        // bottom one to 350; the loop then puts the former top row at 375.
        for (int r = 0; r < n; ++r) PlaceRow(r, RowTop(r) + delta * h);
        for (int step = 0; step < std::abs(delta); ++step) {
            if (delta >= 0) {
                // The bottom row moves above the top one. topItem_ steps back before Bind, as it
                // then names the item this row takes.
                const int r = (topRow_ - 1 + n) % n;
                PlaceRow(r, RowTop(topRow_) - h);
                topItem_ = static_cast<int16_t>((topItem_ - 1 + itemCount_) % itemCount_);
                topRow_ = static_cast<int16_t>(r);
                Bind(static_cast<int16_t>(r), topItem_);
            } else {
                const int r = topRow_;
                PlaceRow(r, RowTop((topRow_ - 1 + n) % n) + h);
                // topItem_ still names the old top here, so the item coming in at the bottom is n
                // further on: from topItem_ 0 with 16 rows, row 0 takes item 16.
                Bind(static_cast<int16_t>(r), static_cast<int16_t>(topItem_ + n));
                topItem_ = static_cast<int16_t>((topItem_ + 1) % itemCount_);
                topRow_ = static_cast<int16_t>((topRow_ + 1) % n);
            }
        }
    }
    SetTabOrder(topRow_);
}

} // namespace tdl
