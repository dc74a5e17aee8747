#include "ui/BusyCursor.h"

#include "ui/Ui.h"

namespace plat {

BusyCursor::BusyCursor() : service_(CurrentUiService()) { service_->BeginBusy(); }

BusyCursor::~BusyCursor() { Restore(); }

void BusyCursor::Restore() {
    if (service_) {
        service_->EndBusy();
        service_.reset();
    }
}

} // namespace plat
