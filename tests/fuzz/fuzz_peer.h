// A recorder on the other end of a local socket, for the targets of the drivers that talk
// to one over a connection or a serial line: it has said everything the input holds and then
// ends its side, so every read of the driver comes back at once (a short answer ends at the
// end of the stream, never at a clock). What the driver sends it is left unread.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tests/fuzz/fuzz.h"

class FuzzPeer {
 public:
  FuzzPeer(const uint8_t* data, size_t size) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line_) != 0) FuzzFail("no socket pair");
    if (size && write(line_[1], data, size) != ssize_t(size)) FuzzFail("the answer does not fit the socket");
    shutdown(line_[1], SHUT_WR);
  }
  ~FuzzPeer() {
    if (line_[0] >= 0) close(line_[0]);
    close(line_[1]);
  }
  FuzzPeer(const FuzzPeer&) = delete;
  FuzzPeer& operator=(const FuzzPeer&) = delete;
  // The driver's end.
  int driver() const { return line_[0]; }
  // The driver closed its end itself.
  void closedByDriver() { line_[0] = -1; }

 private:
  int line_[2] = {-1, -1};
};

// Standard output goes nowhere while one lives: the drivers' progress reports.
class FuzzQuiet {
 public:
  FuzzQuiet() : kept_(stdout) { stdout = std::fopen("/dev/null", "w"); }
  ~FuzzQuiet() {
    std::fclose(stdout);
    stdout = kept_;
  }

 private:
  std::FILE* kept_;
};
