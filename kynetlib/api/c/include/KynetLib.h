/*
 * KynetLib: the C interface of the protocol library of the switching system
 * (libKynetLib_Tdl.so). Compiles as C99 and as C++.
 *
 * Return codes: every function returns an unsigned 32-bit code unless said
 * otherwise; 0xFF000000 is success. VBI_TranslateReturnType or
 * CVTranslateReturnType give a code's name. Codes used below:
 *   0xFF000000 Success            0xFF020002 BadValue
 *   0xFF020003 SystemError        0xFF020004 UnsupportedOperation
 *   0xFF020006 BufferOverflow     0xFF020007 BufferUnderflow
 *   0xFF028002 Timeout
 *   0xFD0D0001 CommunicationFailure (unknown zone, a zone's link that a
 *              later call cannot open again, a modem link that cannot be
 *              opened, or any failure inside the library; see "Links that
 *              cannot be opened" below for the codes of the other kinds)
 *   0xFD0D0005 UnsupportedOnCommLink  0xFD0D0009 UnrecognizedZoneHandle
 *   0xFD0D000D LogFailure  0xFD0D000E UnrecognizedLog
 *   0xFD0D000F InvalidLogParameter
 *   0xFD0D0012 AnswersOwed (a request to a node that waits for its reply
 *              was not sent: each of the library's 256 local addresses is
 *              in use or still owes that node the answer to an earlier
 *              request. Nothing is sent to that node meanwhile, so it is
 *              reached again only when an address is freed: by a late
 *              answer to a request it still owes, or once the oldest of
 *              those requests has stood for KYNET_ANSWER_DEBT_BOUND_MS; a
 *              node that went silent (one that rebooted) is refused until
 *              then, however soon it is back. Requests to other nodes are
 *              not affected.)
 *
 * Links that cannot be opened: the functions that open a zone
 * (CVInitZone, CVCommInit, VBI_CVCommInit, CVOpenSerialPortCommunication)
 * open its link first and, when it cannot be opened, return by its kind
 * (settingType of CVCommMethod):
 *   0 configuration file              0xFE010001 FileOpenFailed (no such
 *                                     regular file, or it cannot be read)
 *   1 serial, 3 command language      0xFE010002 SerialPortUnavailable (no
 *     over serial                     such port, a port in use or that
 *                                     cannot be set up, a baud rate that is
 *                                     not one of those below, 0 included)
 *   2 raw Ethernet                    0xFE010003 NICUnavailable
 *   4 modem, 5 command language       0xFD0D0001 CommunicationFailure (the
 *     over modem                      modem's port, its answer or the call)
 *   6 UDP                             0xFE010004 UDPUnavailable
 *   7 TCP                             0xFE010005 TCPUnavailable; refused by
 *                                     the system's authentication:
 *                                     0xFD0D0004 AuthenticationFailure,
 *                                     0xFD0D0006 InvalidUserName,
 *                                     0xFD0D0007 InvalidPassword
 * A later call on a zone whose link has to be opened again (a zone that does
 * not keep it open, or after another zone's call) returns 0xFD0D0001 when
 * that fails. Baud rates (the baud of the serial kinds 1, 3, 4 and 5): 50,
 * 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200,
 * 38400, 57600, 115200, 230400, 460800, 500000, 576000, 921600, 1000000,
 * 1152000, 1500000, 2000000, 2500000, 3000000, 3500000 and 4000000; any other
 * value cannot open the port.
 *
 * No function throws or ends the process; a caller's buffer is never written
 * past the size the caller gave, and only on success unless said otherwise.
 *
 * Zones: a zone is one connection to one system (or one configuration
 * file). Functions that work on a zone take a pointer to the caller's 32-bit
 * zone handle; a null pointer means the default zone (the one that
 * CVCommInit, CVOpenSerialPortCommunication or VBI_CVCommInit with a null
 * handle pointer created last). Handles start at 0x1000 and go up by one
 * per zone opened; a handle is never handed out twice in a process, so a
 * kept copy of a destroyed zone's handle never reaches another zone: it
 * stays unknown (CVCommDestroy: 0xFD0D0009; other functions: 0xFD0D0001).
 *
 * Threads and the library lock: every function may be called from any client
 * thread. Functions that touch zones, links or logs (all but the version,
 * build date, DllMain (see there), the interface lists,
 * CVTranslateReturnType, VBI_TranslateReturnType, OutputFormattedString* and
 * the record comparisons) take the one library lock for the whole call, so
 * such calls run one after the other; a call on one zone makes that zone the
 * active one (the process has one link at a time).
 *
 * Callbacks run on the library's own delivery threads (one per monitor
 * address, one for the zone models), never under the library lock nor under
 * any lock that registering or removing needs. So a callback may call any
 * function here, and register or remove callbacks (its own included), while
 * other threads register, remove or destroy. What waits for what:
 * - Registering never waits for a callback.
 * - Removing a callback takes effect as soon as the call holds the library
 *   lock (no call of it starts after that; it may start while the removal
 *   waits for the lock) and returns once a call of it still in progress has
 *   ended; that wait is made after the library lock is released. Called
 *   from inside a callback (on any delivery thread) it does not wait: the
 *   removed callback, when it is not the caller itself, may then be finishing
 *   a call on another delivery thread.
 * - CVCommDestroy returns once the zone's running callbacks have ended,
 *   waiting without the library lock. While it runs, callbacks of the zone
 *   may still start (for records its monitors had queued); none starts
 *   after it has returned. Called from a callback of the zone
 *   itself (on that zone's delivery thread) it is refused with 0xFF020004
 *   and the zone stays as it was; destroy it from another thread. A callback
 *   must not wait for a thread that destroys its zone.
 * - Java monitors (the Java interface) are called on their bridge's own
 *   thread, outside the zone's delivery. Closing the zone removes them, and
 *   both that and a monitor's removal return once its handler has ended
 *   (also one that another thread is removing); made from inside any Java
 *   handler they wait for no handler, and from that monitor's own handler
 *   both are refused with 0xFF020004.
 *
 * Late answers and silent nodes: the packets carry no request number, only
 * the library's local address (one of 256) that asked. A request that waits
 * for an answer leaves a debt on (the node it asked, its local address)
 * until an answer naming that address comes from that node, or until the
 * debt has stood for KYNET_ANSWER_DEBT_BOUND_MS (70 s: ten times the
 * longest reply time-out the library uses, traced at debug level 2 when it
 * lapses). Meanwhile that address is not used for that node, so a late
 * answer reaches no later request; other nodes may use it. A silent node
 * therefore costs only itself: once every address owes it, its requests
 * fail at once with 0xFD0D0012, unsent, until an address is freed: by a
 * late answer to a request it owes, or when the oldest debt lapses,
 * KYNET_ANSWER_DEBT_BOUND_MS after that request went out. Since nothing
 * new reaches the node, a node that lost those requests (one that rebooted)
 * is reached again only then, however soon it is back. A
 * request answered with the wrong kind (a read answered with an
 * acknowledgement returns 0xFF028004 UnexpectedValue) holds its address
 * only until that node answers again or the request's own reply time-out
 * passes, not for the bound: a node that answers every request, even
 * wrongly, is never refused with 0xFD0D0012. A wait that runs out leaves
 * the debt as its request left it, so an answer that came just as the
 * wait ran out frees the address at once. What
 * remains: a second answer to one request (a duplicate, or the real answer
 * after one with another code) is told apart from a later request's answer
 * only by the requests to that node that pass before its address is used
 * again (up to 255), and an answer later than the bound may be taken by a
 * later request.
 *
 * Time-outs: a request waits on the caller's thread for its reply. A node
 * request times out after 7000 ms; slot IDs after 300 ms once the zone
 * knows its system (a slot-ID request first checks that the node is one of
 * the zone's: a zone that has not learned its nodes yet asks the system for
 * them first, which takes up to 7 s, and a node not among them gets
 * 0xFD060001 without a slot request); opening a link
 * waits at most for the link's own set-up. A time-out returns 0xFF028002
 * (and writes nothing to the caller's buffers). Requests that carry no reply
 * (signal-processing set, route-stage requests) wait for the node's
 * acknowledgement with the same time-out.
 *
 * Command-language zones (kinds 3, 5): the line carries neither request
 * numbers nor addresses. Each request is written as command text, and its
 * reply is read from the end of the line's text against the commands whose
 * requests still wait: the command's echo (its text, in any case, ending
 * at its "t"), for a status or gain read the echo followed by its list
 * "( ... )" ending at the ")", or its refusal, the echo up to where the
 * system stopped followed by "X" (0x01020002) or "?" (0x01020004). It goes
 * to the oldest waiting request of that command. Whatever stands before
 * the echo (a prompt such as "$" or "> ", "ok", digits, the first
 * characters of another command, a partial echo, with or without a line
 * end) answers nothing: it is dropped, written to the debug trace at level
 * 4, and costs no call. An echo whose first character was read from the
 * line before its command was written answers it not; a read of the line
 * counts whole from the moment it is read, so an echo that came in the
 * same read as the answer before is no answer to a command written after
 * that answer. At most 64 commands wait on a zone: a request whose commands
 * (one per input of a switch of several inputs, one per output of a status
 * read of several) do not all fit beside those whose requests still wait
 * returns 0xFD0D0012 at once, none of them written; pairs of requests that
 * wait no more make room first (each written to the trace at level 2).
 * What the line cannot tell apart, so that a reply may go to the wrong
 * request: a reply to an identical command written earlier that comes
 * after this one was written (the late echo or refusal of a request that
 * timed out is taken by its retry: the retry may be reported refused
 * although the system carried it out, or done although it refused it); a
 * late "?" refusal, which goes to the oldest waiting command that begins
 * with the characters it echoes ("CL1I?" refuses a waiting cl1i2o2t when it
 * was meant for a cl1i1o1t that timed out); and a "?" after a single
 * letter, which refuses only where that letter begins the line's text
 * since the last reply or follows a line end: after other text ("READYC?",
 * "> C?") it is read as noise, and the request it was meant for ends in its
 * time-out. After a time-out on such a zone the outcome is unknown: read
 * the status (of the output, the input or the gain) before retrying, and
 * retry only what the status shows was not done.
 */
