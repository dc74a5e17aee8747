// Load and unload hooks of the shared library: the debug trace and the verbose
// log exist (empty) from load to unload. This file is only linked into the
// shared library (whole archive), so test programs that link the layer keep
// control of the files themselves.
#include "stack/diag/DiagnosticLogs.h"

namespace {

__attribute__((constructor)) void KynetLibraryLoaded()
{
    ky::DiagnosticLogs::OpenAtLoad();
}

__attribute__((destructor)) void KynetLibraryUnloaded()
{
    ky::DiagnosticLogs::CloseAtUnload();
}

} // namespace
