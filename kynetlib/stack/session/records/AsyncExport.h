#pragma once
// Marks what the shared library exports from the asynchronous-record code;
// everything else in the library stays hidden.
#define KY_ASYNC_EXPORT __attribute__((visibility("default")))