#ifndef KYNETLIB_KYNETLIB_H
#define KYNETLIB_KYNETLIB_H

#include <stdint.h>

/* How long an unanswered request holds its local address against its node
 * (see "Late answers and silent nodes" above). */
#define KYNET_ANSWER_DEBT_BOUND_MS 70000u

#ifdef __cplusplus
#define KYNET_C_API extern "C" __attribute__((visibility("default")))
#define KYNET_CXX_API __attribute__((visibility("default")))
#else
#include <stdbool.h>
#define KYNET_C_API __attribute__((visibility("default")))
#endif

/* ---- Records -------------------------------------------------------- */
/* C++ callers get zeroed records (KY_RECORD_ZERO); the layout is the same. */

/* Notification records handed to callbacks: the envelope (CVAsyncData) with
 * its header (CVAsyncHeader) and one payload, a status update
 * (CVAsyncUpdate) or an error record (CVAsyncError). Their definitions,
 * shared with the library, are installed beside this header. */
#include "CVAsyncData.h"
#include "CVAsyncError.h"
#include "CVAsyncHeader.h"
#include "CVAsyncUpdate.h"

/* The records of a zone: CVAuthSettings, CVCommMethod, CVDiagnostics, and
 * the discovery records CVNode, CVVirtualMatrix, CVVirtualChannel and
 * CVLocalPreset; and LSMDescriptor, the request for a zone's logical
 * switching model. Their definitions, shared with the library, are installed
 * beside this header. */
#include "CVZoneRecords.h"
#include "LSMDescriptor.h"

/* The VB caller's form of CVAuthSettings: texts by pointer. */
typedef struct VBI_AuthSettings {
    uint32_t settingType KY_RECORD_ZERO;
    const char* username KY_RECORD_ZERO;
    const char* password KY_RECORD_ZERO;
} VBI_AuthSettings;

/* The three inputs of CVInitZone. */
typedef struct CVZoneInfo {
    CVCommMethod* commMethod KY_RECORD_ZERO;
    LSMDescriptor* lsm KY_RECORD_ZERO;
    CVDiagnostics* diagnostics KY_RECORD_ZERO;
} CVZoneInfo;

/* Fabric metrics, in this order. */
typedef struct CVTrivantMetrics {
    uint16_t Si KY_RECORD_ZERO;
    uint16_t So KY_RECORD_ZERO;
    uint16_t k KY_RECORD_ZERO;
    uint16_t ni KY_RECORD_ZERO;
    uint16_t no KY_RECORD_ZERO;
} CVTrivantMetrics;

