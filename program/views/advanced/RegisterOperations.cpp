/*
 * Moves register values between the model, the display and the linked device. Widget signals enter
 * through Guard, which turns exceptions into a message; the transfer commands open and verify the
 * link with EnsureLink, work out a connector argument and let the register object do the transfer.
 * Failures come back as events on the sink that Listen subscribes, not as return values, so the
 * bulk loops poll the failure counter. writeOnChange_ is off while the program fills the display
 * or reads all registers, so that changes the display signals meanwhile are not written to the
 * device.
 */
#include "views/advanced/RegisterOperations.h"

#include "views/advanced/IAdvancedViewHost.h"
#include "views/controls/RegisterDisplay.h"

#include "error/ProgramError.h"
#include "model/ConnectorAddress.h"
#include "model/Globals.h"
#include "model/IConfigController.h"
#include "model/ILinkFailureReason.h"
#include "model/RegisterObject.h"
#include "text/TextCase.h"
#include "ui/BusyCursor.h"
#include "ui/Ui.h"

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <charconv>

namespace tdl {

namespace {

// The one device type that needs a target KynetID and a connector; other types connect by their
// ProductID and transfer with connector -1.
constexpr const char* kSerialKynet = "SerialKynet";

// The cast to unsigned makes a negative value give its two's complement digits instead of a minus
// sign: -1 gives FFFFFFFF. Eight digits are the longest result, so the buffer cannot run out and
// ec needs no test.
std::string HexOf(int32_t value) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint32_t>(value), 16);
    return plat::Upper(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

// "&H" and hexadecimal digits as a 32-bit number (eight digits may give a
// negative one); nothing when the text does not read.
std::optional<int32_t> ReadAmpersandHex(const std::string& text) {
    // Three characters at least, so a bare prefix is refused; ten at most, the prefix and the
    // eight digits that fill 32 bits.
    if (text.size() < 3 || text.compare(0, 2, "&H") != 0 || text.size() > 10) return std::nullopt;
    uint32_t value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char ch = text[i];
        int digit;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        else return std::nullopt;
        // "&H1A" gives 1, then 1 * 16 + 10 = 26. With eight digits at most, the unsigned value
        // cannot overflow.
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    // Eight digits with the top bit set come out negative: "&HFFFFFFFF" gives -1.
    return static_cast<int32_t>(value);
}

// A KynetID as the operator types it: "0x" and one to eight hexadecimal
// digits. An empty text is no ID (0); any other text cannot be one.
std::optional<int32_t> ReadKynetIDText(const std::string& text) {
    if (text.empty()) return 0;
    // Tested here because ParseHexText turns a text without "0x" into "&H0", which would read as a
    // valid 0 instead of as bad input.
    if (text.find("0x") == std::string::npos) return std::nullopt;
    // "0x1A" becomes "&H1A" and gives 26; "0x" alone becomes "&H", which is too short to read.
    return ReadAmpersandHex(RegisterOperations::ParseHexText(text));
}

// A decimal 16-bit number, blanks around it allowed.
std::optional<int16_t> ReadInteger16(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    // Empty or all blanks: there is no number, which callers must tell from a typed 0 or replace
    // with 0 themselves.
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(' ');
    int value = 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
    if (*begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // ptr short of end means that something other than digits follows, as in "12a". A number such
    // as 70000 fits the int and is refused by the 16-bit range.
    if (ec != std::errc() || ptr != end || value < -32768 || value > 32767) return std::nullopt;
    return static_cast<int16_t>(value);
}

// Exact match on the product name, upper and lower case included. -1 means that the product has no
// enclosure type here, and ConnectorArgument then passes no connector.
int32_t EnclosureTypeOf(const std::string& product) {
    if (product == "Tarn-HD15") return 24;
    if (product == "Wirelyn") return 1;
    if (product == "Tarnex-HD15") return 17;
    return -1;
}

} // namespace

// The record of control pointers is copied, but the host is kept by reference and must outlive
// this object. The controls must exist already, as the connections are made here. Each connection
// has this object as its context, so Qt drops it when the object goes.
RegisterOperations::RegisterOperations(IAdvancedViewHost& host, const AdvancedViewControls& controls, QObject* parent)
    : QObject(parent), host_(host), c_(controls) {
    connect(c_.BTN_Read, &QPushButton::clicked, this, [this] { Guard([this] { ReadClicked(); }); });
    connect(c_.BTN_Load, &QPushButton::clicked, this, [this] { Guard([this] { LoadClicked(); }); });
    // The handler runs on every change of the box, also the program's own.
    connect(c_.CHK_RealTime, &QCheckBox::toggled, this, [this] { Guard([this] { RealTimeClicked(); }); });
    connect(c_.VScroll1, &QScrollBar::valueChanged, this,
            [this](int value) { Guard([&] { c_.RegisterDisplay1->Scroll(0, static_cast<int16_t>(value)); }); });
    connect(c_.RegisterDisplay1, &RegisterDisplay::ValueChange, this, [this](const QString& name, int32_t value) {
        Guard([&] { OnValueChange(name.toStdString(), value); });
    });
    connect(c_.RegisterDisplay1, &RegisterDisplay::VisibleRowsChanged, this,
            [this] { Guard([this] { UpdateScrollRange(); }); });
    connect(c_.RegisterDisplay1, &RegisterDisplay::RequestReadRegisterValue, this,
            [this](const QString& name) { Guard([&] { OnRequestReadRegisterValue(name.toStdString()); }); });
}

RegisterOperations::~RegisterOperations() {
    // source_ is a plain pointer into the device; only listened_ can tell whether the device still
    // exists, so it is asked before source_ is touched.
    if (source_ && !listened_.expired()) source_->Unsubscribe(this);
}

// Both handlers turn writeOnChange_ on again, because an exception can leave FillRegisterDisplay
// between its switching off and on. Without that, later edits would no longer reach the device in
// real time.
void RegisterOperations::Guard(const std::function<void()>& body) {
    try {
        body();
    } catch (const plat::ProgramError& e) {
        writeOnChange_ = true;
        plat::Ui().Message(e.Description());
    } catch (const std::exception& e) {
        writeOnChange_ = true;
        plat::Ui().Message(e.what());
    }
}

void RegisterOperations::Listen(const std::shared_ptr<IDevice>& device) {
    // The same device again keeps its one subscription, so callers may call this before every
    // transfer. A second subscription could count one failure twice.
    if (device && listened_.lock() == device) return;
    // An expired device took its event source with it; only a living one is unsubscribed.
    if (source_ && !listened_.expired()) source_->Unsubscribe(this);
    source_ = nullptr;
    listened_.reset();
    if (!device) return;
    // The device is remembered even when it raises no transfer events. source_ is then null, and
    // its transfers leave the counters as they are.
    listened_ = device;
    source_ = dynamic_cast<IDeviceEventSource*>(device.get());
    if (source_) source_->Subscribe(this);
}

void RegisterOperations::DeviceChanged() { Listen(host_.Device()); }

// IProgress.

void RegisterOperations::SetRange(int32_t maximum, int32_t minimum) {
    // A maximum below the minimum is raised to the minimum, which leaves an empty range instead of
    // a reversed one.
    c_.ProgressBar1->setRange(minimum, std::max(minimum, maximum));
    c_.ProgressBar1->setValue(minimum);
}

// At 9 of 10, a step of 3 sets 10; at the end of the range further steps do nothing.
void RegisterOperations::TickProgress(int32_t steps) {
    // The bar refuses a value past its end, so a long step stops there.
    if (c_.ProgressBar1->maximum() > c_.ProgressBar1->value())
        c_.ProgressBar1->setValue(std::min(c_.ProgressBar1->maximum(), c_.ProgressBar1->value() + steps));
}

void RegisterOperations::Show(bool visible) { c_.ProgressBar1->setVisible(visible); }

// Link.

bool RegisterOperations::EnsureLink(bool connectLink, IDevice& device) {
    // Cleared before anything else, so that after a false answer the flag speaks of this attempt
    // and not of an earlier one.
    kynetIdRefused_ = false;
    // Subscribed before connecting, so that events from the verification below already reach the
    // counters.
    Listen(host_.Device());
    if (!connectLink) {
        if (device.IsConnected()) device.Disconnect();
        // When asked to close, true means that the link is closed, not that it is open.
        return !device.IsConnected();
    }
    // An open link skips the question for the KynetID but is still verified below, on every call.
    if (!device.IsConnected()) {
        int32_t id = GetTargetKynetID(device);
        // 0 is no target: the operator gave none, the typed text was refused, or the device has a
        // ProductID of 0. kynetIdRefused_ tells the refused text from the others.
        if (id == 0) return false;
        IConfigController* controller = host_.Controller();
        int32_t vid = controller ? controller->vid() : 0;
        device.connect(id, vid);
    }
    // Verified against the product's register at index 1; a product without
    // one raises the controller's error to the command. Without a product
    // the link cannot be verified and is closed again.
    IConfigController* controller = host_.Controller();
    auto reg = controller ? controller->GetI2CRegister(1) : nullptr;
    if (!reg || !device.VerifyCommunications(reg->BaseAddress(), reg->Address())) device.Disconnect();
    // Asks the device again instead of assuming success, since a failed verification has just
    // closed the link.
    return device.IsConnected();
}

std::string RegisterOperations::ParseHexText(const std::string& text) {
    if (text.find("0x") != std::string::npos) return "&H" + text.substr(2);
    return "&H0";
}

void RegisterOperations::LogLinkFailure(const std::string& text, IDevice& device, const char* source) {
    // The fixed text stays as it is; the log gets why, where the device can tell.
    auto* reasons = dynamic_cast<ILinkFailureReason*>(&device);
    // Devices that do not implement ILinkFailureReason, or have no reason to give, get the fixed
    // text alone in the log.
    const std::string reason = reasons ? reasons->LinkFailureReason() : std::string();
    // An error while logging is swallowed: the callers still have to tell the operator about the
    // link, and an exception here would replace that message.
    try {
        LogError(reason.empty() ? text : text + ": " + device.DeviceType() + ": " + reason, 0, source);
    } catch (...) {
    }
}

int32_t RegisterOperations::GetTargetKynetID(IDevice& device) {
    kynetIdRefused_ = false;
    // Other links never touch the KynetID field or the prompt.
    if (device.DeviceType() != kSerialKynet) return device.ProductID();
    int32_t id = 0;
    const std::string field = c_.TXT_KynetID->text().toStdString();
    // A field text that does not read counts as 0 and leads to the prompt without a complaint;
    // only an answer typed into the prompt can be refused.
    if (!field.empty()) id = ReadKynetIDText(field).value_or(0);
    if (id == 0) {
        const std::string answer = plat::Ui().InputBox(
            "Enter the KynetID of the target enclosure: (Use the format 0x123456)", "Kynet ID", "0x000000");
        // Stored before it is read, so that a good ID is found in the field next time and not
        // asked for again. A cancelled prompt empties the field and reads as 0, which is no
        // refusal.
        c_.TXT_KynetID->setText(QString::fromStdString(answer));
        if (auto parsed = ReadKynetIDText(answer)) {
            id = *parsed;
        } else {
            // The typed text is at fault, not the link: nothing is sent, and
            // no "Unable to connect" follows.
            plat::Ui().Message("Bad format for Kynet ID.  Use '0x' as the prefix next time\n\n" + answer +
                               " is not a KynetID: one is 0x and one to eight hexadecimal digits, such as 0x123456");
            // Reads as 0, so the next attempt asks again instead of meeting the bad text.
            c_.TXT_KynetID->setText("0x000000");
            kynetIdRefused_ = true;
            id = 0;
        }
    }
    return id;
}

// Sets connectorCancelled_ for a cancelled prompt and for a mistyped one, but never clears it;
// BulkConnector does that before it asks.
std::optional<int16_t> RegisterOperations::PromptConnector() {
    const std::string answer =
        plat::Ui().InputBox("Enter the 1 based number of the connector on the target enclosure:",
                            "Input Target Connector Number", "1");
    if (answer.empty()) {
        // The prompt was cancelled.
        connectorCancelled_ = true;
        return std::nullopt;
    }
    const std::optional<int16_t> n = ReadInteger16(answer);
    // The field keeps a readable answer, so a bulk operation asks once: for the next register
    // GetConnectorNumber finds the number there. An answer of 0 also reads, but counts as no
    // connector and is asked for again.
    if (n) c_.TXT_ChannelNum->setText(QString::fromStdString(answer));
    if (!n) {
        plat::Ui().Message("Bad format for connector number.");
        connectorCancelled_ = true;
        return int16_t(0);
    }
    return n;
}

// Connectors count from 1, so 0 can stand for "none": an empty, unreadable or zero field leads to
// the prompt, and a prompt without a usable answer gives 0.
int16_t RegisterOperations::GetConnectorNumber() {
    int16_t n = ReadInteger16(c_.TXT_ChannelNum->text().toStdString()).value_or(0);
    if (n == 0) n = PromptConnector().value_or(0);
    return n;
}

int16_t RegisterOperations::ConnectorArgument(IDevice& device, const RegisterObject& reg) {
    if (device.DeviceType() != kSerialKynet) return -1;
    const int16_t c = GetConnectorNumber();
    IConfigController* controller = host_.Controller();
    const int32_t type = EnclosureTypeOf(controller ? controller->deviceName() : std::string());
    // Without an enclosure type or a connector number there is nothing to calculate from, and the
    // transfer names no connector.
    if (type < 0 || c == 0) return -1;
    return CalculateASPI(c, &reg, type);
}

// ConnectorArgument answers -1 both when the link needs no connector and when the operator
// cancelled the prompt. The flag, cleared before each call, tells the two apart: the first goes on
// with -1, the second ends the loop.
std::optional<int16_t> RegisterOperations::BulkConnector(IDevice& device, const RegisterObject& reg) {
    connectorCancelled_ = false;
    const int16_t c = ConnectorArgument(device, reg);
    if (connectorCancelled_) return std::nullopt;
    return c;
}

// Display.

void RegisterOperations::FillRegisterDisplay() {
    IConfigController* controller = host_.Controller();
    if (!controller) return;
    // Off while the rows are filled: a ValueChange from the display would otherwise make
    // OnValueChange write the model's values back to the device when real-time update is on.
    writeOnChange_ = false;
    RegisterDisplay& display = *c_.RegisterDisplay1;
    const int16_t n = controller->GetI2CRegisterCount();
    display.CreateRegisters(n);
    for (int16_t i = 0; i < n; ++i) {
        auto reg = controller->GetI2CRegister(i);
        // The display takes 16-bit values, so a register value of 65535 is handed over as -1; the
        // bits are the same.
        display.SetRegister(i, reg->Name(), HexOf(reg->Address()), static_cast<int16_t>(reg->value()));
        if (!reg->Description().empty()) display.SetRegisterPrompt(i, reg->Description());
        for (int16_t b = 0; b < reg->MaxBits(); ++b) {
            display.SetBitInputStatus(i, b, reg->GetBitFlags(b));
            const std::string prompt = reg->GetBitDescription(b);
            if (!prompt.empty()) display.SetBitPrompt(i, b, prompt);
        }
    }
    c_.VScroll1->setValue(0);
    UpdateScrollRange();
    writeOnChange_ = true;
    modified_ = false;
    // Only a request: the display may still be hidden, and then UpdateUI fits the window once it
    // has shown the rows.
    fitPending_ = true;
    FitWindowToRows();
}

void RegisterOperations::FitWindowToRows() {
    RegisterDisplay& display = *c_.RegisterDisplay1;
    // A hidden display keeps the request pending. Once done, it is not repeated before the next
    // fill, so a size the operator chooses later stays.
    if (!fitPending_ || display.isHidden()) return;
    fitPending_ = false;
    QWidget* window = display.window();
    // Makes the layout take in the new rows now; otherwise the size hints below could still be
    // those from before the fill.
    if (QLayout* layout = window->layout()) layout->activate();
    // The layouts ask for every row in use (the display's size hint).
    QSize wanted = window->sizeHint().expandedTo(window->minimumSizeHint());
    if (const QScreen* screen = window->screen()) {
        // The title bar and borders lie outside the window's own size and must fit on the screen
        // too.
        const QSize frame = window->frameGeometry().size() - window->geometry().size();
        wanted = wanted.boundedTo(screen->availableGeometry().size() - frame);
    }
    // Each direction only grows: a window of 1000 by 600 that wants 800 by 900 becomes 1000 by
    // 900.
    const QSize size = window->size().expandedTo(wanted);
    if (size != window->size()) window->resize(size);
}

// The scroll bar reaches the position that shows the last register in the
// bottom row the window shows wholly, however high the window is.
void RegisterOperations::UpdateScrollRange() {
    const RegisterDisplay& display = *c_.RegisterDisplay1;
    const int visible = display.VisibleRows();
    if (display.ItemCount() > visible) {
        // With 40 registers and 16 visible rows the maximum is 24, and the last page shows
        // registers 24 to 39 counted from 0.
        c_.VScroll1->setMaximum(display.ItemCount() - visible);
        // A page keeps one row of the last one in view (15 of 16 rows).
        c_.VScroll1->setPageStep(std::max(1, visible - 1));
        c_.VScroll1->show();
    } else {
        // Back to the top before hiding: the change of value scrolls the display, and without the
        // bar the operator could not reach rows scrolled out of view.
        c_.VScroll1->setValue(0);
        c_.VScroll1->hide();
    }
}

// An empty name refreshes every row, a name only its own. The values come from the model; nothing
// is read from the device.
void RegisterOperations::RefreshRegisterValues(const std::string& name) {
    IConfigController* controller = host_.Controller();
    if (!controller) return;
    if (host_.IsSecondaryView()) SetMenusEnabled(false);
    RegisterDisplay& display = *c_.RegisterDisplay1;
    if (!name.empty()) {
        auto reg = controller->GetI2CRegisterByName(name);
        const int16_t index = controller->GetI2CRegisterIndex(name);
        // The display may hold fewer rows than the model has registers, so the index is checked
        // against both ends.
        if (reg && index >= 0 && index < display.ItemCount())
            display.SetRegisterValue(index, static_cast<int16_t>(reg->value()));
        return;
    }
    // The smaller count, as the display may have been filled when the model had another number of
    // registers.
    const int16_t n = std::min(controller->GetI2CRegisterCount(), display.ItemCount());
    for (int16_t i = 0; i < n; ++i)
        display.SetRegisterValue(i, static_cast<int16_t>(controller->GetI2CRegister(i)->value()));
}

// kind 0 refreshes all registers, 1 the named register, and 2 the registers that hold the named
// property's bits. Another kind only shows the display and fits the window.
void RegisterOperations::UpdateUI(int32_t kind, const std::string& name) {
    if (!host_.IsViewVisible()) return;
    IConfigController* controller = host_.Controller();
    if (!controller) return;
    c_.RegisterDisplay1->setVisible(true);
    FitWindowToRows();
    try {
        if (kind == 0) {
            RefreshRegisterValues({});
        } else if (kind == 1) {
            if (name.empty()) return;
            if (auto reg = controller->GetI2CRegisterByName(name)) RefreshRegisterValues(reg->Name());
        } else if (kind == 2) {
            if (name.empty()) return;
            auto property = controller->GetPropertyByName(name);
            if (!property) return;
            // A property's bits may be spread over several registers, so the parent register of
            // each bitset is refreshed. Two bitsets in one register refresh it twice, with the
            // same result.
            for (int16_t i = 0; i < property->BitsetCount(); ++i) {
                auto bitset = property->GetBitset(i);
                if (!bitset) continue;
                if (auto reg = controller->GetI2CRegisterByName(bitset->ParentRegister())) RefreshRegisterValues(reg->Name());
            }
        }
    } catch (const std::exception&) {
        // A register or property that is not there ends the update quietly.
        if (kind == 0) throw;
    }
}

// Transfers.

bool RegisterOperations::OverFailureLimit(const char* doing) {
    // Five failures still pass; the sixth makes this true and shows the message.
    if (failureCount_ <= DEF_MAX_I2C_FAIL_COUNT) return false;
    // Starts the count afresh, so that a loop that follows, such as the resend in
    // WriteAllRegisters, does not stop at once on the old failures.
    failureCount_ = 0;
    IConfigController* controller = host_.Controller();
    plat::Ui().Message(std::string("Exceeded DEF_MAX_I2C_FAIL_COUNT of ") + "5" + " while " + doing + " " +
                           (controller ? controller->deviceName() : std::string()),
                       plat::MsgButtons::OK, "Tindrel-Communication Failure");
    return true;
}

void RegisterOperations::ReadAllRegisters() {
    IConfigController* controller = host_.Controller();
    std::shared_ptr<IDevice> device = host_.Device();
    if (!controller || !device) return;
    if (!EnsureLink(true, *device)) {
        // The prompt has already told the operator what was wrong with the typed text; a second
        // message would blame the link.
        if (kynetIdRefused_) return;
        const std::string text = "Unable to connect or verify communications to device " + controller->deviceName() +
                                 " on " + device->DeviceType();
        LogLinkFailure(text, *device, "AdvancedForm::ReadAllRegisters");
        plat::Ui().Message(text);
        return;
    }
    writeOnChange_ = false;
    // Cleared after EnsureLink, so that failures counted during the verification are not charged
    // to the loop.
    failureCount_ = 0;
    successCount_ = 0;
    plat::BusyCursor busy;
    controller->SetProgressBar(this);
    Show(true);
    // Runs on every way out, exceptions included: the progress bar goes and edits are written
    // again.
    struct Done {
        RegisterOperations& ops;
        ~Done() {
            ops.Show(false);
            ops.writeOnChange_ = true;
        }
    } done{*this};
    const int16_t n = controller->GetI2CRegisterCount();
    SetRange(n, 0);
    for (int16_t i = 0; i < n; ++i) {
        auto reg = controller->GetI2CRegister(i);
        std::optional<int16_t> connector = BulkConnector(*device, *reg);
        // The operator gave no connector: the loop ends, but what was read so far is still shown
        // below.
        if (!connector) break;
        reg->ReadValue(*device, *connector);
        TickProgress(1);
        if (OverFailureLimit("reading")) break;
    }
    // Must stay inside the lifetime of done: writeOnChange_ is still off, so showing the values
    // that were just read does not write them back.
    RefreshRegisterValues({});
}

void RegisterOperations::WriteAllRegisters() {
    IConfigController* controller = host_.Controller();
    std::shared_ptr<IDevice> device = host_.Device();
    if (!controller || !device) return;
    // Returns without a message, as LoadClicked checks the link first and reports a failure
    // itself.
    if (!EnsureLink(true, *device)) return;
    plat::BusyCursor busy;
    controller->SetProgressBar(this);
    Show(true);
    // Hides the bar on each return below, also when the operator declines the resend.
    struct Hide {
        RegisterOperations& ops;
        ~Hide() { ops.Show(false); }
    } hide{*this};
    failureCount_ = 0;
    successCount_ = 0;
    const int16_t n = controller->GetI2CRegisterCount();
    SetRange(n, 0);
    int32_t written = 0;
    bool stopped = false;
    for (int16_t i = 0; i < n && !stopped; ++i) {
        auto reg = controller->GetI2CRegister(i);
        // The first pass sends only the registers whose value is not yet in the device; the resend
        // below sends them all.
        if (reg->IsDirty()) {
            std::optional<int16_t> connector = BulkConnector(*device, *reg);
            if (!connector) break;
            reg->WriteValue(*device, *connector);
            TickProgress(1);
            ++written;
        }
        // Tested for skipped registers too, which is harmless because the count only moves with
        // transfers.
        stopped = OverFailureLimit("writing");
    }
    if (written != 0) {
        host_.UpdateAllViews(0, {});
    } else {
        if (plat::Ui().Message("No register data to write, application is in sync with device.  Resend all anyway?",
                               plat::MsgButtons::YesNo) != plat::MsgAnswer::Yes)
            return;
        for (int16_t i = 0; i < n; ++i) {
            auto reg = controller->GetI2CRegister(i);
            std::optional<int16_t> connector = BulkConnector(*device, *reg);
            if (!connector) break;
            reg->WriteValue(*device, *connector);
            TickProgress(1);
            if (OverFailureLimit("writing")) break;
        }
    }
    // Closes the link again when real-time update is off.
    RealTimeClicked();
    host_.UpdateAllViews(0, {});
}

void RegisterOperations::SetCommandsEnabled(bool flag) {
    c_.BTN_Load->setEnabled(flag);
    c_.BTN_Read->setEnabled(flag);
    // A secondary view never gets the real-time box, whatever the flag says.
    c_.CHK_RealTime->setEnabled(flag && !host_.IsSecondaryView());
}

void RegisterOperations::SetMenusEnabled(bool flag) {
    // Disabling a menu's own action greys its title in the menu bar. Entries that were not built
    // are null and skipped.
    for (QMenu* menu : {c_.File, c_.Product, c_.Options, c_.Communication, c_.Help})
        if (menu) menu->menuAction()->setEnabled(flag);
}

// Handlers.

void RegisterOperations::ReadClicked() {
    const bool realTime = c_.CHK_RealTime->isChecked();
    const bool own = !host_.IsSecondaryView();
    // Real-time update pauses during the read. If the box was ticked, this runs RealTimeClicked,
    // which closes the link; the read then opens and verifies it anew.
    if (own) c_.CHK_RealTime->setChecked(false);
    try {
        ReadAllRegisters();
    } catch (...) {
        // Restored before the exception travels on to Guard; otherwise a failed read would leave
        // real-time update switched off.
        if (own) c_.CHK_RealTime->setChecked(realTime);
        throw;
    }
    if (own) c_.CHK_RealTime->setChecked(realTime);
}

void RegisterOperations::LoadClicked() {
    IConfigController* controller = host_.Controller();
    std::shared_ptr<IDevice> device = host_.Device();
    if (!controller || !device) return;
    if (!EnsureLink(true, *device)) {
        if (kynetIdRefused_) return;
        const std::string text = "Failed to connect to " + controller->deviceName();
        LogLinkFailure(text, *device, "AdvancedForm::LoadClicked");
        // A failed link goes to the status bar here, not to a message box as in ReadAllRegisters.
        host_.DisplayStatusMessage(text);
    } else
        WriteAllRegisters();
}

void RegisterOperations::RealTimeClicked() {
    std::shared_ptr<IDevice> device = host_.Device();
    if (!device) return;
    if (c_.CHK_RealTime->isChecked()) {
        // Clearing the box raises toggled again, so this handler runs a second time, nested, and
        // its other branch makes sure the link is closed.
        if (!EnsureLink(true, *device)) c_.CHK_RealTime->setChecked(false);
    } else {
        EnsureLink(false, *device);
    }
}

void RegisterOperations::OnRequestReadRegisterValue(const std::string& name) {
    IConfigController* controller = host_.Controller();
    std::shared_ptr<IDevice> device = host_.Device();
    if (!controller || !device) return;
    auto reg = controller->GetI2CRegisterByName(name);
    if (!reg) return;
    failureCount_ = 0;
    successCount_ = 0;
    if (EnsureLink(true, *device)) {
        // A single-register read names no connector and asks for none.
        int16_t connector = -1;
        reg->ReadValue(*device, connector);
    }
    if (failureCount_ < 1) {
        // The link stays open after a single read only while real-time update needs it.
        if (!c_.CHK_RealTime->isChecked()) EnsureLink(false, *device);
        RefreshRegisterValues(reg->Name());
        host_.UpdateAllViews(1, name);
    } else {
        failureCount_ = 0;
    }
}

void RegisterOperations::OnValueChange(const std::string& name, int32_t value) {
    modified_ = true;
    IConfigController* controller = host_.Controller();
    if (!controller) return;
    auto reg = controller->GetI2CRegisterByName(name);
    if (!reg) return;
    // Kept for two uses: to put back when the model refuses the new value, and to tell a real
    // change from a repeated value.
    const int32_t old = reg->value();
    try {
        reg->value(value);
    } catch (const plat::ProgramError&) {
        // With the old value back, the comparison below sees no change, so a refused entry does
        // not count as typed.
        reg->value(old);
    }
    // A refresh shows the settings' own value; only a typed one changes them.
    if (reg->value() != old) host_.ValueTyped();
    if (!writeOnChange_) return;
    // A secondary view sends only real changes; any other view also sends a value equal to the one
    // the model holds.
    if (c_.CHK_RealTime->isChecked() && (reg->value() != old || !host_.IsSecondaryView())) {
        std::shared_ptr<IDevice> device = host_.Device();
        if (!device) return;
        // The link is not opened here: it has been open since the box was ticked. Only the event
        // subscription is brought up to date, so that this write is counted.
        Listen(device);
        failureCount_ = 0;
        successCount_ = 0;
        int16_t connector = ConnectorArgument(*device, *reg);
        reg->WriteValue(*device, connector);
        host_.UpdateAllViews(1, name);
    }
}

} // namespace tdl
