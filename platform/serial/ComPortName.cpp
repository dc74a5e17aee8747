#include "serial/ComPortName.h"

#include "text/TextCase.h"

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace plat {

std::string ComPortName::Map(uint32_t n)
{
    if (n == 0)
        return {};
    const std::string var = "CORVANE_COM" + std::to_string(n);
    if (const char* dev = std::getenv(var.c_str()); dev && *dev)
        return dev;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string ComPortName::Resolve(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return std::string(name);
    if (name.size() < 4 || !EqualsNoCase(name.substr(0, 3), "COM"))
        return {};
    uint64_t n = 0;
    for (char ch : name.substr(3)) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return {};
        n = n * 10 + static_cast<uint64_t>(ch - '0');
        if (n > 0xFFFFFFFFu)
            return {};
    }
    return Map(static_cast<uint32_t>(n));
}

bool ComPortName::Exists(uint32_t n)
{
    const std::string path = Map(n);
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // A device node without hardware behind it (an absent UART) fails to open
    // or is no terminal: it does not count as a port. Nothing is changed on
    // the line: no settings, no lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios t {};
    const bool isTerminal = ::tcgetattr(fd, &t) == 0;
    ::close(fd);
    return isTerminal;
}

std::vector<uint32_t> ComPortName::ExistingPorts(uint32_t count)
{
    std::vector<uint32_t> found;
    for (uint32_t n = 1; n <= count && n != 0; ++n)
        if (Exists(n))
            found.push_back(n);
    return found;
}

} // namespace plat