/* A row of the interface and port lists: at most 1023 characters and a 0. */
typedef char CVNameRow[1024];

/* Rows of the name and description lists: 24 and 64 bytes, terminated
 * unless the text fills the row. */
typedef char CVNameRow24[24];
typedef char CVTextRow64[64];

#ifdef __cplusplus
/* C++: the interface through which records reach in-process consumers
 * (ky::IAsyncUpdateHandler), installed beside this header. */
#include "IAsyncUpdateHandler.h"
#endif

/* Callbacks: return true to go on receiving; false (or a C++ exception)
 * disables the registration for good (registering the same callback again
 * enables it). */
typedef bool (*CVAsyncStatusCallback)(const struct CVAsyncUpdate* update);
typedef bool (*CVAsyncDataCallback)(const struct CVAsyncData* data);

/* ---- Zone functions (library lock) ------------------------------------ */

/* Opens a zone: method (null -> 0xFD0D0008), lsm (may be null), logs (may be
 * null; count > 0 with a null array -> 0xFF020002), handleOut receives the
 * new handle (null -> 0xFD0D0009, nothing opened). Returns 0xFF000000 or the
 * link's failure code; 0xFD0D0001 on any other failure. */
KYNET_C_API uint32_t CVInitZone(CVCommMethod* method, LSMDescriptor* lsm, CVDiagnostics* logs, uint32_t* handleOut);
/* Opens a zone that becomes the default zone. mustBeNull not null ->
 * 0xFD0D0009, nothing opened. The caller's record is not changed. */
KYNET_C_API uint32_t CVCommInit(CVCommMethod* method, uint32_t* mustBeNull);
/* Opens a zone with VB-style authentication texts (auth null: plain text,
 * "elm dew" as user name and password; longer texts are cut to 23
 * characters). Works on a copy: the caller's records are never changed.
 * A non-zero keepLinkOpen counts as 1. handleOut null: the zone becomes the
 * default zone; else the handle is written to *handleOut. */
KYNET_C_API uint32_t VBI_CVCommInit(CVCommMethod* method, VBI_AuthSettings* auth, uint32_t* handleOut);
/* CVCommInit of {serial, baud, port comPort, keep the link open}; only a
 * null zoneArg opens a zone (else 0xFD0D0009). */
KYNET_C_API uint32_t CVOpenSerialPortCommunication(uint32_t* zoneArg, uint8_t comPort, uint32_t baud);
/* Destroys the zone (null: the default zone). Unknown or already destroyed
 * -> 0xFD0D0009; called from a callback of that zone -> 0xFF020004 (nothing
 * changes); other failure -> 0xFF020003. Waits for a callback of that zone
 * that is running (without the library lock); until then callbacks of the
 * zone may still start, none after it has returned. */
KYNET_C_API uint32_t CVCommDestroy(uint32_t* zone);
/* CVCommDestroy(null); always 0xFF000000. Both arguments are ignored. */
KYNET_C_API uint32_t CVCloseSerialPortCommunication(uint32_t unused1, uint32_t unused2);

/* ---- Library information (no lock unless said) ------------------------ */

/* "1.5.19" cut to the room: size 3..6 "1", 7..8 "1.5", 9+ "1.5.19".
 * size < 3 -> 0xFF020006 (buffer untouched); buffer null -> 0xFF020002. */
KYNET_C_API uint32_t CVGetLibraryVersion(char* buffer, uint16_t size);
/* The build date ("Mmm dd yyyy" and a 0: 12 bytes). buffer null ->
 * 0xFF020002; size < 12 -> 0xFF020006 (buffer untouched). */
KYNET_C_API uint32_t CVGetDLLBuildDate(char* buffer, uint16_t size);
/* Returns 1 for every reason. Reason 0 (the process is ending, the library
 * unloaded; the loader calls it so, since the process ends without running
 * the library's destructors): first closes the capture log of all traffic
 * (CVSetLogFilePath): the packets still queued are written and the file is
 * flushed and closed. That takes the log's own lock and the packet
 * router's registration lock, never the library lock, so it does not wait
 * for a request under way (which keeps the library lock until its
 * time-out). In a forked child (which has the parent's log but not its
 * writer) it closes nothing. Other reasons do nothing. */
KYNET_C_API int32_t DllMain(void* module, uint32_t reason, void* reserved);
/* The raw-Ethernet adapters' names into count rows (each row's first byte
 * cleared first). rows null with count > 0 -> 0xFF020002; else 0xFF000000. */
KYNET_C_API uint32_t CVGetAvailableNICs(CVNameRow* rows, uint16_t count);
/* The same with the adapters' readable descriptions. */
KYNET_C_API uint32_t CVGetAvailableNICNames(CVNameRow* rows, uint16_t count);
/* Comm IDs available for a link kind (settingType values above) into count
 * ints (-1 for unused entries). ids null with count > 0 -> 0xFF020002;
 * nothing found -> 0xFF020000. (C name of the integer overload.) */
KYNET_C_API uint32_t CVGetAvailableCommIDs(uint32_t type, int32_t* ids, uint16_t count);
/* The same as text rows (C name of the text overload). */
KYNET_C_API uint32_t CVGetAvailableCommIDNames(uint32_t type, CVNameRow* names, uint16_t count);
/* Sets the library's own protocol address; takes effect only before the
 * first session or zone: 0xFF000000 when the library's address equals
 * address afterwards, else 0xFF020003. Library lock. */
KYNET_C_API uint32_t SetLibraryAddress(uint32_t address);
/* Loads the message-name file. path null -> 0xFF020002; a path that is not
 * a readable regular file (missing, a folder, unreadable) -> 0xFF020003. */
KYNET_C_API uint32_t CVSetMsgFilePath(const char* path);
/* Writes the name of code into buffer (at most size - 1 characters and a 0)
 * and returns the length written; buffer null with size > 0 -> 0. */
KYNET_C_API int32_t VBI_TranslateReturnType(uint32_t code, char* buffer, uint16_t size);
/* CVTranslateReturnType: the diagnostic exports below. */

/* ---- Capture logs (library lock) -------------------------------------- */

/* Starts a capture log (libpcap format) of the zone's traffic at path (null:
 * "c:/kynet_log.acp"). interceptionPoints 0 or logType not 0 -> 0xFD0D000F;
 * configuration-file zone -> 0xFD0D0005; the path logged already ->
 * 0xFD0D000D; a path that exists and is not a regular file (folder, named
 * pipe, device, socket) -> 0xFD0D000F, the path left as it is. The file is
 * written at its path from the start, each record as it is captured, so a
 * process that dies leaves every record written before. The log pauses
 * while another zone is active. */
