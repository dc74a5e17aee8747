#pragma once
// A library stack over a real serial line to a simulated node: the node on
// the master side of a pseudo-terminal, the library's serial driver and
// frame on the slave side, mapped as port COM<n> through CORVANE_COM<n>, and
// a socket manager of the test's own over a comm mediator that builds them.
#include "PtySerialTransport.h"
#include "SimNode.h"
#include "stack/core/KynetSocketManager.h"
#include "stack/link/DriverSettings.h"
#include "stack/link/KyCommMediator.h"

#include <cstdlib>
#include <string>

namespace ky::simnode {

// The base mediator with nothing to list.
class TestCommMediator : public KyCommMediator {
public:
    ~TestCommMediator() override { Close(); }
    bool GetCommIDs(uint32_t, int32_t* ids, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) ids[i] = -1;
        return false;
    }
    bool GetCommNames(uint32_t, Row*, uint32_t) override { return false; }
};

struct SerialTestRig {
    static constexpr uint32_t kLibrary = 0x00FFDFFA;
    static constexpr uint32_t kComPort = 41;

    PtySerialTransport line;
    SimNode node;
    TestCommMediator mediator;
    KynetSocketManager manager;

    explicit SerialTestRig(uint32_t nodeAddress, uint32_t baud = 115200)
        : node(line, nodeAddress), manager(kLibrary, &mediator) {
        ::setenv(("CORVANE_COM" + std::to_string(kComPort)).c_str(), line.SlavePath().c_str(), 1);
        DriverSettings settings(1, kComPort);
        settings.SetBaud(baud);
        mediator.SetSettings(settings);
    }
};

}  // namespace ky::simnode
