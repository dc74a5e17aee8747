#include "ui/BusyCursor.h"

#include "ui/Ui.h"

namespace plat {

// The outermost span of the busy pointer is one command of the operator.
BusyCursor::BusyCursor() : service_(CurrentUiService()) {
    if (service_->BusyDepth() == 0) service_->NewCommand();
    service_->BeginBusy();
}

BusyCursor::~BusyCursor() { Restore(); }

void BusyCursor::Restore() {
    if (service_) {
        service_->EndBusy();
        if (service_->BusyDepth() == 0) service_->NewCommand();
        service_.reset();
    }
}

} // namespace plat
