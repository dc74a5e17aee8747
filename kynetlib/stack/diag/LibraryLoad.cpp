// Load hook of the shared library: the debug trace and the verbose log exist
// (empty) from load on. There is no unload hook: the library is never
// unloaded before the process ends (its worker threads and process-wide
// objects live until then), and at the end the files need nothing (each line
// is flushed as written). This file is only linked into the shared library
// (whole archive), so test programs that link the layer keep control of the
// files themselves.
#include "stack/diag/DiagnosticLogs.h"

namespace {

__attribute__((constructor)) void KynetLibraryLoaded()
{
    ky::DiagnosticLogs::OpenAtLoad();
}

} // namespace