KYNET_C_API uint32_t CVStartZoneLog(uint32_t* zone, const char* path, uint32_t logType, uint32_t interceptionPoints);
/* Pauses / resumes the zone's log of path; none -> 0xFD0D000E. */
KYNET_C_API uint32_t CVPauseZoneLog(uint32_t* zone, const char* path);
KYNET_C_API uint32_t CVResumeZoneLog(uint32_t* zone, const char* path);
/* Stops and closes the zone's log of path; 0xFF000000 also when none;
 * 0xFD0D000D when a record could not be written or the file not closed
 * cleanly (a full disk, for example). */
KYNET_C_API uint32_t CVStopZoneLog(uint32_t* zone, const char* path);
/* The default zone's packet log at directory + separator + "KyLogFile.acp"
 * (separator "\" when the directory holds one, else "/"); stops the earlier
 * packet log first. directory null -> 0xFF020002; otherwise the results are
 * those of CVStartZoneLog, and those of CVStopZoneLog, CVPauseZoneLog and
 * CVResumeZoneLog for the other three. */
KYNET_C_API uint32_t StartPktLog(const char* directory);
KYNET_C_API uint32_t StopPktLog(void);
KYNET_C_API uint32_t PausePktLog(void);
KYNET_C_API uint32_t ResumePktLog(void);
/* Logs all traffic of the process to directory + "\KynetLib.acp". A later
 * call replaces the earlier logger (one file, one writer). directory null ->
 * 0xFF020002; that path exists and is not a regular file -> 0xFF020002, the
 * path left as it is; the file cannot be created -> 0xFF020003. */
KYNET_C_API uint32_t CVSetLogFilePath(const char* directory);

/* ---- Node requests (library lock; 7000 ms reply time-out) ------------- */
/* All refuse command-language zones (kinds 3, 5) and configuration-file
 * zones with 0xFD0D0005; an unknown zone gives 0xFD0D0001. */

/* Writes width x count value bytes to a signal-processing parameter.
 * width > 7 or count > 31 -> 0xFF020002 before the zone is looked up;
 * width x count > 65, or value null with bytes to send -> 0xFF020002. */
KYNET_C_API uint32_t CVSetSignalProcessingParameterRequest(uint32_t* zone, uint32_t address, uint8_t direction,
                                                           uint16_t aspi, uint16_t sigProcID, uint16_t paramID,
                                                           uint8_t width, uint8_t count, const uint8_t* value);
/* Reads it: on 0xFF000000 exactly width x count bytes are written to value;
 * on any other code value is untouched. Checks as for the set. */
KYNET_C_API uint32_t CVGetSignalProcessingParameterRequest(uint32_t* zone, uint32_t address, uint8_t direction,
                                                           uint16_t aspi, uint16_t sigProcID, uint16_t paramID,
                                                           uint8_t width, uint8_t count, uint8_t* value);
/* Fabric node state. The request carries, in this order: a (one byte, the
 * fabric's own requests send 0), stage (one byte: 0 input, 1 center,
 * 2 output), node (16 bits: the node's number in that stage) and d (16 bits,
 * 0 in the fabric's own requests); the node answers with the state of that
 * node. *count is in the room of outputValues, out the entries written. More
 * entries than room -> 0xFF020006 (room filled, none past it). count null,
 * or outputValues null with room -> 0xFF020002. */
KYNET_C_API uint32_t CVTrivantNodeStateRequest(uint32_t* zone, uint32_t address, uint8_t a, uint8_t stage,
                                               uint16_t node, uint16_t d, uint16_t* outputValues, uint16_t* count);
/* Fabric metrics (Si, So, k, ni, no). The request carries the one byte a
 * (the fabric's own requests send 0). metrics null -> 0xFF020002; written
 * only on success. */
KYNET_C_API uint32_t CVTrivantMetricsRequest(uint32_t* zone, uint32_t address, uint8_t a, CVTrivantMetrics* metrics);
KYNET_C_API uint32_t CVRouteIdentityRequest(uint32_t* zone, uint32_t address);
KYNET_C_API uint32_t CVClearRoutesRequest(uint32_t* zone, uint32_t address);
/* Route-stage requests: the three values are sent in the order given. */
KYNET_C_API uint32_t CVRouteInputStageRequest(uint32_t* zone, uint32_t address, uint16_t value1, uint16_t value2,
                                              uint16_t value3);
KYNET_C_API uint32_t CVRouteCenterStageRequest(uint32_t* zone, uint32_t address, uint16_t value1, uint16_t value2,
                                               uint16_t value3);
KYNET_C_API uint32_t CVRouteOutputStageRequest(uint32_t* zone, uint32_t address, uint16_t value1, uint16_t value2,
                                               uint16_t value3);
/* Slot IDs of a kind (0, 1, 2; else 0xFF020002); 300 ms time-out (see
 * Time-outs at the top for the zone's first request). *count is
 * in the room of ids. n IDs received: room > n -> count = n, 0xFF020007;
 * room < n -> 0xFF020006, count unchanged, the room filled; else 0xFF000000.
 * On a failed request ids and count are untouched. count null, or ids null
 * with room -> 0xFF020002. */
KYNET_C_API uint32_t CVGetSlotIDs(uint32_t* zone, uint32_t address, uint8_t slotKind, uint16_t* ids, uint8_t* count);

/* ---- Nodes (library lock) ---------------------------------------------- */
/* Lists of nodes of a product type or class (CVProductType; 19 every
 * enclosure, 20 every node) are found by a device query to the whole system
 * (7000 ms per node that is asked) or read from a configuration file, and
 * come in address order. List rule: the caller's room against the n entries
 * found: room < n -> 0xFF020006, room > n -> 0xFF020007, else 0xFF000000;
 * min(room, n) entries are copied. A null list -> 0xFF020002. Command-language
 * links -> 0xFD0D0005. */
KYNET_C_API uint32_t CVPingNode(uint32_t* zone, uint32_t address);
/* *count: the nodes found, whatever the code (0 first). */
KYNET_C_API uint32_t CVGetNodeCount(uint32_t* zone, uint32_t productType, uint16_t* count);
/* As CVGetNodeCount; *count 0 unless the code is success. */
KYNET_C_API uint32_t VBIGetNodeCount(uint32_t* zone, uint16_t productType, uint16_t* count);
/* *count in: the room of addresses; out: the number found (also when more
 * were found than copied). */
