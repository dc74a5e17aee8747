/*
 * Polls a data descriptor beside an optional wake descriptor and reduces the outcome to one
 * SocketWait value.
 */
#include "net/SocketWait.h"

#include <cerrno>
#include <poll.h>

namespace plat {

SocketWait WaitReadable(int fd, int wakeFd, int timeoutMs)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    for (;;) {
        const int n = ::poll(fds, count, timeoutMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return SocketWait::Failed;
        }
        if (n == 0)
            return SocketWait::TimedOut;
        if (count == 2 && fds[1].revents != 0)
            return SocketWait::Woken;
        // poll counts a descriptor that is not open as ready, so this must come before Readable.
        if (fds[0].revents & POLLNVAL)
            return SocketWait::Failed;
        return SocketWait::Readable;
    }
}

} // namespace plat
