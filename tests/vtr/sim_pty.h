// The line of a simulated serial peer: a pseudo-terminal whose slave end the driver opens by
// its path, set raw so that no line discipline echoes or edits the bytes.
#pragma once

#include <pty.h>
#include <termios.h>

#include <string>

inline bool OpenRawPty(int* master, int* slave, std::string* path) {
  char name[256] = {};
  if (openpty(master, slave, name, nullptr, nullptr) != 0) return false;
  *path = name;
  termios t{};
  tcgetattr(*slave, &t);
  cfmakeraw(&t);
  tcsetattr(*slave, TCSANOW, &t);
  return true;
}
