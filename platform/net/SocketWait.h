#pragma once
// Waits until a descriptor is readable or a wake descriptor is signalled,
// so that a receive loop can always be ended from another thread.
namespace plat {

enum class SocketWait { Readable, Woken, TimedOut, Failed };

// timeoutMs < 0 waits without limit. The wake descriptor wins when both are
// ready. A descriptor that reports an error or hang-up counts as readable
// (the read then tells what happened).
SocketWait WaitReadable(int fd, int wakeFd, int timeoutMs);

} // namespace plat
