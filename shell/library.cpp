#include "shell/library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/graphics_neighbours.h"
#include "shell/home.h"

int32_t LibraryActive = 0;
int16_t LibraryProxyWidth = 208, LibraryProxyHeight = 0, LibraryProxyDepth = 3;

void LibraryInit() {
  LibraryProxyHeight =
      FrameWidth > 0 ? int16_t(double(LibraryProxyWidth) * FrameHeight / FrameWidth) : 0;
}

void LibraryUnInit() {}

bool LibraryMakePath(const char* directory, const char* extension, const char* name, char* out,
                     int size) {
  std::string path;
  if (name && strchr(name, '/')) {
    path = name;
  } else {
    std::string dir = directory ? directory : "";
    if (!dir.empty() && dir[0] == '~') dir = std::string(BaseDirectory) + dir.substr(1);
    path = dir + "/" + (name ? name : "");
  }
  if (extension && *extension) path += std::string(".") + extension;
  if (path.size() >= size_t(size)) return false;
  memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

int LibraryCreate(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, LibraryPermissions);
  if (fd < 0) return -1;
  // Root writes into places the user chose: the file goes to the real user.
  if (geteuid() == 0 && (fchown(fd, getuid(), getgid()) != 0)) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  if (fchmod(fd, LibraryPermissions) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}
