/*
 * Advances the clock by 101 ms once per quiet spell.
 */
#include "stack/link/QuietLineClock.h"

namespace ky {

void QuietLineClock::WaitTimedOut()
{
    if (counted_)
        return;
    now_ += kStep;
    counted_ = true;
}

} // namespace ky
