#pragma once
// Marks what the shared library exports from the model.
#define KY_LSM_EXPORT __attribute__((visibility("default")))
