/*
 * Opens files and character devices by path and flushes directories, switching the thread's
 * file-system ids to the real user's through a scoped guard that puts them back on every return.
 * Both open functions check the descriptor they got, not just the path, and close it before
 * failing.
 */
#include "cliplib/userFile.h"

#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// The file-system identity of this thread switched to the real user while it lives.
class AsRealUser {
 public:
  // Switches only when the effective user is root and the real one is not; otherwise both ends do
  // nothing.
  explicit AsRealUser(bool wanted = true) : active(wanted && geteuid() == 0 && getuid() != 0) {
    if (!active) return;
    oldGid = setfsgid(getgid());
    oldUid = setfsuid(getuid());
  }
  ~AsRealUser() {
    if (!active) return;
    setfsuid(uid_t(oldUid));
    setfsgid(gid_t(oldGid));
  }
  AsRealUser(const AsRealUser&) = delete;
  AsRealUser& operator=(const AsRealUser&) = delete;

 private:
  bool active;
  int oldUid = 0, oldGid = 0;
};

}  // namespace

int UserFileOpen(const char* path, int flags, bool create, uint32_t mode, bool* created) {
  if (created) *created = false;
  // Truncation at open would empty a file before its owner is checked.
  flags &= ~(O_CREAT | O_TRUNC | O_EXCL);
  flags |= O_NOFOLLOW | O_CLOEXEC;
  AsRealUser as;
  // The second round serves a file that appears between the failed open and the exclusive create.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(path, flags);
    if (fd >= 0) {
      struct stat st;
      int e = 0;
      if (fstat(fd, &st) != 0) e = errno;
      else if (!S_ISREG(st.st_mode)) e = EINVAL;
      else if (st.st_uid != getuid()) e = EPERM;
      if (e) {
        close(fd);
        errno = e;
        return -1;
      }
      return fd;
    }
    if (errno != ENOENT || !create) return -1;
    fd = open(path, flags | O_CREAT | O_EXCL, mode_t(mode));
    if (fd >= 0) {
      // The umask may have narrowed the mode at creation: 0666 under 022 gives 0644, which fchmod
      // widens again.
      if ((geteuid() == 0 && fchown(fd, getuid(), getgid()) != 0) || fchmod(fd, mode_t(mode)) != 0) {
        const int e = errno;
        close(fd);
        unlink(path);
        errno = e;
        return -1;
      }
      if (created) *created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;  // made by someone else meanwhile: open it as an existing file
  }
  return -1;
}

int UserDeviceOpen(const char* path, int flags, bool asRealUser) {
  AsRealUser as(asRealUser);
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  if (!S_ISCHR(st.st_mode)) {
    errno = ENOTTY;
    return -1;
  }
  const int fd = open(path, flags | O_CLOEXEC);
  if (fd < 0) return -1;
  // The path may have been replaced since stat.
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    close(fd);
    errno = ENOTTY;
    return -1;
  }
  return fd;
}

void SyncDirectoryOf(const char* path) {
  // dirname may write into its argument, hence the copy.
  std::vector<char> copy(path, path + std::strlen(path) + 1);
  const int d = open(dirname(copy.data()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  fsync(d);
  close(d);
}
