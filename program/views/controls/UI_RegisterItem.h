#pragma once
// One register row of the register display: group and name captions, eight
// bit boxes (bit 7 leftmost) and a hex field, kept in step. Each bit box is
// locked and coloured by its bit's access status. The row knows nothing of
// registers or devices: edits go up as ValueChange, the hex field's "Read
// Value" as RequestReadRegister. GUI thread only.
#include "views/controls/UI_LineItem.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;

namespace tdl {

class HexField;

class UI_RegisterItem : public QWidget, public UI_LineItem {
    Q_OBJECT
public:
    static constexpr int kBits = 8;
    static inline const QColor kReadOnlyColour{0, 225, 180};
    static inline const QColor kWriteOnlyColour{128, 0, 128};
    static inline const QColor kReservedColour{128, 128, 128};
    static inline const QColor kReadWriteColour{255, 255, 255};

    explicit UI_RegisterItem(QWidget* parent = nullptr);

    void NameCaption(const std::string& caption) override;
    std::string NameCaption() const override;
    void GroupCaption(const std::string& caption) override;
    std::string GroupCaption() const override;
    void MaxValue(int32_t value) override { maxValue_ = value; }
    int32_t MaxValue() const override { return maxValue_; }
    void MinValue(int32_t value) override { minValue_ = value; }
    int32_t MinValue() const override { return minValue_; }
    void TabIndex(int16_t index) override { tabIndex_ = index; }
    int16_t TabIndex() const override { return tabIndex_; }
    void Visible(bool visible) override;
    bool Visible() const override { return !isHidden(); }
    // Outside MinValue..MaxValue nothing changes.
    void value(int32_t v) override;
    int32_t value() const override;
    std::string uiType() const override { return kRegisterType; }
    int32_t Height() const override;
    int32_t Width() const override;
    bool ReadOnly() const override;
    void SetData(const std::string&, const std::string&) override {}
    std::string GetData(const std::string&, const std::string&) const override { return {}; }
    void SetNameToolTip(const std::string& text) override;
    void SetGroupToolTip(const std::string& text) override;
    void SetControlToolTip(const std::string&) override {}
    // Status flags: 1 read-only, 2 read-write, 4 write-only, 128 reserved.
    void SetBitStatus(int16_t bit, uint8_t status) override;
    void SetBitToolTip(int16_t bit, const std::string& text);

    QLineEdit* Bit(int i) const { return bits_[static_cast<size_t>(i)]; }
    HexField* HexField1() const { return hexField_; }
    QLabel* NameLabel() const { return nameLabel_; }
    QLabel* GroupLabel() const { return groupLabel_; }
    static QColor BitColour(const QLineEdit* box);

signals:
    void ValueChange(const QString& name, int32_t value);
    void RequestReadRegister();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CheckBit(int16_t bit) const;
    void OnBitClick(int i);
    void OnBitDoubleClick(int i);
    void OnBitChanged();
    void OnHexChange();

    QLabel* groupLabel_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    std::array<QLineEdit*, kBits> bits_{};
    HexField* hexField_ = nullptr;
    int32_t maxValue_ = 255;
    int32_t minValue_ = 0;
    int16_t tabIndex_ = 0;
    int suppressRelease_ = -1;  // the box whose release ends a double click
};

} // namespace tdl
