// Load hook of the shared library: the debug trace and the verbose log exist
// (empty) from load on, and the lapses of answer debts go to the debug trace.
// There is no unload hook: the library is never unloaded before the process
// ends (its worker threads and process-wide objects live until then), and at
// the end the files need nothing (each line is flushed as written). This file
// is only linked into the shared library (whole archive), so test programs
// that link the layer keep control of the files themselves.
#include "stack/core/KynetAnswerDebts.h"
#include "stack/core/WorkerThread.h"
#include "stack/diag/DiagnosticLogs.h"

namespace {

void TraceLapse(uint32_t node, uint32_t localAddress, uint32_t milliseconds)
{
    ky::Ky_Debug(2, "Kynet: no answer from node 0x%08X on local address 0x%08X for %u ms: the address is used for it again\n",
                 node, localAddress, milliseconds);
}

__attribute__((constructor)) void KynetLibraryLoaded()
{
    ky::WorkerThread::PrepareCurrentThread();
    ky::DiagnosticLogs::OpenAtLoad();
    ky::KynetAnswerDebts::SetLapseReport(&TraceLapse);
}

} // namespace
