/* The public header as a C99 client sees it: every record and function
 * declared, nothing of C++. Built with -std=c99 -Wall -Wextra -Werror. */
#include "KynetLib.h"

#include <stddef.h>

uint32_t kynet_header_c99_probe(void);

uint32_t kynet_header_c99_probe(void)
{
    CVAuthSettings auth = {0, "user", "password"};
    CVCommMethod method = {1, 9600, "COM1", 1, 1, NULL};
    LSMDescriptor lsm = {NULL, 0, NULL, 0};
    CVDiagnostics logs = {0, NULL, NULL, NULL, NULL};
    CVZoneInfo info = {NULL, NULL, NULL};
    CVTrivantMetrics metrics = {0, 0, 0, 0, 0};
    uint32_t (*init)(CVCommMethod*, LSMDescriptor*, CVDiagnostics*, uint32_t*) = CVInitZone;
    method.authentication = &auth;
    info.commMethod = &method;
    info.lsm = &lsm;
    info.diagnostics = &logs;
    (void)init;
    (void)info;
    return metrics.Si + (uint32_t)sizeof(CVNameRow);
}
