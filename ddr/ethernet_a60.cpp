// The A60 Ethernet transfer driver: like the A66 it carries every frame as an rcp file over
// the remote shell, but on a connection of its own for every frame in both directions,
// "rcp -f" to load and "rcp -t" to save, with no pacing and no command session.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ethernet.h"
#include "base/error.h"
#include "vtr/video.h"

// Moves video frames to and from a recorder, with one connection opened and dropped per frame.
// Init copies this table into a new record and attaches the transfer state; the open calls just
// store the start frame. Read and Write then check the frame size, connect, run one rcp exchange
// and close. Both use the state's single socket field, so a record can carry one frame at a time.
const EthernetFunctionStruct EthernetA60Functions{
    nullptr, nullptr, 0, 0, nullptr,
    {EthernetA60UnInit, EthernetA60OpenRead, EthernetA60Read, EthernetA60CloseRead, EthernetA60OpenWrite,
     EthernetA60Write, EthernetA60CloseWrite}};

namespace {

EthernetA60State& state(EthernetFunctionStruct* r) { return *static_cast<EthernetA60State*>(r->state); }

void send(int fd, const void* data, size_t bytes) {
  if (!EthernetSend(fd, data, bytes)) ErrorUnix("%s", "");
}
// The empty literal still holds its terminating zero, and that one byte is what goes out.
void sendZero(int fd) { send(fd, "", 1); }

// The frame's connection, shut and closed however the frame ends.
struct Connection {
  EthernetA60State& s;
  ~Connection() {
    if (s.socket >= 0) {
      shutdown(s.socket, SHUT_RDWR);
      close(s.socket);
    }
    // With -1 stored, a later guard cannot close a descriptor number that has since been given to
    // something else.
    s.socket = -1;
  }
};

}  // namespace

int32_t EthernetA60Init(char* name, float, int32_t videoStandard, EthernetFunctionStruct** record) {
  auto* r = static_cast<EthernetFunctionStruct*>(std::malloc(sizeof(EthernetFunctionStruct)));
  auto* s = static_cast<EthernetA60State*>(std::malloc(sizeof(EthernetA60State)));
  char* driver = strdup("Abekas");
  if (!r || !s || !driver) {
    // Any of the three may be null here; free accepts null, so whatever was allocated is released
    // before the error.
    std::free(r);
    std::free(s);
    std::free(driver);
    ErrorUnix("%s", "");
  }
  *record = r;
  *r = EthernetA60Functions;
  r->name = driver;
  r->videoStandard = videoStandard;
  // Only the pointer is kept, so the caller's buffer must outlive the record.
  r->host = name;
  s->socket = -1;
  s->startFrame = 0;
  s->width = 720;
  s->height = videoStandard == 1 ? 486 : 576;
  // Two bytes a pixel: 720 x 486 x 2 = 699840 for standard 1, otherwise 720 x 576 x 2 = 829440.
  s->frameBytes = s->width * s->height * 2;
  r->state = s;
  r->spare = 0;
  return 0;
}

void EthernetA60Start(EthernetStruct& entry) { EthernetA60Init(entry.name, entry.version, VideoStandard, &entry.record); }

int32_t EthernetA60UnInit(EthernetFunctionStruct*) { return 0; }
int32_t EthernetA60CloseRead(EthernetFunctionStruct*) { return 0; }
int32_t EthernetA60CloseWrite(EthernetFunctionStruct*) { return 0; }

int32_t EthernetA60OpenRead(EthernetFunctionStruct* record, int32_t start) {
  state(record).startFrame = start;
  return 0;
}
int32_t EthernetA60OpenWrite(EthernetFunctionStruct* record, int32_t start) {
  state(record).startFrame = start;
  return 0;
}

// The recorder answers the header with the remote shell's status before any command.
int EthernetA60OpenSession(const char* service, const char* host) {
  const int fd = EthernetConnect(service, 0, host, "", "");
  try {
    if (!EthernetRshHeader(fd)) ErrorUnix("%s", "");
    EthernetRcpAnswer(fd, host);
  } catch (...) {
    // The caller's Connection guard does not exist yet, so the descriptor has to be closed here.
    close(fd);
    throw;
  }
  return fd;
}

// The zero bytes are turns in a dialogue: the first lets the copy send its file line, the second
// asks for the data, the last confirms it. With one left out, both ends could wait on each other.
void EthernetA60RcpFrom(EthernetFunctionStruct* record, uint8_t* buffer, int fd, int32_t frame) {
  const EthernetA60State& s = state(record);
  char text[32];
  const int length = std::snprintf(text, sizeof text, "rcp -f %d", frame);
  send(fd, text, size_t(length) + 1);
  sendZero(fd);
  EthernetRcpFileLine(fd, record->host, s.frameBytes);
  sendZero(fd);
  EthernetRcpData(fd, record->host, buffer, s.frameBytes, s.width * 2);
  EthernetRcpAnswer(fd, record->host);
  sendZero(fd);
}

void EthernetA60RcpTo(EthernetFunctionStruct* record, uint8_t* buffer, int fd, int32_t frame) {
  const EthernetA60State& s = state(record);
  char text[64];
  int length = std::snprintf(text, sizeof text, "rcp -t %d", frame);
  send(fd, text, size_t(length) + 1);
  EthernetRcpAnswer(fd, record->host);  // the copy's readiness
  length = std::snprintf(text, sizeof text, "C0666 %d %d\n", s.frameBytes, frame);
  // The newline ends this line; a zero byte sent after it would be taken as file data.
  send(fd, text, size_t(length));
  EthernetRcpAnswer(fd, record->host);
  const size_t lineBytes = size_t(s.width) * 2;
  for (int32_t r = 0; r < s.height; ++r) send(fd, buffer + size_t(r) * lineBytes, lineBytes);
  sendZero(fd);
  EthernetRcpAnswer(fd, record->host);
}

int32_t EthernetA60Read(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  EthernetA60State& s = state(record);
  EthernetCheckFrame(record->host, s.frameBytes);
  s.socket = EthernetA60OpenSession("shell", record->host);
  Connection connection{s};
  // A start of 100 and an index of 3 ask for file 103.
  EthernetA60RcpFrom(record, buffer, s.socket, s.startFrame + index);
  return 0;
}

int32_t EthernetA60Write(EthernetFunctionStruct* record, int32_t index, uint8_t* buffer) {
  EthernetA60State& s = state(record);
  EthernetCheckFrame(record->host, s.frameBytes);
  s.socket = EthernetA60OpenSession("shell", record->host);
  Connection connection{s};
  EthernetA60RcpTo(record, buffer, s.socket, s.startFrame + index);
  return 0;
}
