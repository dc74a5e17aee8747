#pragma once
// Shows the busy (hourglass) pointer for the guard's lifetime and puts the
// previous pointer back on every way out, exceptions included. Guards nest.
#include "ui/UiService.h"

#include <memory>

namespace plat {

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Puts the previous pointer back before the guard ends (at most once).
    void Restore();

private:
    std::shared_ptr<UiService> service_;  // the service that showed the pointer, even if replaced since
};

} // namespace plat
