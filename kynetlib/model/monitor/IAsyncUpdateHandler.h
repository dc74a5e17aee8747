#pragma once
// The handler interface is part of the public header (in-process C++ callers
// implement it too); the library's record definitions come first.
#include "CVAsyncData.h"
#include "KynetLib.h"
