/*
 * Keeps one process-wide Board behind one mutex and serves the client calls from it. The
 * resolution and slot calls choose what the next copy moves, and both image calls go through
 * copy(), which works on memory for the display buffers and on the image file for the frame store.
 * The environment is read only by OSCON_init_warm and SPROCKET_use, so one of them, or
 * OsconSimBoard, must run before a copy can succeed.
 */
#include "platform/oscon/oscon_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// `seen` holds the values as of the last SPROCKET_check. Both arrays start at zero, so the first
// check counts the nonzero values.
struct SPROCKET {
  long values[8] = {};
  long seen[8] = {};
};

namespace {

struct Board {
  bool present = false;
  // Set once the environment no longer matters: after it was read, or after a test chose or
  // removed the board.
  bool fromEnvironment = false;
  std::string image;
  long code = 0;
  int rez = 0;    // the picture size the copies use
  int slot = 0;
  std::vector<uint8_t> display[2];
};

std::mutex lock;
Board& board() {
  static Board b;
  return b;
}

const int32_t Widths[4] = {640, 720, 768, 720}, Heights[4] = {480, 480, 576, 576};

// The board named in the environment, once.
void environmentBoard(Board& b) {
  if (b.present || b.fromEnvironment) return;
  b.fromEnvironment = true;
  const char* env = std::getenv("ZELKO_OSCON_BOARD");
  if (!env || !*env) return;
  std::string image = env;
  long code = 3;
  // The last comma splits off the code, so "a,b.img,1" gives image "a,b.img" and code 1.
  const size_t comma = image.rfind(',');
  if (comma != std::string::npos) {
    code = std::strtol(image.c_str() + comma + 1, nullptr, 10);
    image.resize(comma);
  }
  if (image.empty()) return;
  b.present = true;
  b.image = image;
  b.code = code;
}

// The caller holds the lock and passes exactly one of `to` and `from`, which sets the direction.
bool copy(int selector, uint8_t* to, const uint8_t* from) {
  Board& b = board();
  // The size follows b.rez, not the provider's b.code; for rez 1 it is 720 x 4 x 480 = 1382400
  // bytes.
  const size_t bytes = size_t(OsconSimPictureBytes(b.rez));
  if (!b.present || bytes == 0) return false;
  if (selector != 2) {
    std::vector<uint8_t>& d = b.display[selector == 1 ? 1 : 0];
    // Growth is zero-filled, so a buffer that was never written reads as zeros.
    d.resize(bytes);
    if (to) std::memcpy(to, d.data(), bytes);
    else std::memcpy(d.data(), from, bytes);
    return true;
  }
  const int fd = ::open(b.image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Slot positions depend on the current picture size: slot 2 starts at byte 2457600 for rez 0 but
  // at 2764800 for rez 1.
  const off_t at = off_t(b.slot) * off_t(bytes);
  size_t done = 0;
  bool ok = true;
  if (to) {
    // A slot beyond the end of the file is no error: the bytes not read stay zero.
    std::memset(to, 0, bytes);
    while (done < bytes) {
      const ssize_t r = ::pread(fd, to + done, bytes - done, at + off_t(done));
      if (r < 0) ok = false;
      if (r <= 0) break;
      done += size_t(r);
    }
  } else {
    while (ok && done < bytes) {
      const ssize_t w = ::pwrite(fd, from + done, bytes - done, at + off_t(done));
      if (w <= 0) ok = false;
      else done += size_t(w);
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

int32_t OsconSimPictureBytes(int code) {
  if (code < 0 || code > 3) return 0;
  return Widths[code] * 4 * Heights[code];
}

void OsconSimBoard(const std::string& image, long code) {
  std::lock_guard<std::mutex> g(lock);
  Board& b = board();
  b.present = true;
  b.fromEnvironment = true;
  b.image = image;
  b.code = code;
}

void OsconSimNone() {
  std::lock_guard<std::mutex> g(lock);
  Board& b = board();
  b.present = false;
  b.fromEnvironment = true;
}

int OSCON_init_warm() {
  std::lock_guard<std::mutex> g(lock);
  environmentBoard(board());
  return board().present ? 0 : -1;
}

void OSCON_set_rez_warm(int code) {
  std::lock_guard<std::mutex> g(lock);
  // Keeps the index within the size tables; 4 becomes 0.
  board().rez = code & 3;
}

void OSCON_fb3_index(int slot) {
  std::lock_guard<std::mutex> g(lock);
  board().slot = slot < 0 ? 0 : slot;
}

int OSCON_W_get_image(SPROCKET* handle, int selector, void* picture) {
  std::lock_guard<std::mutex> g(lock);
  if (!handle || !picture) return -1;
  return copy(selector, static_cast<uint8_t*>(picture), nullptr) ? 0 : -1;
}

int OSCON_W_put_image(SPROCKET* handle, int selector, const void* picture) {
  std::lock_guard<std::mutex> g(lock);
  if (!handle || !picture) return -1;
  return copy(selector, nullptr, static_cast<const uint8_t*>(picture)) ? 0 : -1;
}

SPROCKET* SPROCKET_use(const char* group, const char* program) {
  std::lock_guard<std::mutex> g(lock);
  environmentBoard(board());
  if (!board().present || !group || !program) return nullptr;
  return new SPROCKET;
}

long SPROCKET_long(SPROCKET* handle, int write, int index, long value) {
  std::lock_guard<std::mutex> g(lock);
  if (!handle || index < 0 || index >= 8) return 0;
  // Value 2 is the board's resolution code, which the provider owns.
  if (index == 2) handle->values[2] = board().code;
  if (write && index != 2) handle->values[index] = value;
  return handle->values[index];
}

// Values set through SPROCKET_long count as changes too, while one changed and restored between
// two polls goes unreported.
int SPROCKET_check(SPROCKET* handle) {
  std::lock_guard<std::mutex> g(lock);
  if (!handle) return 0;
  handle->values[2] = board().code;
  int changed = 0;
  for (int i = 0; i < 8; ++i)
    if (handle->values[i] != handle->seen[i]) {
      handle->seen[i] = handle->values[i];
      ++changed;
    }
  return changed;
}

void SPROCKET_goodbye(SPROCKET* handle) { delete handle; }