KYNET_C_API uint32_t CVGetNodeAddresses(uint32_t* zone, uint32_t productType, uint32_t* addresses, uint16_t* count);
KYNET_C_API uint32_t VBIGetNodeAddresses(uint32_t* zone, uint16_t productType, uint32_t* addresses, uint16_t* count);
KYNET_C_API uint32_t CVGetNodes(uint32_t* zone, uint32_t productType, CVNode* nodes, uint16_t count);
KYNET_C_API uint32_t CVGetNodeNames(uint32_t* zone, uint32_t productType, CVNameRow24* names, uint16_t count);
KYNET_C_API uint32_t CVGetNodeDescriptions(uint32_t* zone, uint32_t productType, CVTextRow64* descriptions,
                                           uint16_t count);
/* One node's record; 0xFD0D0003 when the node answered but its description
 * could not be read (the record is written then too). */
KYNET_C_API uint32_t CVGetSingleNode(uint32_t* zone, uint32_t address, CVNode* node);
/* The record into the caller's buffers, each of the room its size says;
 * each size is then the length of the text written. On 0xFD0D0003 the
 * description reads "<unknown>". Nothing is written on other codes. */
KYNET_C_API uint32_t VBIGetSingleNode(uint32_t* zone, uint32_t address, char* name, uint16_t* nameSize,
                                      char* description, uint16_t* descriptionSize, char* version,
                                      uint16_t* versionSize, uint16_t* productType, uint16_t* productQualifier);
/* Board IDs of the node's I/O slots (0 = empty slot), by the slot-ID rule
 * (300 ms time-out): *count (or size) is the room; fewer IDs -> count
 * lowered and 0xFF020007; more -> 0xFF020006, the room filled. */
KYNET_C_API uint32_t CVGetIOSlotIDs(uint32_t* zone, uint32_t address, uint16_t* boardIDs, uint8_t* count);
KYNET_C_API uint32_t VBIGetIOSlotIDs(uint32_t* zone, uint32_t address, uint16_t* boardIDs, uint16_t size);
/* Node commands; refused on configuration-file and command-language zones
 * (0xFD0D0005). The reboot waits for no reply. Cache operations: 1 settings
 * cache back to flash, 7 restore from flash. */
KYNET_C_API uint32_t CVRebootDevice(uint32_t* zone, uint32_t address);
KYNET_C_API uint32_t VBICacheOperationRequest(uint32_t* zone, uint32_t address, uint8_t operation, uint16_t index);

/* ---- Virtual matrices: switching, presets, gain, audio (library lock) -- */
/* A virtual matrix vm is addressed as vm | 0x80000000, the global preset as
 * 0x80FFFFFF (every matrix). Refused on configuration-file zones
 * (0xFD0D0005, nothing sent). Each request waits on the caller's thread for
 * the node's acknowledgement or reply up to the request time-out (7000 ms;
 * 0xFF028002). Any array with a count above zero must be given, else
 * 0xFF020002 before the zone is touched. A list is never cut: one too long
 * for its request is refused whole (0xFF028003, nothing sent), on every
 * live link kind alike. */
KYNET_C_API uint32_t CVExecuteSwitch(uint32_t* zone, uint16_t vm, uint16_t source, uint16_t destination);
/* One switch per pair, every one sent whatever the earlier ones returned;
 * the last switch's code (0xFF000000 and nothing sent when size is 0). */
KYNET_C_API uint32_t CVExecuteOneToOne(uint32_t* zone, uint16_t vm, uint16_t* sources, uint16_t* destinations,
                                       uint16_t size);
/* One source to count destinations, sent as switch requests of at most 31
 * destinations each (the source takes the 32nd place of a request), in
 * order: 62 destinations are two requests, 63 three. The first request that
 * fails ends the call with its code; the destinations of the requests
 * before it stay switched, the later ones are not sent. */
KYNET_C_API uint32_t CVExecuteOneToMany(uint32_t* zone, uint16_t vm, uint16_t source, uint16_t* destinations,
                                        uint16_t count);
KYNET_C_API uint32_t CVExecuteOneToAll(uint32_t* zone, uint16_t vm, uint16_t source);
/* Disconnects and local presets: one request of at most 32 entries; a
 * longer list -> 0xFF028003, nothing sent. */
KYNET_C_API uint32_t CVExecuteSourceDisconnect(uint32_t* zone, uint16_t vm, uint16_t* channels, uint16_t channelCount);
KYNET_C_API uint32_t CVExecuteDestinationDisconnect(uint32_t* zone, uint16_t vm, uint16_t* channels,
                                                    uint16_t channelCount);
KYNET_C_API uint32_t CVExecuteDisconnectAll(uint32_t* zone, uint16_t vm);
KYNET_C_API uint32_t CVExecuteLocalPresets(uint32_t* zone, uint16_t vm, uint16_t* presets, uint16_t presetCount);
/* Global presets 0 to 63 (else 0xFF020002); sent to every matrix, no reply
 * awaited. */
KYNET_C_API uint32_t CVExecuteGlobalPreset(uint32_t* zone, uint16_t presetNum);
/* Gain of count channels (at most 32 per request, else 0xFF028003,
 * nothing sent): set, adjust by, increment, decrement, mute, unmute. */
KYNET_C_API uint32_t CVExecuteSetGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                      uint8_t channelType, uint16_t gainValue);
KYNET_C_API uint32_t CVExecuteAdjustGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                         uint8_t channelType, uint16_t gainValue);
KYNET_C_API uint32_t CVExecuteIncrementGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                            uint8_t channelType);
KYNET_C_API uint32_t CVExecuteDecrementGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                            uint8_t channelType);
KYNET_C_API uint32_t CVExecuteMuteGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                       uint8_t channelType);
KYNET_C_API uint32_t CVExecuteUnmuteGain(uint32_t* zone, uint16_t vm, uint16_t* channels, uint8_t count,
                                         uint8_t channelType);
/* Equaliser and tone values: count (at most 21) band bytes in data and
 * count values; passed through to the node in this order. */
KYNET_C_API uint32_t CVExecuteSetEQValues(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t count,
                                          const uint8_t* data, const int16_t* values);
KYNET_C_API uint32_t CVExecuteSetToneValues(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t count,
                                            const uint8_t* data, const int16_t* values);
