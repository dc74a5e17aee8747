/*
 * A plain C host, as plugin hosts are: no C++ run time at its start (the
 * program is C and links only the C library). It loads the client plugin
 * (MemoryLimitPlugin.c, which brings the library and the C++ run time) with
 * dlopen, opens the zone, then limits its own address space to what it uses
 * plus the given kilobytes (setrlimit RLIMIT_AS) and answers control lines
 * on its standard input, one answer line each:
 *   alive          (the host still runs)                    -> ok
 *   release        lets the held data callback go           -> ok
 *   await <n>      waits until n updates are received or told lost, or
 *                  nothing new came for 10 s                 -> ok | short
 *   quit           removes the callback, closes the zone, writes
 *                  "<received> <told> <warnings> <faults>" to the result
 *                  file and ends: 0 when all went well, 1 otherwise.
 * It starts by writing "host <pid>" and "ready". Ends with 2 when it cannot
 * load or start the client, 3 when a C++ run time was there before it.
 * After the limit is set it allocates nothing itself.
 *
 * Usage: kynet_memory_limit_host <plugin> <com port> <vm> <kilobytes> <heaps> <part> <result file>
 * (heaps: 0 for the C library's default, else the most heaps malloc keeps;
 * part: the node numbers the updates of each part of its burst from 0)
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

typedef int (*OpenFunction)(unsigned, unsigned, unsigned long long);
typedef void (*ReleaseFunction)(void);
typedef int (*AwaitFunction)(unsigned long long, int);
typedef int (*CloseFunction)(unsigned long long[4]);

static void Say(const char* text)
{
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = write(1, text, left);
        if (n <= 0) return;
        text += n;
        left -= (size_t)n;
    }
}

/* The process's address space in bytes (VmSize), 0 when unread. */
static unsigned long long AddressSpace(void)
{
    char text[4096];
    const int fd = open("/proc/self/status", O_RDONLY);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    const char* at = strstr(text, "VmSize:");
    return at ? strtoull(at + 7, NULL, 10) * 1024ull : 0;
}

/* The next line of standard input without its end; 0 at its end. */
static int ReadLine(char* line, size_t size)
{
    size_t used = 0;
    for (;;) {
        char c;
        if (read(0, &c, 1) != 1) return 0;
        if (c == '\n') break;
        if (used + 1 < size) line[used++] = c;
    }
    line[used] = '\0';
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 8) return 2;
    /* heaps 1: one heap for every thread, so that the limit binds at once;
     * 0: the C library's default of a heap per thread, each reserving its
     * address space ahead (counted already when the limit is set), so that
     * the limit binds once a thread's reserve is full. */
    if (atoi(argv[5]) > 0 && mallopt(M_ARENA_MAX, atoi(argv[5])) != 1) return 2;
    if (dlopen("libstdc++.so.6", RTLD_NOW | RTLD_NOLOAD) != NULL) return 3;
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == NULL) return 2;
    OpenFunction openClient = (OpenFunction)dlsym(plugin, "kynet_plugin_open");
    ReleaseFunction release = (ReleaseFunction)dlsym(plugin, "kynet_plugin_release");
    AwaitFunction await = (AwaitFunction)dlsym(plugin, "kynet_plugin_await");
    CloseFunction closeClient = (CloseFunction)dlsym(plugin, "kynet_plugin_close");
    if (!openClient || !release || !await || !closeClient) return 2;
    if (!openClient((unsigned)atoi(argv[2]), (unsigned)atoi(argv[3]), strtoull(argv[6], NULL, 10))) return 2;

    const unsigned long long used = AddressSpace();
    const struct rlimit limit = {used + strtoull(argv[4], NULL, 10) * 1024ull,
                                 used + strtoull(argv[4], NULL, 10) * 1024ull};
    if (used == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return 2;

    char line[64];
    snprintf(line, sizeof line, "host %d\nready\n", (int)getpid());
    Say(line);
    while (ReadLine(line, sizeof line)) {
        if (strcmp(line, "alive") == 0) {
            Say("ok\n");
        } else if (strcmp(line, "release") == 0) {
            release();
            Say("ok\n");
        } else if (strncmp(line, "await ", 6) == 0) {
            Say(await(strtoull(line + 6, NULL, 10), 10) ? "ok\n" : "short\n");
        } else if (strcmp(line, "quit") == 0) {
            break;
        }
    }
    unsigned long long counts[4] = {0, 0, 0, 0};
    const int closed = closeClient(counts);
    char result[128];
    const int n = snprintf(result, sizeof result, "%llu %llu %llu %llu\n", counts[0], counts[1], counts[2], counts[3]);
    const int fd = open(argv[7], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int written = fd >= 0 && n > 0 && write(fd, result, (size_t)n) == n;
    if (fd >= 0) close(fd);
    return closed && written && counts[3] == 0 ? 0 : 1;
}
