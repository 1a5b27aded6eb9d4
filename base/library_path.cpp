#include "base/library_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/home.h"

char Library_Host[LibraryPathSize];
char Library_Dir[LibraryPathSize];
char Library_File[LibraryPathSize];
char Library_Extn[LibraryExtensionSize];

namespace {

void keep(char* part, size_t size, const std::string& text) {
  std::memcpy(part, text.c_str(), std::min(text.size() + 1, size));
  part[size - 1] = 0;
}

}  // namespace

void LibraryMakePath(const char* directory, const char* extension, const char* name, char* out,
                     size_t size) {
  std::string rest = name ? name : "";
  const std::string given = extension ? extension : "";
  std::string host, dir, file, ext;
  if (size_t colon = rest.find(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    if (host.size() >= LibraryPathSize) Error(370, host.c_str());
    rest = rest.substr(colon + 1);
  }
  if (size_t slash = rest.rfind('/'); slash != std::string::npos) {
    dir = rest.substr(0, slash + 1);
    file = rest.substr(slash + 1);
  } else {
    file = rest;
  }
  if (dir.size() >= LibraryPathSize) Error(371);
  if (file.size() >= LibraryPathSize) Error(372);
  if (size_t dot = file.rfind('.'); dot != std::string::npos && dot > 0) {
    ext = file.substr(dot + 1);
    if (ext.size() >= LibraryExtensionSize) Error(373, ext.c_str());
    file.resize(dot);
  }
  if (dir.empty()) {
    dir = directory ? directory : "";
    if (!dir.empty() && dir[0] == '~') dir = std::string(BaseDirectory) + dir.substr(1);
    dir += "/";
    if (dir.size() >= LibraryPathSize) Error(371);
  }
  if (ext.empty()) {
    ext = given;
  } else if (!given.empty() && ext != given) {
    file += "." + ext;
    ext = given;
  }
  if (ext.size() >= LibraryExtensionSize) Error(373, ext.c_str());
  keep(Library_Host, sizeof Library_Host, host);
  keep(Library_Dir, sizeof Library_Dir, dir);
  keep(Library_File, sizeof Library_File, file);
  keep(Library_Extn, sizeof Library_Extn, ext);
  const std::string path =
      (host.empty() ? "" : host + ":") + dir + file + (ext.empty() ? "" : "." + ext);
  if (path.size() >= size) Error(372);
  std::memcpy(out, path.c_str(), path.size() + 1);
}

int LibraryCreate(const char* path, bool append, uint32_t mode, bool exclusive) {
  const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC) | (exclusive ? O_EXCL : 0);
  int fd = open(path, flags, mode);
  if (fd < 0) return -1;
  // Root writes into places the user chose: the file goes to the real user, and the mode is
  // set on the descriptor whatever the umask or an earlier file had. A device or pipe named
  // as the file is written as it is, never given to the user or opened up.
  struct stat st;
  if (fstat(fd, &st) != 0 ||
      (S_ISREG(st.st_mode) && ((geteuid() == 0 && fchown(fd, getuid(), getgid()) != 0) || fchmod(fd, mode) != 0))) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

FILE* LibraryCreateFile(const char* path) {
  const int fd = LibraryCreate(path);
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "w");
  if (!file && fd >= 0) {
    const int e = errno;
    close(fd);
    errno = e;
  }
  return file;
}

FILE* LibraryCreateStream(const char* path) {
  FILE* file = LibraryCreateFile(path);
  if (!file) ErrorUnix("%s", path);
  return file;
}

bool LibraryCloseFile(FILE* file) {
  const bool written = std::fflush(file) == 0 && !std::ferror(file);
  const int e = errno;
  if (std::fclose(file) == 0 && written) return true;
  if (!written) errno = e;
  return false;
}

void LibraryCloseStream(FILE* file, const char* path) {
  if (!LibraryCloseFile(file)) ErrorUnix("%s", path);
}