KYNET_C_API uint32_t CVExecuteSetBalance(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t length,
                                         const uint8_t* data);
/* values: count entries written on success only. */
KYNET_C_API uint32_t CVRequestGetEQValues(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t count,
                                          const uint8_t* data, uint16_t* values);
KYNET_C_API uint32_t CVRequestGetToneValues(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t count,
                                            const uint8_t* data, uint16_t* values);
/* *length in: the room of data; out: the bytes written (more came:
 * 0xFF028003, the room filled). */
KYNET_C_API uint32_t CVRequestGetBalance(uint32_t* zone, uint16_t vm, uint8_t a, uint16_t b, uint8_t* length,
                                         uint8_t* data);
/* *gainSetting is written back whatever the code (unchanged when no value
 * came). */
KYNET_C_API uint32_t CVRequestGainSetting(uint32_t* zone, uint16_t vm, uint16_t channel, uint8_t channelType,
                                          uint16_t* gainSetting);
/* Gains of channels 0 to count - 1: a channel whose read fails gets 0x8003
 * and the loop goes on; a time-out ends it at once with 0xFF028002 (the
 * gains already written stay, the rest untouched). The last channel's code;
 * count 0 sends nothing and returns 0xFF000000. */
KYNET_C_API uint32_t CVRequestDumpGain(uint32_t* zone, uint16_t vm, uint8_t channelType, uint16_t* gains,
                                       uint16_t count);
/* *count in: the room of presets; out: the presets written. */
KYNET_C_API uint32_t CVRequestAvailableLocalPresets(uint32_t* zone, uint16_t vm, uint16_t* presets, uint16_t* count);
/* The source switched to an output (0xFFFF none). */
KYNET_C_API uint32_t CVRequestStatus(uint32_t* zone, uint16_t vm, uint16_t output, uint16_t* status);
/* As CVRequestStatus; *status written on success only. */
KYNET_C_API uint32_t VBIRequestStatus(uint32_t* zone, uint16_t vm, uint16_t* status, uint16_t output);
/* One status per output, stopping at the first failure. */
KYNET_C_API uint32_t CVRequestMultiStatus(uint32_t* zone, uint16_t vm, uint16_t* outputs, uint16_t count,
                                          uint16_t* statuses);
/* Statuses of outputs 0 to size - 1, asked in chunks of 31: more outputs
 * than size -> 0xFF020006 with size statuses written; fewer ->
 * 0xFF020007; exactly size -> 0xFF000000. When the chunked request fails
 * (and always on command-language links) each output is asked alone,
 * stopping at the first failure. */
KYNET_C_API uint32_t CVRequestDumpStatus(uint32_t* zone, uint16_t vm, uint16_t* statuses, uint16_t size);

/* ---- Node configuration (library lock) ---------------------------------- */
/* Refused on configuration-file and command-language zones (0xFD0D0005),
 * except VBISetNamespaceElement, which a configuration file refuses only.
 * Request time-out as above. */
KYNET_C_API uint32_t CVSetMessageText(uint32_t* zone, uint32_t address, const char* text, uint16_t iterations,
                                      uint16_t scrollRate);
KYNET_C_API uint32_t CVEnableFragmentation(uint32_t* zone, uint32_t address, uint8_t enable);
/* Defines global preset globalID (0 to 63) from the present switches of
 * every matrix; no reply awaited. */
KYNET_C_API uint32_t CVDefineGlobalPreset(uint32_t* zone, uint16_t globalID);
KYNET_C_API uint32_t VBIClearAllNamespaceRequest(uint32_t* zone, uint32_t address);
/* text: at most 64 characters are sent (longer texts are cut). */
KYNET_C_API uint32_t VBISetNamespaceElement(uint32_t* zone, uint32_t address, uint8_t namespaceID,
                                            uint16_t primaryKey, uint16_t secondaryKey, char* text);

/* ---- Model queries: matrices, presets, channels (library lock) -------- */
/* From a live system (its cache and requests; each lookup waits up to the
 * time-out given) or from a configuration file. List rule: a null list ->
 * 0xFF020002 before the zone is touched; command-language links ->
 * 0xFD0D0005; an unknown matrix -> 0xFD070001; the room (size) against the
 * n entries found: size < n -> 0xFF020006, size > n -> 0xFF020007, else
 * 0xFF000000; min(size, n) entries are copied and nothing beyond. Rows are
 * 24 bytes (names) and 64 bytes (descriptions); a text that fills its row
 * has no terminator. Preset and channel numbers count from 0. */
/* *count = the matrices found (0 first). */
KYNET_C_API uint32_t CVGetVMCount(uint32_t* zone, uint16_t* count);
KYNET_C_API uint32_t CVGetVMNumbers(uint32_t* zone, uint16_t* vmNums, uint16_t size);
/* Each matrix is looked up with a 2000 ms time-out; the slot of a matrix
 * that is not found stays untouched. */
KYNET_C_API uint32_t CVGetVMs(uint32_t* zone, CVVirtualMatrix* vms, uint16_t size);
KYNET_C_API uint32_t CVGetVMNames(uint32_t* zone, CVNameRow24* names, uint16_t size);
KYNET_C_API uint32_t CVGetVMDescriptions(uint32_t* zone, CVTextRow64* descriptions, uint16_t size);
/* A matrix without presets answers 0xFF000000 whatever the size. */
KYNET_C_API uint32_t CVGetLPNumbers(uint32_t* zone, uint16_t vm, uint16_t* presetNums, uint16_t size);
/* The code of the preset list; each preset is then looked up (300 ms): a
 * record slot of a preset not found stays untouched; a name or description
 * row reads "<unavailable>" (always terminated; the description also when
 * only the description could not be read). */
KYNET_C_API uint32_t CVGetLPs(uint32_t* zone, uint16_t vm, CVLocalPreset* lps, uint16_t size);
KYNET_C_API uint32_t CVGetLPNames(uint32_t* zone, uint16_t vm, CVNameRow24* names, uint16_t size);
KYNET_C_API uint32_t CVGetLPDescriptions(uint32_t* zone, uint16_t vm, CVTextRow64* descriptions, uint16_t size);
/* Channels of direction 0 (sources), 1 (destinations) or 2 (sources, then
 * destinations; other values 0xFF020002); 500 ms per text. A channel that
 * cannot be read leaves its code as the result while the others are read. */
