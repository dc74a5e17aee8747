#include "net/Ipv4Address.h"

#include <arpa/inet.h>

namespace plat {

uint32_t Ipv4Address::Parse(const char* text)
{
    if (text == nullptr)
        return kNone;
    in_addr parsed {};
    if (::inet_aton(text, &parsed) == 0)
        return kNone;
    return ntohl(parsed.s_addr);
}

} // namespace plat
