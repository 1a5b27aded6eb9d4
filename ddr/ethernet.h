// The Ethernet transfer drivers behind the Ethernet front end (ddr/transfer.h): the A66 and
// A60 over the remote shell and the rcp protocol, with the A66's command session; the Accom
// and QuickFrame over plain TCP and the WSD over the remote login, with their sessions.
//
// Every driver moves the front end's transfer buffer unchanged: 4:2:2 UYVY video of 720
// pixels by 576 lines (video standard 1: 486), line after line.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>

#include "ddr/transfer.h"

// ---- What all the drivers share (ddr/ethernet_net.cpp) -----------------------------------

// The remote-shell user name of the A66 and A60 transfers: the "EthernetRshUser" line of
// the configuration, "guest" when there is none. No password is ever sent.
constexpr int32_t EthernetUserSize = 64;
extern char EthernetRshUser[EthernetUserSize];
void EthernetRshUserConfig();
// The remote-login user name of the WSD transfers and sessions and of the QuickFrame
// session: the "EthernetLoginUser" line, "guest" when there is none. It goes in the
// remote-login header and nowhere else; no password is ever sent.
extern char EthernetLoginUser[EthernetUserSize];
void EthernetLoginUserConfig();

// Seconds a read or write of a command session in the main process waits for the
// recorder before it counts as failed. EthernetSessionWait holds the value in force
// (EthernetSessionTimeout; tests shorten it).
constexpr int32_t EthernetSessionTimeout = 30;
extern int32_t EthernetSessionWait;

// A connection to host at the TCP port of service (port > 0: that port instead): an
// unknown service raises 251, an unknown host 252; a failed socket or connect raises
// ErrorUnix with socketText or connectText. The host's first address is used, from an
// ordinary local port; nothing is bound or listened on.
int EthernetConnect(const char* service, int32_t port, const char* host, const char* socketText,
                    const char* connectText);
// The same for a command session of the main process: the session time-out holds from the
// connection on, so that a recorder that never answers it fails the opening (ETIMEDOUT).
int EthernetConnectSession(const char* service, int32_t port, const char* host, const char* socketText,
                           const char* connectText);
// Its pieces. The TCP port of a service (unknown: 251); the first address of host at a
// port (unknown host: 252); a stream socket for it (failure: ErrorUnix with socketText);
// the connection, taken again after a signal (false on failure, errno kept, the socket
// still open); a close that keeps errno for the report that follows.
struct EthernetAddress {
  struct sockaddr_storage address = {};
  socklen_t length = 0;
  int family = 0;
};
int32_t EthernetServicePort(const char* service);
EthernetAddress EthernetResolve(const char* host, int32_t port);
int EthernetSocket(const EthernetAddress& address, const char* socketText);
bool EthernetConnectSocket(int fd, const EthernetAddress& address);
void EthernetCloseKeepingError(int fd);
// The session time-out on a connection of the main process; set before the connection, it
// bounds that too.
void EthernetSessionTimeouts(int fd);
// Ends a command session's socket (0 or less: nothing). The main process closes it at
// once; a device child only shuts it down and leaves the close to the main process's next
// session call (EthernetSessionReap), so that its number is never reused under a command
// the main process is still running on it.
void EthernetSessionEnd(int fd, std::atomic<int32_t>& ended);
void EthernetSessionReap(std::atomic<int32_t>& ended);
// Writes all bytes (a closed peer fails the write, never raising SIGPIPE): false on failure.
bool EthernetSend(int fd, const void* data, size_t bytes);
// Reads up to bytes, stopping only at the end of the stream: the count read, or -1.
long EthernetReceive(int fd, void* data, size_t bytes);
// One read of at most bytes: the count, 0 at the end of the stream, or -1.
long EthernetReceiveSome(int fd, void* data, size_t bytes);
// One read of the answer that confirms a command or a frame: the count, or -1 when the read
// fails or the recorder ended the stream in its place (errno ECONNRESET).
long EthernetReceiveAnswer(int fd, void* data, size_t bytes);
// A frame of bytes must fit the front end's transfer buffer (4 bytes for every pixel of the
// frame store's frames); a larger one raises 260 before anything is read or sent.
void EthernetCheckFrame(const char* host, int32_t bytes);
// True when the calling code runs in a device child rather than the main process.
bool EthernetInChild();