KYNET_C_API uint32_t CVGetVCs(uint32_t* zone, uint16_t vm, uint32_t direction, CVVirtualChannel* vcs, uint16_t size);
KYNET_C_API uint32_t CVGetVCNames(uint32_t* zone, uint16_t vm, uint32_t direction, CVNameRow24* names,
                                  uint16_t size);
KYNET_C_API uint32_t CVGetVCDescriptions(uint32_t* zone, uint16_t vm, uint32_t direction,
                                         CVTextRow64* descriptions, uint16_t size);
/* Single lookups (no link-kind gate). 0xFD0D0003: found, but the
 * description could not be read (the record is written). */
KYNET_C_API uint32_t CVGetSingleVM(uint32_t* zone, uint16_t vm, CVVirtualMatrix* record);
KYNET_C_API uint32_t VBIGetSingleVM(uint32_t* zone, uint16_t vm, uint16_t* numInputs, uint16_t* numOutputs,
                                    uint16_t* numPresets);
/* Returns the full length of the text (or a code, as int, when the matrix
 * is not found); at most size bytes are written, no terminator when the
 * text fills them. Size 0 asks for the length only: nothing is written and
 * buffer may be null. */
KYNET_C_API int VBIGetSingleVMName(uint32_t* zone, uint16_t vm, char* buffer, uint16_t size);
KYNET_C_API int VBIGetSingleVMDescription(uint32_t* zone, uint16_t vm, char* buffer, uint16_t size);
/* Unknown matrix 0xFD070001, unknown preset 0xFD07000D. */
KYNET_C_API uint32_t CVGetLPSwitchSize(uint32_t* zone, uint16_t vm, uint16_t lp, uint16_t* count);
KYNET_C_API uint32_t CVGetSingleLP(uint32_t* zone, uint16_t vm, uint16_t lp, CVLocalPreset* record);
/* *size in: the room; out: the full length of the text (0 on failure). A
 * room of 0 asks for the length only: nothing is written and buffer may be
 * null. */
KYNET_C_API uint32_t VBIGetSingleLPName(uint32_t* zone, uint16_t vm, uint16_t lp, char* buffer, uint16_t* size);
KYNET_C_API uint32_t VBIGetSingleLPDescription(uint32_t* zone, uint16_t vm, uint16_t lp, char* buffer,
                                               uint16_t* size);
/* The preset's switches as source/destination pairs (0xFFFF: none);
 * *count in: the room of both lists; out: the pairs written; more pairs
 * than the room -> 0xFF020006. */
KYNET_C_API uint32_t CVGetSingleLPContents(uint32_t* zone, uint16_t vm, uint16_t lp, uint16_t* inputs,
                                           uint16_t* outputs, uint16_t* count);
/* Channels count from 0: a channel at or above the matrix's number of
 * sources (direction 0) or destinations (1) -> 0xFD070003. */
KYNET_C_API uint32_t CVGetSingleVC(uint32_t* zone, uint16_t vm, uint16_t channel, CVVirtualChannel* vc,
                                   uint32_t direction);
/* vc in: number and direction; out on success: name and description. */
KYNET_C_API uint32_t VBIGetSingleVC(uint32_t* zone, uint16_t vm, CVVirtualChannel* vc);
/* A name-space text of a node (or of matrix vm at 0x80000000 | vm): text
 * must hold 64 bytes; at most 64 bytes are written, terminator included. */
KYNET_C_API uint32_t CVGetNamespaceElement(uint32_t* zone, uint32_t address, uint8_t namespaceID,
                                           uint16_t primaryKey, uint16_t secondaryKey, char* text);
KYNET_C_API uint32_t VBIGetVMNamespaceElement(uint32_t* zone, uint32_t vm, uint8_t namespaceID,
                                              uint16_t primaryKey, uint16_t secondaryKey, char* text);

/* ---- Callbacks (library lock while registering) ------------------------ */
/* A registration is (monitor address, callback) on the zone: the monitor
 * watches the traffic addressed to that address, its destination (a node,
 * a matrix group 0x80000000 | vm, or 0xFFFFFF for all traffic), not what
 * that address sends: a node's updates go to its matrix groups, so a
 * monitor on the node the client talks to gets none of them, and no error
 * says so (watch the group, or all traffic). It calls its callbacks in
 * registration order on its own delivery thread (never the caller's, never
 * under the library lock), one record after the other, in the order the
 * packets arrived. While memory lasts, every record reaches its callbacks,
 * however slow they are: no queue from the link to a callback has a bound.
 * What a slow callback has not taken yet waits in the monitor's queue as
 * the packet it came in and is decoded when its turn comes: at most 128
 * bytes of memory per update behind (a 104-byte queue entry, in blocks of
 * four), freed as it catches up, so a backlog of n updates needs at most
 * 128 * n bytes (the same for a Java monitor; see the Java interface). The
 * monitor of an address stays until its zone
 * is destroyed, also once its last registration is removed: it then takes
 * what it has queued, and what still comes, off its queue without calling
 * anyone; destroying the zone frees what is queued at once. A status
 * callback gets only status updates (never error records); a data callback
 * gets every record. A callback that returns false or throws is disabled
 * for good. Removing a registration: no call of
 * it starts afterwards, and the removal returns once a call in progress has
 * ended (at once when made from inside a callback; see the contract at the
 * top). A callback may call the library, register and remove; it cannot
 * destroy its own zone (0xFF020004). Callback null or monitor address 0 -> 0xFD0D000B;
 * configuration-file zones -> 0xFD0D0005; a monitor that cannot be made ->
 * 0xFD0D000C. Removing what is not registered -> 0xFF000000. */
/* When memory for that backlog runs out, updates are lost, never unseen,
 * and the library keeps its host running however it was loaded (linked,
 * by dlopen, by a JVM): it counts every update it cannot queue or decode,
 * without allocating (a packet lost before it was decoded counts as one
 * update when its kind can carry one), and gives the monitor's data
 * callbacks, where the updates are missing (after the last update before
 * the gap, before the first after it), one error record: errorType 1
 * (Warning), errRefinement 0, errClass 1, errCode 1 (the core
 * buffer-overflow warning), header to 0 and from 0, errMsg "<count>
 * updates lost: no memory to queue them". The same counts go to the debug
 * trace as notices whatever its level, even with the trace off:
 * "<queue>: <count> updates lost (no memory to queue them)"; a notice that
 * cannot be written is added to the next, so the notices' counts add up to
 * the warnings'. A status callback gets no error records: it sees the
 * updates before and after the gap and nothing of the gap itself; a client
 * that must know of a gap registers a data callback as well. What the
 * library cannot promise for its host: a host whose own allocations fail
 * may end by itself (a JVM ends when it cannot get memory it needs); and
 * where the library came by dlopen, a host thread whose first call into it
 * comes after memory has run out may be ended by the C run time, which
 * makes the thread's share of the library's thread-local state at that
 * first call (a thread that has called the library once has it). */
