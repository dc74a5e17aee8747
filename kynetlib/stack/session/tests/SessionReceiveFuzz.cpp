// Received packets of any shape reach a session with a core event handler and
// the default request decoder: the core decoder, the direct-request decoder
// and the device-information dispatch all run on them.
#include "CoreMessageDecoder.h"
#include "IKynetCoreEventHandler.h"
#include "IKynetCoreRequestHandler.h"
#include "KynetSession.h"
#include "query/CVQueryHandler.h"
#include "query/DeviceInfoDispatch.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/core/tests/ScriptedLink.h"
#include "stack/core/tests/ScriptedMediator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Handlers : ky::IKynetCoreEventHandler, ky::IKynetCoreRequestHandler {
    void RxDeviceInfo(uint32_t source, const uint8_t* data, uint32_t length) override {
        ky::CVQueryHandler devices;
        ky::DispatchDeviceInfo(devices, source, data, length);
    }
};

struct Rig {
    ky::test::ScriptedLink link;
    ky::test::ScriptedMediator mediator{&link};
    ky::KynetSocketManager manager{0x00FFDFFA, &mediator};
    Handlers handlers;
    ky::KynetSession session{0x00000105, 0, &manager};
    Rig() {
        session.SetCoreEventHandler(&handlers);
        session.CreateDefaultDecoder(&handlers, 0);
        session.SetListenMode(true);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    std::vector<uint8_t> packet(data, data + size);
    // Aim the packet at the session's socket, whatever the input says.
    if (packet.size() >= 9) {
        packet[0] = 0x40;
        packet[1] = 0x00, packet[2] = 0x00, packet[3] = 0x01, packet[4] = 0x05;
        packet[5] = 0x00, packet[6] = 0xFF, packet[7] = 0xDF, packet[8] = 0xFA;
    }
    rig.link.ReceiveNow(packet);
    rig.link.ClearTransmitted();
    if (size >= 4) {
        Handlers h;
        ky::CoreMessageDecoder::DecodeReply(h, 1, data[0], data[1], static_cast<uint16_t>(data[2] << 8 | data[3]),
                                            data + 4, static_cast<uint32_t>(size - 4 > 69 ? 69 : size - 4));
    }
    return 0;
}