// Exact counts on a connection (ddr/ethernet_accom.cpp). readn reads until count bytes
// have come: the count read (less when the stream ended first), or a failed read's negative
// result. writen writes until count bytes have gone: count, or the result (0 or less) of
// the write that failed. A count of 0 or less moves nothing and gives 0.
int readn(int fd, void* buffer, int count);
int writen(int fd, const void* buffer, int count);

// ---- The remote shell and rcp (ddr/ethernet_a66.cpp) -------------------------------------

// The remote-shell header: a zero byte (no error connection asked for), the user name and a
// zero byte twice. Returns false when it could not be written.
bool EthernetRshHeader(int fd);
// The bytes an rcp peer sends around a frame, read by their framing. host names the
// recorder in the reports. A status or acknowledgement byte other than 0 ends the transfer
// with the recorder's text (error 256); the end of the stream (258) and a failed read
// (ErrorUnix) too.
void EthernetRcpAnswer(int fd, const char* host);
// The "C" line of a file the recorder sends: its size must be the frame's (257).
void EthernetRcpFileLine(int fd, const char* host, int32_t frameBytes);
// Exactly bytes into data, in reads of at most piece bytes; an early end raises 258.
void EthernetRcpData(int fd, const char* host, uint8_t* data, int32_t bytes, int32_t piece);

// The A66 and A60 driver state: five words.
struct EthernetA66State {
  int32_t socket;
  int32_t startFrame;
  int32_t width;
  int32_t height;
  int32_t frameBytes;
};
using EthernetA60State = EthernetA66State;

