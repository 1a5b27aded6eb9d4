// The file library's path and file services that every layer uses: building a full path
// from a directory, an extension and a name, and creating the files the program writes.
// The browser itself (shell/library.h) sits above, with the menus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr int LibraryPathSize = 1024;
constexpr int LibraryExtensionSize = 21;  // at most 20 characters
constexpr uint32_t LibraryPermissions = 0660;

// The parts of the last path LibraryMakePath built.
extern char Library_Host[LibraryPathSize];
extern char Library_Dir[LibraryPathSize];
extern char Library_File[LibraryPathSize];
extern char Library_Extn[LibraryExtensionSize];

// Splits `name` into host ("host:"), directory (up to the last "/"), file and extension (the
// last "." after the first character), completes what the name lacks from `directory` ("~"
// standing for BaseDirectory) and `extension`, and writes host and ":", directory, file and
// "." and extension into `out`. A name whose extension differs from a non-empty given one
// keeps it as part of the file name. `out` may be `name`. A part that is too long raises
// error 370 to 373; a whole path that does not fit `size` raises 372.
void LibraryMakePath(const char* directory, const char* extension, const char* name, char* out,
                     size_t size = LibraryPathSize);

// The host (with its ":") and directory of the last path LibraryMakePath built: where the
// files that go with the one it named lie.
std::string LibraryLastDirectory();

// Creates `path` for writing (truncated, or appended to when `append`) without following a
// symbolic link, gives it the real user's owner and group and `mode` on the open descriptor,
// and returns the descriptor (-1 with errno set on failure). With `exclusive` only a new file
// is made: an existing one, a symbolic link too, fails with EEXIST. Every file that root
// writes for the user is made this way.
int LibraryCreate(const char* path, bool append = false, uint32_t mode = LibraryPermissions, bool exclusive = false);

// Creates `path` as LibraryCreate does, for a file that root keeps for the real user in a home
// the user may name (the log): an existing file must have no other name and, unless the real
// user is root, belong to the real user, else it fails with EACCES before anything in it
// changes (another user's file, or a second name of root's). Only then is it truncated,
// unless `append`.
int LibraryCreateOwned(const char* path, bool append = false, uint32_t mode = LibraryPermissions);

// Removes a file the user chose (unlink: 0, or -1 with errno set). Unless the real user is
// root, only their own file in a folder they may write into goes; anything else fails with
// EACCES and stays.
int LibraryRemove(const char* path);

// A file that replaces `path` whole or not at all: it is written under a hidden name beside
// `path` (made as LibraryCreate makes a file) and renamed over it by `commit`, so that a write
// that fails on the way (a full disk, a file size limit, an error raised before the commit)
// leaves the previous file as it was. Where the user may not make a file beside it (EACCES
// or EPERM: a directory the user may not write into) or `path` is not a regular file (a
// device, a pipe), `path` itself is opened as LibraryCreate opens it. Any other failure to
// make the hidden file (a full disk, a name too long) fails with its errno and leaves `path`
// as it was. A symbolic link at `path` fails with ELOOP. Unless the real user is root, only
// what that user could write is: another's regular file, a new file in a folder they may not
// write into, or a device or pipe they may not write fails with EACCES and stays as it was.
class LibraryReplacement {
 public:
  explicit LibraryReplacement(const char* path, uint32_t mode = LibraryPermissions);
  // Not committed: the hidden file is closed and removed.
  ~LibraryReplacement();
  LibraryReplacement(const LibraryReplacement&) = delete;
  LibraryReplacement& operator=(const LibraryReplacement&) = delete;

  // The descriptor to write; -1 with errno set when nothing could be opened.
  int fd() const { return fd_; }
  // A second descriptor of the same file, for a writer that closes the one it is given (a
  // picture or sound file handle); -1 with errno set when there is none.
  int duplicate() const;
  // Closes the descriptor and puts the file in place of `path`; false with errno set when
  // the close or the rename failed (the hidden file is then removed).
  bool commit();
  // Closes the descriptor and keeps the file hidden, for a commit that only puts it in place;
  // false with errno set when the close failed (the hidden file is then removed).
  bool finish();
  // Closes the descriptor and removes the hidden file; `path` stays as it was.
  void abandon();

 private:
  int fd_ = -1;
  bool finished_ = false;
  std::string hidden_, path_;  // hidden_ empty: written in place
};

// Files that replace theirs together, for a save of several files (a setup and its
// companions): while a set lives, the streams LibraryCreateFile opens on its thread join it.
// Closing such a stream whole (LibraryCloseFile, LibraryCloseStream, fclose) then only
// finishes its file; `commit` puts every file of the set in place, in the order they were
// closed, and only when every stream of the set was closed whole. What is not committed is
// removed when the set ends, so that a failure in any file keeps all the previous ones. A set
// made while another lives takes the streams until it ends or commits; streams opened after
// the commit are on their own again.
class LibraryReplacementSet {
 public:
  LibraryReplacementSet();
  ~LibraryReplacementSet();
  LibraryReplacementSet(const LibraryReplacementSet&) = delete;
  LibraryReplacementSet& operator=(const LibraryReplacementSet&) = delete;

  // False with errno set when a stream of the set failed (a write, its close, abandoned),
  // is still open, or a file could not be put in place (those before it stay in place);
  // `failed` then names its path. The files not put in place are removed.
  bool commit();
  const std::string& failed() const { return failed_; }

  struct Member;  // a stream of LibraryCreateFile (library_path.cpp)

 private:
  LibraryReplacementSet* outer_;
  std::vector<std::unique_ptr<Member>> finished_;
  std::vector<Member*> open_;
  int error_ = 0;
  std::string failed_;
};

// `path` replaced through a LibraryReplacement and opened as a stream for writing; null with
// errno set when it cannot be. Closing the stream (LibraryCloseFile, LibraryCloseStream or
// fclose) puts the file in place when everything written reached it (in a
// LibraryReplacementSet, at the set's commit), and otherwise removes it, leaving `path` as
// it was.
FILE* LibraryCreateFile(const char* path);

// The same, raising the system's error naming the path when it cannot be.
FILE* LibraryCreateStream(const char* path);

// Closes a stream of LibraryCreateFile without putting its file in place (a save given up
// part way); any other stream is simply closed.
void LibraryAbandonFile(FILE* file);

// The same for a save whose contents were refused while the stream itself stayed sound (a
// channel holding a number no reader takes): errno is set to EINVAL, to name that reason.
void LibraryAbandonRefused(FILE* file);

// Closes a stream that was written; false, with errno set, when anything written did not
// reach the file (a full disk, a file size limit) or the close failed.
bool LibraryCloseFile(FILE* file);

// Closes a stream written to `path`; raises the system's error naming the path when anything
// written did not reach the file (a full disk, a file size limit), so that a save that lost
// its text is never taken for a saved file.
void LibraryCloseStream(FILE* file, const char* path);
