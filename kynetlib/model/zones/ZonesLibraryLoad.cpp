// Load hook of the shared library: zones get their monitors from the monitor
// layer, and the answers a request's mailbox drops past its bound go to the
// debug trace (the session layer's mailbox knows no trace of its own). Only
// the shared library links this file whole, so test programs install the
// factory and the report they want themselves.
#include "ZoneMonitorAdapter.h"
#include "ZoneRegistry.h"
#include "stack/diag/DiagnosticLogs.h"
#include "stack/session/ReplyMailbox.h"

namespace {

void TraceDroppedAnswer(uint32_t localAddress)
{
    ky::Ky_Debug(2, "Kynet: more than %u answers to the request on local address 0x%08X: answer dropped\n",
                 static_cast<unsigned>(ky::ReplyMailbox::kMaxQueued), localAddress);
}

__attribute__((constructor)) void KynetZonesLoaded()
{
    ky::ZoneRegistry::Instance().SetMonitorFactory(ky::ZoneMonitorAdapter::Factory());
    ky::ReplyMailbox::SetDropReport(&TraceDroppedAnswer);
}

} // namespace
