#include "base/library_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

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
  if (dir.size() >= LibraryPathSize) Error(371, dir.c_str());
  if (file.size() >= LibraryPathSize) Error(372, file.c_str());
  if (size_t dot = file.rfind('.'); dot != std::string::npos && dot > 0) {
    ext = file.substr(dot + 1);
    if (ext.size() >= LibraryExtensionSize) Error(373, ext.c_str());
    file.resize(dot);
  }
  if (dir.empty()) {
    dir = directory ? directory : "";
    if (!dir.empty() && dir[0] == '~') dir = std::string(BaseDirectory) + dir.substr(1);
    dir += "/";
    if (dir.size() >= LibraryPathSize) Error(371, dir.c_str());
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
  if (path.size() >= size) Error(372, path.c_str());
  std::memcpy(out, path.c_str(), path.size() + 1);
}

namespace {

// Root writes into places the user chose: the file goes to the real user, and the mode is
// set on the descriptor whatever the umask or an earlier file had. A device or pipe named
// as the file is written as it is, never given to the user or opened up.
bool giveToUser(int fd, uint32_t mode) {
  struct stat st;
  return fstat(fd, &st) == 0 &&
         (!S_ISREG(st.st_mode) || ((geteuid() != 0 || fchown(fd, getuid(), getgid()) == 0) && fchmod(fd, mode) == 0));
}

// Unless the real user is root, the program acts for that user (started set-user-root, root
// does): it takes over, makes and removes only what they could themselves. access() checks
// with the real ids. Root started as itself may take any file.
bool actsForUser() { return getuid() != 0; }

// The folder part of a path, up to and with its last "/" ("" for a bare name).
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool userMayChangeFolder(const std::string& folder) {
  return access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

void closeKeepingErrno(int fd) {
  const int e = errno;
  close(fd);
  errno = e;
}

}  // namespace

std::string LibraryLastDirectory() {
  return (Library_Host[0] ? std::string(Library_Host) + ":" : std::string()) + Library_Dir;
}

int LibraryCreate(const char* path, bool append, uint32_t mode, bool exclusive) {
  // Cut only once the file is the user's: one that cannot be given over stays whole.
  const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0) | (exclusive ? O_EXCL : 0);
  int fd = open(path, flags, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (!giveToUser(fd, mode) || (!append && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)) {
    closeKeepingErrno(fd);
    return -1;
  }
  return fd;
}

int LibraryCreateOwned(const char* path, bool append, uint32_t mode) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int made = LibraryCreate(path, append, mode, true);
    if (made >= 0 || errno != EEXIST) return made;
    // There already: opened as it is, and looked at on the descriptor before it is changed.
    const int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0));
    if (fd < 0 && errno == ENOENT) continue;  // removed meanwhile: made anew
    if (fd < 0) return -1;
    struct stat st;
    bool usable = fstat(fd, &st) == 0;
    // Root started as itself may take any owner's file (it could anyway); a second name is
    // refused whoever runs, as truncating it would empty a file elsewhere.
    if (usable && (st.st_nlink != 1 || (st.st_uid != getuid() && getuid() != 0))) {
      errno = EACCES;
      usable = false;
    }
    if (usable && !append && S_ISREG(st.st_mode)) usable = ftruncate(fd, 0) == 0;
    if (!usable || !giveToUser(fd, mode)) {
      closeKeepingErrno(fd);
      return -1;
    }
    return fd;
  }
  return -1;  // ENOENT: removed twice between the two opens
}

int LibraryRemove(const char* path) {
  struct stat st;
  if (actsForUser() && lstat(path, &st) == 0 &&
      (st.st_uid != getuid() || !userMayChangeFolder(folderOf(path)))) {
    errno = EACCES;
    return -1;
  }
  return unlink(path);
}

LibraryReplacement::LibraryReplacement(const char* path, uint32_t mode) : path_(path ? path : "") {
  const std::string dir = folderOf(path_);
  const std::string leaf = path_.substr(dir.size());
  struct stat st;
  const bool exists = !leaf.empty() && lstat(path_.c_str(), &st) == 0;
  if (exists) {
    if (S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return;
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or pipe is written as it is: for a user, only one they may write.
      if (actsForUser() && access(path_.c_str(), W_OK) != 0) return;
      fd_ = LibraryCreate(path_.c_str(), false, mode);
      return;
    }
    // Replaced, another's file would become the user's: refused, as the log refuses it.
    if (actsForUser() && st.st_uid != getuid()) {
      errno = EACCES;
      return;
    }
  }
  if (!leaf.empty() && actsForUser() && !userMayChangeFolder(dir)) {
    // A folder the user may not write into (errno from access): only their own file there,
    // written in place.
    if (!exists) return;
  } else if (!leaf.empty()) {
    // Hidden, and with an extension no library lists; short enough for any file name.
    std::string hidden = dir + "." + leaf.substr(0, 200) + ".XXXXXX";
    const int fd = mkostemp(hidden.data(), O_CLOEXEC);
    if (fd >= 0 && giveToUser(fd, mode)) {
      fd_ = fd;
      hidden_ = hidden;
      return;
    }
    if (fd >= 0) {
      // Made but not the user's (a file system that refuses the owner): the file in place
      // could not be given over either. Refused, the previous file whole.
      const int e = errno;
      close(fd);
      unlink(hidden.c_str());
      errno = e;
      return;
    }
    if (errno != EACCES && errno != EPERM) {
      // Only a directory the user may not write into is written in place: anywhere else (a
      // full disk) a save that failed there would have lost the previous file. Refused.
      return;
    }
  }
  fd_ = LibraryCreate(path_.c_str(), false, mode);
}

