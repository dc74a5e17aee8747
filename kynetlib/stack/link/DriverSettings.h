#pragma once
// The settings of one link before it is opened: which driver and frame to
// build and how to set up the port, adapter, modem line or peer.
//
// A plain value: the mediator keeps a requested and a current copy, every
// driver and frame takes its own copy when built. Never shared by reference
// across threads; no locking of its own.
#include <cstdint>

namespace ky {

// The kind of link; the same numbers name the kinds in the comm-ID listings.
enum DriverSettingType : uint32_t {
    kDriverLoopBack = 0,
    kDriverSerial = 1,
    kDriverEthernet = 2,
    kDriverParlSerial = 3, // command language over a serial port
    kDriverModem = 4,
    kDriverParlModem = 5,  // command language over a modem
    kDriverUdp = 6,
    kDriverTcp = 7,
};

class DriverSettings {
public:
    static constexpr uint32_t kTextSize = 1024; // at most 1023 characters and a NUL

    // Priorities 2 and 2, then Init(type); commId = commId for every type.
    DriverSettings(uint32_t type, uint32_t commId);
    DriverSettings(const DriverSettings& other);
    DriverSettings& operator=(const DriverSettings& other);

    // commId 0, baud 9600, no flow control, frame mode 0, text empty, type =
    // type, priorities unchanged; LLC/SNAP on for raw Ethernet. False for a
    // type above 7 (which is stored all the same).
    bool Init(uint32_t type);

    // Every field equal, the text compared character by character.
    bool operator==(const DriverSettings& other) const;
    bool operator!=(const DriverSettings& other) const { return !(*this == other); }

    uint32_t GetType() const { return type_; }
    uint32_t GetCommID() const { return commId_; }
    uint32_t GetBaud() const { return baud_; }
    uint32_t GetFlowControl() const { return flowControl_; }
    uint8_t GetFrameMode() const { return frameMode_; }
    uint8_t GetLlcSnap() const { return llcSnap_; }
    uint16_t GetRxPriority() const { return rxPriority_; }
    uint16_t GetTxPriority() const { return txPriority_; }
    const char* GetText() const { return text_; }
    const char* GetHostName() const { return text_; }
    // The text for raw Ethernet, else null.
    const char* GetAdapterName() const;
    // The parity clause of a serial port's set-up text: the text, or
    // "parity=N" when it is empty.
    const char* GetParity() const;

    // Setters refuse, with false and no change, a type they do not apply to.
    bool SetCommID(uint32_t value);     // types 1 to 7
    bool SetBaud(uint32_t value);       // types 1, 3, 4, 5
    bool SetFlowControl(uint32_t value);// types 1, 3, 4, 5
    bool SetFrameMode(uint8_t value);   // types 1, 3, 4, 5
    bool SetLlcSnap(uint8_t value);     // type 2
    // Text setters copy exactly `length` bytes and a NUL. A length above
    // 1023 is refused (false, text kept); a null source empties the text and
    // returns false.
    bool SetAdapterName(const char* bytes, uint32_t length); // type 2
    bool SetPhoneNumber(const char* bytes, uint32_t length); // types 4, 5
    bool SetHostName(const char* bytes, uint32_t length);    // types 6, 7
    bool SetText(const char* bytes, uint32_t length);        // every type
    bool SetRxPriority(uint16_t value);
    bool SetTxPriority(uint16_t value);

private:
    bool IsSerialKind() const;
    bool CopyText(const char* bytes, uint32_t length);

    uint32_t type_ = 0;
    uint32_t commId_ = 0;
    uint32_t baud_ = 9600;
    uint32_t flowControl_ = 0;
    uint8_t frameMode_ = 0;
    uint8_t llcSnap_ = 0;
    char text_[kTextSize] = {};
    uint16_t rxPriority_ = 2;
    uint16_t txPriority_ = 2;
};

} // namespace ky
