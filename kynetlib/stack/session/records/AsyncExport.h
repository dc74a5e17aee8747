/*
 * What the records of the public interface share, in C and C++ alike: the
 * mark of what the shared library exports from the asynchronous-record code
 * (everything else in the library stays hidden), and the zeroing of record
 * fields that C++ callers get (C callers zero a record themselves; the
 * layout is the same).
 */
#ifndef KYNETLIB_ASYNCEXPORT_H
#define KYNETLIB_ASYNCEXPORT_H

#define KY_ASYNC_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define KY_RECORD_ZERO = {}
#else
#define KY_RECORD_ZERO
#endif

#endif
