#pragma once
// For tests and benchmarks of network links: moves the calling process into
// a network namespace of its own, with its loop-back adapter up, so that
// fixed ports (UDP 5000) and captures on "lo" meet nothing outside the test.
// Call it before any thread is started (from a static initializer or at the
// top of main): threads started later share the namespace.
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat::testing {

struct PrivateNetwork {
    bool entered = false;
    std::string reason; // why not, when not entered

    static PrivateNetwork& Get()
    {
        static PrivateNetwork network = Enter();
        return network;
    }

private:
    static PrivateNetwork Enter()
    {
        PrivateNetwork result;
        if (::unshare(CLONE_NEWNET) != 0) {
            result.reason = std::string("no network namespace of its own (unshare: ") + std::strerror(errno) + ")";
            return result;
        }
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request {};
        std::strcpy(request.ifr_name, "lo");
        bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        if (up) {
            request.ifr_flags |= IFF_UP | IFF_RUNNING;
            up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        if (!up) {
            result.reason = std::string("loop-back adapter of the new namespace stays down: ") + std::strerror(errno);
            return result;
        }
        result.entered = true;
        return result;
    }
};

} // namespace plat::testing
