/*
 * A client of the library built as a plugin: a shared object linked with
 * the library, loaded by a plain C host (MemoryLimitHost.c) with dlopen, so
 * that the C++ run time comes into the process with it, as into any plugin
 * host. Its data callback holds the first update until released, then
 * checks each record: an update is the one expected next (the node numbers
 * the events of each part of a burst from 0 in the first input), a warning
 * record reads as the
 * public header says and moves the expectation on by its count.
 *
 * Threads: the callback runs on the library's delivery thread; the other
 * functions on the host's thread. After the host has limited its memory
 * nothing here allocates.
 */
#include "KynetLib.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define SUCCESS 0xFF000000u

static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t gChanged = PTHREAD_COND_INITIALIZER;
static int gHolding = 1;
static int gFirst = 1;
static unsigned long long gReceived, gTold, gWarnings, gFaults, gExpected;
static uint32_t gZone;
static uint16_t gVm;
static unsigned long long gPart;  /* the node numbers each part of a burst from 0 */

static const char kEnding[] = " updates lost: no memory to queue them";

/* The count of a warning record; a fault when it reads otherwise. */
static unsigned long long WarningCount(const struct CVAsyncData* d)
{
    const struct CVAsyncError* e = (const struct CVAsyncError*)d->data;
    char text[sizeof e->errMsg + 1];
    memset(text, 0, sizeof text);
    memcpy(text, e->errMsg, sizeof e->errMsg);
    char* end = NULL;
    const unsigned long long count = strtoull(text, &end, 10);
    if (e->errorType != 1 || e->errRefinement != 0 || e->errClass != 1 || e->errCode != 1 || d->header->to != 0 ||
        d->header->from != 0 || strcmp(end, kEnding) != 0 || e->pduLength != strlen(text) + 1 || count == 0)
        ++gFaults;
    return count;
}

static bool OnData(const struct CVAsyncData* d)
{
    pthread_mutex_lock(&gLock);
    if (d->dataType == 1) {
        const unsigned long long count = WarningCount(d);
        ++gWarnings;
        gTold += count;
        gExpected += count;
    } else {
        const struct CVAsyncUpdate* u = (const struct CVAsyncUpdate*)d->data;
        if (u->inputCount == 0 || u->inputs[0] != (uint16_t)(gExpected % gPart)) ++gFaults;
        ++gReceived;
        ++gExpected;
    }
    pthread_cond_broadcast(&gChanged);
    if (gFirst) {
        gFirst = 0;
        while (gHolding) pthread_cond_wait(&gChanged, &gLock);
    }
    pthread_mutex_unlock(&gLock);
    return true;
}

/* Opens the zone on COM<port> and registers the data callback for group vm;
 * the node sends its updates in parts of `part`, each numbered from 0. */
int kynet_plugin_open(unsigned comPort, unsigned vm, unsigned long long part)
{
    if (part == 0) return 0;
    gPart = part;
    CVCommMethod method;
    memset(&method, 0, sizeof method);
    method.settingType = 1;
    method.baud = 115200;
    method.utilityString = "";
    method.keepLinkOpen = 1;
    method.comID = (uint16_t)comPort;
    gVm = (uint16_t)vm;
    if (CVInitZone(&method, NULL, NULL, &gZone) != SUCCESS) return 0;
    return VBIRegisterAsyncCallback(&gZone, gVm, OnData) == SUCCESS;
}

void kynet_plugin_release(void)
{
    pthread_mutex_lock(&gLock);
    gHolding = 0;
    pthread_cond_broadcast(&gChanged);
    pthread_mutex_unlock(&gLock);
}

/* True once n updates are received or told lost; false when nothing new came
 * for quietSeconds before that. */
int kynet_plugin_await(unsigned long long n, int quietSeconds)
{
    pthread_mutex_lock(&gLock);
    for (;;) {
        const unsigned long long seen = gReceived + gTold;
        if (seen >= n) break;
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += quietSeconds;
        while (gReceived + gTold == seen && pthread_cond_timedwait(&gChanged, &gLock, &until) == 0) {
        }
        if (gReceived + gTold == seen) break;
    }
    const int done = gReceived + gTold >= n;
    pthread_mutex_unlock(&gLock);
    return done;
}

/* Removes the callback and closes the zone; the counts so far. */
int kynet_plugin_close(unsigned long long counts[4])
{
    const int removed = CVRemoveAsyncCallback(&gZone, 0x80000000u | gVm, OnData) == SUCCESS;
    const int closed = CVCommDestroy(&gZone) == SUCCESS;
    pthread_mutex_lock(&gLock);
    counts[0] = gReceived;
    counts[1] = gTold;
    counts[2] = gWarnings;
    counts[3] = gFaults;
    pthread_mutex_unlock(&gLock);
    return removed && closed;
}
