#pragma once
// A one-line text box that holds a hexadecimal number within a range. Every
// key, typed or sent by its context menu, is tested against the text it would
// leave, and refused when that text is no number in range; so the text is
// always readable. Tells its owner of each text change (Change) and of the
// operator's "Read Value" request (ReadRegister). GUI thread only.
#include <QFont>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QAction;
class QLineEdit;
class QMenu;

namespace tdl {

class HexField : public QWidget {
    Q_OBJECT
public:
    explicit HexField(QWidget* parent = nullptr);

    QFont Font() const;
    void Font(const QFont& font);
    int32_t MinValue() const { return minValue_; }
    // A negative value raises error 801.
    void MinValue(int32_t value);
    int32_t MaxValue() const { return maxValue_; }
    void MaxValue(int32_t value);
    bool Locked() const;
    void Locked(bool locked);
    void BackColor(const QColor& colour);
    QColor BackColor() const;
    std::string HexText() const;
    // "&H" anywhere drops the first two characters; the rest must read as a
    // 16-bit number (else 800) within MinValue..MaxValue (else 801). An empty
    // text does nothing; on an error the text stays as it was.
    void HexText(const std::string& text);
    QColor BackgroundColor() const { return BackColor(); }
    void BackgroundColor(const QColor& colour) { BackColor(colour); }

    // The property store: Font, Locked, MinValue, MaxValue, Text; a missing
    // key takes its default, and values read back skip the setters' checks.
    void WriteProperties(QVariantMap& store) const;
    void ReadProperties(const QVariantMap& store);
    // Keys whose values were set since the control was made.
    const QStringList& ChangedProperties() const { return changed_; }

    // Whether a text would be accepted by the key filter.
    bool IsValidText(const QString& text) const;
    // A hexadecimal text read as a signed 32-bit number (eight digits with the
    // top bit set read negative); nothing when it does not read.
    static std::optional<int32_t> ReadHex(const QString& text);

    QLineEdit* TextBox() const { return txtInput_; }
    QMenu* PopupMenu() const { return mnuPopup_; }

signals:
    void Change();
    void ReadRegister();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The text that key k would leave (k: character code; 8 backspace, 22
    // paste, 24 cut), or the Delete key with deleteKey set.
    QString ProspectiveText(int key, bool deleteKey) const;
    bool FilterKey(class QKeyEvent* event);
    void OnTextChanged(const QString& text);
    void SendKey(int key, Qt::KeyboardModifiers modifiers);
    void MarkChanged(const QString& key);

    QLineEdit* txtInput_ = nullptr;
    QMenu* mnuPopup_ = nullptr;
    int32_t minValue_ = 0;
    int32_t maxValue_ = 65535;
    QStringList changed_;
};

} // namespace tdl
