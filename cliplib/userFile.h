// Opening a file the user named while the program may run as root: with the real user's
// rights, never through a symbolic link, and never taking over a file that is not the user's.
#pragma once

#include <cstdint>

// Opens `path` with `flags` (O_RDWR, O_SYNC, ...; O_CREAT and O_TRUNC are ignored) under the
// real user's and group's file-system identity. An existing file must be a regular file
// owned by the real user. A missing file is created exclusively with `mode` when `create` is
// set, given to the real user and group, and reported in *created. The descriptor, or -1
// with errno (EPERM for a file of another owner, EINVAL for one that is not regular).
int UserFileOpen(const char* path, int flags, bool create, uint32_t mode, bool* created);

// Opens the character device at `path` with `flags` (O_CLOEXEC added), under the real user's
// and group's file-system identity when `asRealUser`; anything but a character device fails
// with ENOTTY before it is opened. The descriptor, or -1 with errno.
int UserDeviceOpen(const char* path, int flags, bool asRealUser);

// Makes the directory entry of a rename of `path` durable.
void SyncDirectoryOf(const char* path);