KYNET_C_API uint32_t CVRegisterAsyncStatusCallback(uint32_t* zone, uint32_t monitorAddress,
                                                   CVAsyncStatusCallback callback);
KYNET_C_API uint32_t CVRegisterAsyncCallback(uint32_t* zone, uint32_t monitorAddress, CVAsyncDataCallback callback);
/* The VB forms: monitor address 0x80000000 | vm (vm 0 included). */
KYNET_C_API uint32_t VBIRegisterAsyncStatusCallback(uint32_t* zone, uint16_t vm, CVAsyncStatusCallback callback);
KYNET_C_API uint32_t VBIRegisterAsyncCallback(uint32_t* zone, uint16_t vm, CVAsyncDataCallback callback);
KYNET_C_API uint32_t CVRemoveAsyncStatusCallback(uint32_t* zone, uint32_t monitorAddress,
                                                 CVAsyncStatusCallback callback);
KYNET_C_API uint32_t CVRemoveAsyncCallback(uint32_t* zone, uint32_t monitorAddress, CVAsyncDataCallback callback);
#ifdef __cplusplus
/* In-process C++ handlers (the Java bridge): every record; a handler that
 * throws stays registered. handler null -> 0xFD0D000B. */
KYNET_C_API uint32_t JPIRegisterAsyncStatusCallback(uint32_t* zone, uint32_t monitorAddress,
                                                    ky::IAsyncUpdateHandler* handler);
KYNET_C_API uint32_t JPIRemoveAsyncStatusCallback(uint32_t* zone, uint32_t monitorAddress,
                                                  ky::IAsyncUpdateHandler* handler);
#endif

/* ---- Publish service and resource IDs (library lock) ------------------- */
/* Core requests to the node at address, refused on configuration-file
 * zones (0xFD0D0005); each waits for the node's answer up to the request
 * time-out (7000 ms; 0xFF028002). The service's own codes come back as they
 * are: 0x0002000B InsufficientRIDLease, 0x0002000C ResourceIDUnavailable,
 * 0x0002000D InvalidResourceID, 0x0002000E ConflictingPublishVerbosity,
 * 0x0002000F InsufficientPublishInterval, 0x00020012
 * PublishIDAlreadyRegistered, 0x00020013 UnrecognizedPublishID. In/out
 * values change only for the codes named at each function. */
/* The published text of id into buffer; *length in: the room, out: the
 * bytes received (on 0xFF000000, on 0xFF020006 when the text was cut to the
 * room and on 0xFF020007 when it was shorter). */
KYNET_C_API uint32_t CVPublishInfo(uint32_t* zone, uint32_t address, uint16_t id, char* buffer, uint16_t* length);
KYNET_C_API uint32_t CVPublishDiagnostic(uint32_t* zone, uint32_t address, uint16_t id, uint8_t level, char* buffer,
                                         uint16_t* length);
/* *lease in: the lease asked; on 0xFF000000 *resourceID and *lease are the
 * grant; on 0x0002000B only *lease (the lease the node offers). */
KYNET_C_API uint32_t CVGetResourceID(uint32_t* zone, uint32_t address, uint32_t* resourceID, uint16_t* lease,
                                     uint8_t option);
/* *lease written on 0xFF000000 and 0x0002000B. */
KYNET_C_API uint32_t CVRefreshResourceID(uint32_t* zone, uint32_t address, uint32_t resourceID, uint16_t* lease);
KYNET_C_API uint32_t CVReleaseResourceID(uint32_t* zone, uint32_t address, uint32_t resourceID);
/* On 0xFF000000 both *verbosity and *interval; on 0x0002000E only
 * *verbosity; on 0x0002000F only *interval. */
KYNET_C_API uint32_t CVRegisterPublishID(uint32_t* zone, uint32_t address, uint32_t publishID, uint16_t value,
                                         uint8_t* verbosity, uint32_t* interval);
KYNET_C_API uint32_t CVUnRegisterPublishID(uint32_t* zone, uint32_t address, uint32_t publishID, uint16_t value);
/* Sends a diagnostic text to the node without waiting, in parts of 63: the
 * text up to its terminator or length characters, whichever comes first
 * (nothing past either is read). 0xFF000000 once handed to the link (send
 * failures are not reported). */
KYNET_C_API uint32_t SendPublishDiagnostic(uint32_t* zone, uint32_t address, uint16_t id, uint8_t level,
                                           const char* text, uint16_t length);

/* ---- Diagnostic exports (no lock) ------------------------------------- */
/* CVTranslateReturnType and the OutputFormattedString family, declared by
 * the diagnostic layer that defines them and installed beside this header. */
#include "KynetDiagExports.h"

#ifdef __cplusplus
/* ---- Record comparisons (C++ only; exported operators; no lock) ------- */
/* Texts compare by content when both pointers are set, else the pointers
 * must be equal; the first difference ends the comparison. */
KYNET_CXX_API bool operator==(const CVCommMethod& a, const CVCommMethod& b);
KYNET_CXX_API bool operator!=(const CVCommMethod& a, const CVCommMethod& b);
KYNET_CXX_API bool operator==(const CVAuthSettings& a, const CVAuthSettings& b);
KYNET_CXX_API bool operator!=(const CVAuthSettings& a, const CVAuthSettings& b);
KYNET_CXX_API bool operator==(const LSMDescriptor& a, const LSMDescriptor& b);
KYNET_CXX_API bool operator!=(const LSMDescriptor& a, const LSMDescriptor& b);
/* count 0 is equal whatever the arrays; else all arrays set on both sides. */
KYNET_CXX_API bool operator==(const CVDiagnostics& a, const CVDiagnostics& b);
KYNET_CXX_API bool operator!=(const CVDiagnostics& a, const CVDiagnostics& b);
KYNET_CXX_API bool operator==(const CVZoneInfo& a, const CVZoneInfo& b);
KYNET_CXX_API bool operator!=(const CVZoneInfo& a, const CVZoneInfo& b);
#endif

#endif /* KYNETLIB_KYNETLIB_H */