LibraryReplacement::~LibraryReplacement() { abandon(); }

int LibraryReplacement::duplicate() const {
  if (fd_ < 0) return -1;  // errno from the opening
  return fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

bool LibraryReplacement::finish() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (close(std::exchange(fd_, -1)) != 0) {
    abandon();
    return false;
  }
  finished_ = true;
  return true;
}

bool LibraryReplacement::commit() {
  if (!finished_ && !finish()) return false;
  finished_ = false;
  if (hidden_.empty()) return true;
  if (rename(hidden_.c_str(), path_.c_str()) == 0) {
    hidden_.clear();
    return true;
  }
  abandon();
  return false;
}

void LibraryReplacement::abandon() {
  const int e = errno;
  if (fd_ >= 0) close(std::exchange(fd_, -1));
  if (!hidden_.empty()) unlink(hidden_.c_str());
  hidden_.clear();
  finished_ = false;
  errno = e;
}

// A stream over a replacement: the close puts the file in place only when every write
// reached it; in a set, it only finishes the file and hands it to the set.
struct LibraryReplacementSet::Member {
  explicit Member(const char* path) : file(std::make_unique<LibraryReplacement>(path)), path(path ? path : "") {}
  void join();  // the thread's set, if one lives; under OpenStreamsLock
  static int close(std::unique_ptr<Member> s);
  std::unique_ptr<LibraryReplacement> file;
  std::string path;
  int error = 0;                         // the first failed write's
  LibraryReplacementSet* set = nullptr;  // the set it joined, while both are open
};

namespace {

using ReplacingStream = LibraryReplacementSet::Member;

// The set the streams opened on this thread join.
thread_local LibraryReplacementSet* Joining = nullptr;

ssize_t streamWrite(void* cookie, const char* bytes, size_t size) {
  auto* s = static_cast<ReplacingStream*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(s->file->fd(), bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!s->error) s->error = n < 0 ? errno : EIO;
      errno = s->error;
      break;
    }
    done += size_t(n);
  }
  return ssize_t(done);
}

int streamSeek(void* cookie, off64_t* offset, int whence) {
  const off_t at = lseek(static_cast<ReplacingStream*>(cookie)->file->fd(), off_t(*offset), whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

// The open streams of LibraryCreateFile, for LibraryAbandonFile; also guards their sets.
std::mutex OpenStreamsLock;
std::unordered_map<FILE*, ReplacingStream*> OpenStreams;

int streamClose(void* cookie) {
  return ReplacingStream::close(std::unique_ptr<ReplacingStream>(static_cast<ReplacingStream*>(cookie)));
}

}  // namespace

void LibraryReplacementSet::Member::join() {
  if (!Joining) return;
  set = Joining;
  set->open_.push_back(this);
}

int LibraryReplacementSet::Member::close(std::unique_ptr<Member> s) {
  LibraryReplacementSet* set = nullptr;
  {
    const std::lock_guard<std::mutex> hold(OpenStreamsLock);
    std::erase_if(OpenStreams, [&](const auto& open) { return open.second == s.get(); });
    set = std::exchange(s->set, nullptr);
    if (set) std::erase(set->open_, s.get());
  }
  if (!s->error) {
    if (!set) return s->file->commit() ? 0 : -1;
    if (s->file->finish()) {
      set->finished_.push_back(std::move(s));
      return 0;
    }
    s->error = errno;  // the file is removed
  }
  s->file->abandon();
  if (set && !set->error_) {
    set->error_ = s->error;
    set->failed_ = s->path;
  }
  errno = s->error;
  return -1;
}

LibraryReplacementSet::LibraryReplacementSet() : outer_(std::exchange(Joining, this)) {}

LibraryReplacementSet::~LibraryReplacementSet() {
  if (Joining == this) Joining = outer_;
  const int e = errno;
  {
    // A stream still open is never put in place: its close removes it.
    const std::lock_guard<std::mutex> hold(OpenStreamsLock);
    for (Member* m : open_) {
      m->set = nullptr;
      if (!m->error) m->error = ECANCELED;
    }
  }
  finished_.clear();
  errno = e;
}

bool LibraryReplacementSet::commit() {
  if (Joining == this) Joining = outer_;
  {
    const std::lock_guard<std::mutex> hold(OpenStreamsLock);
    if (!error_ && !open_.empty()) {
      error_ = EBUSY;
      failed_ = open_.front()->path;
    }
  }
  for (auto& m : finished_) {
    if (error_) break;
    if (!m->file->commit()) {
      error_ = errno;
      failed_ = m->path;
    }
  }
  finished_.clear();  // removes what was not put in place
  if (!error_) return true;
  errno = error_;
  return false;
}

FILE* LibraryCreateFile(const char* path) {
  auto stream = std::make_unique<ReplacingStream>(path);
  if (stream->file->fd() < 0) return nullptr;
  FILE* file = fopencookie(stream.get(), "w", cookie_io_functions_t{nullptr, streamWrite, streamSeek, streamClose});
  if (!file) return nullptr;  // the replacement goes with its errno kept
  const std::lock_guard<std::mutex> hold(OpenStreamsLock);
  stream->join();
  OpenStreams[file] = stream.release();
  return file;
}

void LibraryAbandonFile(FILE* file) {
  if (!file) return;
  {
    const std::lock_guard<std::mutex> hold(OpenStreamsLock);
    if (const auto open = OpenStreams.find(file); open != OpenStreams.end() && !open->second->error)
      open->second->error = ECANCELED;
  }
  const int e = errno;
  std::fclose(file);
  errno = e;
}

void LibraryAbandonRefused(FILE* file) {
  LibraryAbandonFile(file);
  errno = EINVAL;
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