extern const EthernetFunctionStruct EthernetA66Functions;
// The nap of a save's paced lines (sginap; a test counts the ticks instead).
extern long (*EthernetA66Nap)(long ticks);
int32_t EthernetA66Init(char* name, float version, int32_t videoStandard, EthernetFunctionStruct** record);
int32_t EthernetA66UnInit(EthernetFunctionStruct* record);
int32_t EthernetA66OpenRead(EthernetFunctionStruct* record, int32_t start);
int32_t EthernetA66Read(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t EthernetA66CloseRead(EthernetFunctionStruct* record);
int32_t EthernetA66OpenWrite(EthernetFunctionStruct* record, int32_t start);
int32_t EthernetA66Write(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t EthernetA66CloseWrite(EthernetFunctionStruct* record);
int EthernetA66OpenSession(const char* service, const char* host);
void EthernetA66RcpTo(int fd, int32_t start, const char* host);
void EthernetA66RcpFile(EthernetFunctionStruct* record, uint8_t* buffer, int fd, int32_t frame);
void EthernetA66RcpFrom(EthernetFunctionStruct* record, uint8_t* buffer, int fd, int32_t frame);
// The front end's driver slot for "A66".
void EthernetA66Start(EthernetStruct& entry);

// The A66 command session of the main process. A transfer connection made in a device
// child ends a command connection still open; the socket word is therefore atomic.
constexpr int32_t EthernetReplySize = 128;
extern std::atomic<int32_t> EthernetA66SSocket;
extern char* EthernetA66SHost;
extern char EthernetA66SReply[EthernetReplySize];
void EthernetA66SInit(const char* host);
void EthernetA66SOpen();
void EthernetA66SClose();
void EthernetA66SCommand(const char* text);
char* EthernetA66SCommandReply(const char* text);

// ---- The A60 (ddr/ethernet_a60.cpp) ------------------------------------------------------

extern const EthernetFunctionStruct EthernetA60Functions;
int32_t EthernetA60Init(char* name, float version, int32_t videoStandard, EthernetFunctionStruct** record);
int32_t EthernetA60UnInit(EthernetFunctionStruct* record);
int32_t EthernetA60OpenRead(EthernetFunctionStruct* record, int32_t start);
int32_t EthernetA60Read(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t EthernetA60CloseRead(EthernetFunctionStruct* record);
int32_t EthernetA60OpenWrite(EthernetFunctionStruct* record, int32_t start);
int32_t EthernetA60Write(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t EthernetA60CloseWrite(EthernetFunctionStruct* record);
int EthernetA60OpenSession(const char* service, const char* host);
void EthernetA60RcpFrom(EthernetFunctionStruct* record, uint8_t* buffer, int fd, int32_t frame);
void EthernetA60RcpTo(EthernetFunctionStruct* record, uint8_t* buffer, int fd, int32_t frame);
void EthernetA60Start(EthernetStruct& entry);

// ---- The Accom (ddr/ethernet_accom.cpp) --------------------------------------------------

// Transfers and the command session both go to this port of the recorder (2929).
extern int32_t EthernetAccomPort;

// The Accom and QuickFrame driver state: four words.
struct EthernetAccomState {
  int32_t socket;
  int32_t startFrame;
  int32_t width;
  int32_t height;
};
using EthernetQfState = EthernetAccomState;

extern const EthernetFunctionStruct EthernetAccomFunctions;
int32_t EthernetAccomInit(char* name, float version, int32_t videoStandard, EthernetFunctionStruct** record);
int32_t EthernetAccomUnInit(EthernetFunctionStruct* record);
int32_t EthernetAccomOpen(EthernetFunctionStruct* record, int32_t start);
int32_t EthernetAccomRead(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t EthernetAccomWrite(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t EthernetAccomClose(EthernetFunctionStruct* record);
void EthernetAccomStart(EthernetStruct& entry);

// The Accom command session of the main process (0: closed). A transfer's open, in a device
// child, ends it; the socket word is therefore atomic.
extern std::atomic<int32_t> EthernetAccomSSocket;
extern char* EthernetAccomSHost;
void EthernetAccomSInit(const char* host);
void EthernetAccomSOpen();
void EthernetAccomSClose();
void EthernetAccomSCommand(const char* text);

// ---- The WSD (ddr/ethernet_wsd.cpp) ------------------------------------------------------

// The remote-login header: a zero byte, the login user and a zero byte twice (local and
// remote user), the terminal type "vt100" without a zero byte. false when it could not be
// written.
bool EthernetLoginHeader(int fd);

// The WSD driver state: three words (socket 0: closed).
struct EthernetWsdState {
  int32_t socket;
  int32_t startFrame;
  int32_t frameBytes;
};

extern const EthernetFunctionStruct EthernetWsdFunctions;
int32_t EthernetWsdInit(char* name, float version, int32_t videoStandard, EthernetFunctionStruct** record);
int32_t EthernetWsdUnInit(EthernetFunctionStruct* record);
int32_t EthernetWsdOpen(EthernetFunctionStruct* record, int32_t start);
int32_t EthernetWsdRead(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t EthernetWsdWrite(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t EthernetWsdClose(EthernetFunctionStruct* record);
void EthernetWsdStart(EthernetStruct& entry);

// The WSD command session of the main process. The socket is -1 at start-up and after a
// failed connection, 0 once closed, above 0 while open. The link flag starts at 1 and falls
// to 0 for the rest of the run when a connection fails: commands are then not sent. The
// session host is kept by reference.
constexpr int32_t EthernetWsdReplySize = 128;
extern std::atomic<int32_t> EthernetWsdSSocket;
extern std::atomic<int32_t> EthernetWsdLink;
extern const char* EthernetWsdSHost;
extern char EthernetWsdSReply[EthernetWsdReplySize + 1];
void EthernetWsdSHostName(const char* host);
int32_t EthernetWsdIsSOpen(const char* host);
void EthernetWsdSOpen(const char* host);
void EthernetWsdSClose();
void EthernetWsdSCommand(const char* text);
// The answer's text (one read), or null while the link flag is 0.
char* EthernetWsdSCommandReply(const char* text);

// ---- The QuickFrame (ddr/ethernet_qf.cpp) ------------------------------------------------

// The recorder's port (5678).
extern int32_t EthernetQfPort;
constexpr int32_t EthernetQfReceiveBuffer = 16384;

extern const EthernetFunctionStruct qfEthrFunctions;
int32_t EthernetQfInit(char* name, float version, int32_t videoStandard, EthernetFunctionStruct** record);
int32_t qfEthrUnInit(EthernetFunctionStruct* record);
int32_t qfEtherOpen(EthernetFunctionStruct* record, int32_t start);
int32_t qfEthrRead(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t qfEthrWrite(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer);
int32_t qfEthrClose(EthernetFunctionStruct* record);
void EthernetQfStart(EthernetStruct& entry);

// The QuickFrame network session over the remote login (-1: none), and the control flag,
// which while set keeps a transfer's close from ending its connection. A device child reads
// the flag; both words are atomic.
extern std::atomic<int32_t> qfEthrHandle;
extern std::atomic<int32_t> qfEthrControl;
void qfEthrSOpen(const char* host, int32_t force);
void qfEthrSClose(int32_t force);
void qfEthrSCommand(const char* text);
int qfGetHandle();
