// Test program: a client of the C interface that keeps traffic going with a
// zone log running, until it is killed. It loads the library with dlopen,
// opens a zone on COM<port> (the test maps it to the simulated node's
// pseudo-terminal), starts the zone log at the path given, says "logging"
// on its output and then pings the node without end.
//   kynet_capture_traffic_client <log path> <COM port number>
#include "ClientLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <log path> <COM port number>\n", argv[0]);
        return 2;
    }
    try {
        client::ClientLibrary lib(KYNET_LIBRARY_FILE);
        CVCommMethod method{};
        method.settingType = 1;
        method.baud = 115200;
        method.utilityString = "";
        method.keepLinkOpen = 1;
        method.comID = static_cast<uint8_t>(std::atoi(argv[2]));
        uint32_t zone = 0;
        if (lib.CVInitZone(&method, nullptr, nullptr, &zone) != 0xFF000000) {
            std::fprintf(stderr, "no zone\n");
            return 3;
        }
        const uint32_t started = lib.CVStartZoneLog(&zone, argv[1], 0, 5);
        if (started != 0xFF000000) {
            std::fprintf(stderr, "no log: %x\n", started);
            return 4;
        }
        std::printf("logging\n");
        std::fflush(stdout);
        for (;;) lib.CVPingNode(&zone, 0x00123456);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 5;
    }
}
