#pragma once
// The grid of register rows of the advanced view: a window of at most 16 rows
// over a list of register items of any length. The 16 row controls are made
// once and recycled as a ring while the host scrolls: item k, when shown,
// always sits in row k mod MaxDisplayItems. The control reports shown value
// changes (ValueChange) and a row's read request (RequestReadRegisterValue);
// it never touches the device or the register model. GUI thread only.
#include "views/controls/ItemObject.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tdl {

class UI_LineItem;
class UI_RegisterItem;

class RegisterDisplay : public QWidget, private ItemObject::Events {
    Q_OBJECT
public:
    static constexpr int kRows = 16;
    static constexpr int kTwipsPerPixel = 15;

    explicit RegisterDisplay(QWidget* parent = nullptr);
    ~RegisterDisplay() override;

    // 16 or more: 16; 1 to 15: that many rows; 0 or less: error.
    void MaxDisplayItems(int16_t n);
    int16_t MaxDisplayItems() const { return maxDisplayItems_; }
    int16_t ItemCount() const { return itemCount_; }
    // Pixels. Height is that of all rows in use; the control may be shorter
    // (it follows its window) and then shows VisibleRows of them.
    int16_t Height() const;
    int32_t Width() const;
    int16_t RowHeight() const;
    void SetRegisterPrompt(int16_t index, const std::string& prompt);
    void SetRegister(int16_t index, const std::string& name, const std::string& group, int16_t value);
    void CreateRegisters(int16_t count);
    // Direction 0 vertical; 1 (horizontal) is an error; others do nothing.
    void Scroll(uint8_t direction, int16_t value);
    void SetRegisterValue(int16_t index, int16_t value);
    void SetBitInputStatus(int16_t index, int16_t bit, int16_t status);
    void SetBitPrompt(int16_t index, int16_t bit, const std::string& prompt);
    // Rows wholly inside the control's current height (at least 1): the host
    // scrolls over ItemCount - VisibleRows positions so that the last
    // register can be brought into view.
    int16_t VisibleRows() const;
    QSize sizeHint() const override;

    // For tests and the scripted UI.
    int16_t TopItem() const { return topItem_; }
    int16_t TopRow() const { return topRow_; }
    UI_RegisterItem* Row(int r) const { return rowControls_[static_cast<size_t>(r)]; }
    const ItemObject* Item(int16_t index) const;
    // The item a row shows, or none.
    int16_t ItemIndexOfRow(int16_t row) const;
    // Rows made since the control was created (always 16).
    static int RowsCreated();

signals:
    void ValueChange(const QString& name, int32_t value);
    void RequestReadRegisterValue(const QString& name);
    // The control's height changed the number of whole rows it shows.
    void VisibleRowsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CheckItemIndex(int16_t index) const;
    void CheckDisplayItemIndex(int16_t row) const;
    bool IsItemDisplayed(int16_t index) const;
    UI_LineItem* GetDisplayRowForItem(int16_t index) const;
    ItemObject* GetItemForDisplayRow(int16_t row) const;
    static int16_t WrapIndex(int32_t a, int32_t n, int32_t d);
    void SetTabOrder(int16_t start);
    void Bind(int16_t row, int16_t item);
    void Subscribe(int16_t index);
    void OnRowValueChange(int r, int32_t value);
    void OnRowReadRequest(int r);
    void PlaceRow(int r, int top);
    int RowTop(int r) const;

    // ItemObject events of the subscribed item.
    void ValueChanged(ItemObject& item, int16_t index, int32_t value) override;
    void BitRestrictionChanged(ItemObject& item, int16_t index, int16_t bit, int16_t status) override;
    void BitPromptChanged(ItemObject& item, int16_t index, int16_t bit, const std::string& prompt) override;
    void NameTipChanged(ItemObject& item, int16_t index, const std::string& tip) override;

    std::vector<std::unique_ptr<ItemObject>> items_;
    int16_t itemCount_ = 0;
    int16_t topItem_ = 0;
    int16_t topRow_ = 0;
    std::array<UI_RegisterItem*, kRows> rowControls_{};
    std::array<UI_LineItem*, kRows> rows_{};
    int16_t maxDisplayItems_ = kRows;
    bool scrolling_ = false;
    int16_t lastScrollValue_ = 0;
    ItemObject* ehItemObject_ = nullptr;
    int16_t visibleRows_ = kRows;
};

} // namespace tdl
