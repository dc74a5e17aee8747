/*
 * Asks the kernel for an adapter's link-layer address through an ioctl; the datagram socket merely
 * gives the ioctl a descriptor and sends nothing.
 */
#include "net/HardwareAddress.h"

#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

bool ReadHardwareAddress(const std::string& adapter, MacAddress& address)
{
    // ifr_name holds IFNAMSIZ bytes with the terminator, which the zeroed request supplies after
    // the copy.
    if (adapter.empty() || adapter.size() >= IFNAMSIZ)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request {};
    std::memcpy(request.ifr_name, adapter.c_str(), adapter.size());
    const bool ok = ::ioctl(fd, SIOCGIFHWADDR, &request) == 0;
    ::close(fd);
    if (!ok)
        return false;
    std::memcpy(address.data(), request.ifr_hwaddr.sa_data, address.size());
    return true;
}

} // namespace plat
