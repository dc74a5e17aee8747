#pragma once
// Test support: ends a forked child as a power cut ends a save, by SIGKILL,
// so that nothing of it cleans up, and reaps it.
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace plat::testing {

// True when the child was reaped and died of this kill, not of anything that
// ended it before (a crash, an exit).
inline bool KillChild(pid_t pid)
{
    if (pid <= 0)
        return false;
    ::kill(pid, SIGKILL);
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace plat::testing
