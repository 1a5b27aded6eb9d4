/*
 * Connects the picture library to import and export: it turns file names into numbered patterns
 * and back, works out how a picture fits a frame, unpacks compressed files, and loads or saves
 * whole frames. ImageLoadRGB reads straight into the frame when no scaling is needed; otherwise it
 * reads into ImageResizeBuffer and filters from there, one channel at a time. Library codes are
 * turned into the program's errors by ImageIMError. The code after an Error or ErrorUnix call
 * counts on that call not returning.
 */
#include "imagefiles/image.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "imagefiles/apple.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/menu_dispatch.h"

// Empty until UnCompress first needs it. It keeps the path afterwards, also when decompression
// fails, so UnCompressRemove can still delete what was left.
char CompressFileName[1024] = "";
const char* UnCompressProgram = "/usr/bin/uncompress";

namespace {

constexpr int ErrorAbandoned = 10;
constexpr int ErrorNoDigit = 541;
constexpr int ErrorPattern = 542;
constexpr int ErrorNumberRange = 544;
constexpr int ErrorLibrary = 549;
constexpr int MessageUnCompress = 575;
constexpr int MessageLutWarning = 576;

// The program ignores SIGCHLD, and then the system reaps an ended child at once and its exit
// status is lost to the wait. While one of these lives, SIGCHLD has its default action, so the
// decompressor stays until its wait takes the status; the old action comes back afterwards.
// Every other child of the program is waited for by whoever started it, so one that ends in
// the meantime is reaped there. The lock keeps each save paired with its own restore.
class ChildStatusKept {
 public:
  // The lock is taken before the old action is saved. The destructor's body restores that action
  // while the lock is still held, as members are released only after it.
  ChildStatusKept() : hold(lock()) {
    struct sigaction wanted {};
    wanted.sa_handler = SIG_DFL;
    sigemptyset(&wanted.sa_mask);
    sigaction(SIGCHLD, &wanted, &saved);
  }
  ~ChildStatusKept() { sigaction(SIGCHLD, &saved, nullptr); }
  ChildStatusKept(const ChildStatusKept&) = delete;
  ChildStatusKept& operator=(const ChildStatusKept&) = delete;

 private:
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> hold;
  struct sigaction saved {};
};

// One parsed pattern: the literal text before and after its conversion and the conversion's
// zero flag and width.
struct Pattern {
  std::string before, after;
  bool zero = false;
  int width = 0;
};

// Undoes the doubling of percent signs, so 100%% gives 100%. A single percent sign makes it fail.
bool appendLiteral(std::string& out, const char* p, const char* end) {
  for (; p < end; ++p) {
    if (*p == '%') {
      if (p + 1 >= end || p[1] != '%') return false;
      ++p;
    }
    out += *p;
  }
  return true;
}

// Accepts text with exactly one conversion, made of a percent sign, an optional 0, an optional
// width and d. shot.%04d.rla gives before shot., width 4 with the zero flag, and after .rla. The
// pattern is never handed to printf, and a second conversion or another letter is refused here.
bool parsePattern(const char* text, Pattern* pattern) {
  const char* conv = nullptr;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    // A doubled percent sign is literal; skipping both characters keeps the second from being
    // taken for a conversion.
    if (p[1] == '%') {
      ++p;
      continue;
    }
    if (conv) return false;
    conv = p;
  }
  if (!conv) return false;
  const char* q = conv + 1;
  pattern->zero = *q == '0';
  if (pattern->zero) ++q;
  int width = 0;
  while (std::isdigit(static_cast<unsigned char>(*q))) {
    width = width * 10 + (*q - '0');
    // The test inside the loop limits the padding and also keeps a long row of digits from
    // overflowing the int.
    if (width > 64) return false;
    ++q;
  }
  if (*q != 'd') return false;
  pattern->width = width;
  pattern->before.clear();
  pattern->after.clear();
  return appendLiteral(pattern->before, text, conv) &&
         appendLiteral(pattern->after, q + 1, q + 1 + std::strlen(q + 1));
}

// Nothing is written unless the text and its terminator fit, because a shortened name would mean
// another file.
bool copyOut(const std::string& s, char* out, size_t size) {
  if (s.size() + 1 > size) return false;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

// Doubles every percent sign, so the text passes through ImagePatternFormat unchanged.
int ImagePatternLiteral(const char* text, char* out, size_t size) {
  std::string s;
  for (const char* p = text; *p; ++p) {
    if (*p == '%') s += '%';
    s += *p;
  }
  return copyOut(s, out, size) ? 0 : -1;
}

// Takes the last group of digits in the name as the frame number. shot12.0099 with extension rla
// gives the pattern shot12.%04d.rla, start 99, first 7 and last 10. The outputs are set only on
// success, and each of the three numbers may be left out with a null pointer.
int ImageSequencePattern(const char* name, const char* extension, char* pattern, size_t size,
                         int32_t* start, int32_t* first, int32_t* last) {
  const int32_t n = static_cast<int32_t>(std::strlen(name));
  int32_t end = n - 1;
  while (end >= 0 && !std::isdigit(static_cast<unsigned char>(name[end]))) --end;
  if (end < 0) return ErrorNoDigit;
  int32_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(name[begin - 1]))) --begin;
  const int32_t digits = end - begin + 1;
  // A number past the largest int32_t is refused: held there, it would name another file,
  // which an import would read and a removal delete.
  int64_t value = 0;
  for (int32_t i = begin; i <= end; ++i) {
    value = value * 10 + (name[i] - '0');
    // Testing after every digit also keeps the 64-bit value from overflowing, however many digits
    // there are.
    if (value > INT32_MAX) return ErrorNumberRange;
  }
  std::string s;
  auto literal = [&s](const char* p, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      if (p[i] == '%') s += '%';
      s += p[i];
    }
  };
  literal(name, begin);
  // A leading zero shows that the numbers are padded, so the digit count becomes the width. 10 or
  // a lone 0 gives a plain %d.
  if (name[begin] == '0' && digits >= 2)
    s += "%0" + std::to_string(digits) + "d";
  else
    s += "%d";
  literal(name + end + 1, n - end - 1);
  s += '.';
  literal(extension, static_cast<int32_t>(std::strlen(extension)));
  if (!copyOut(s, pattern, size)) return ErrorPattern;
  if (start) *start = static_cast<int32_t>(value);
  if (first) *first = begin;
  if (last) *last = end;
  return 0;
}

int ImagePatternCheck(const char* pattern) {
  Pattern p;
  return parsePattern(pattern, &p) ? 0 : ErrorPattern;
}

int ImagePatternFormat(const char* pattern, int32_t number, char* out, size_t size) {
  Pattern p;
  if (!parsePattern(pattern, &p)) return ErrorPattern;
  // Widened before the sign is changed, because the smallest int32_t has no positive counterpart
  // in 32 bits.
  std::string digits = std::to_string(number < 0 ? -static_cast<int64_t>(number) : number);
  std::string sign = number < 0 ? "-" : "";
  std::string field;
  const size_t used = digits.size() + sign.size();
  const size_t pad = static_cast<size_t>(p.width) > used ? p.width - used : 0;
  // Zeros go between sign and digits, spaces before the sign. With width 4, -5 becomes -005 or two
  // spaces and -5.
  if (p.zero)
    field = sign + std::string(pad, '0') + digits;
  else
    field = std::string(pad, ' ') + sign + digits;
  return copyOut(p.before + field + p.after, out, size) ? 0 : ErrorPattern;
}

// True when next is the file directly after previous: same text before the number, a number one
// higher, same text after it. The digit counts are not compared, so shot10 follows shot9.
bool ImageSameSequence(const char* previous, const char* next, const char* extension) {
  char a[ImagePatternSize], b[ImagePatternSize];
  int32_t na, nb, fa, fb, la, lb;
  if (ImageSequencePattern(previous, extension, a, sizeof a, &na, &fa, &la) != 0) return false;
  if (ImageSequencePattern(next, extension, b, sizeof b, &nb, &fb, &lb) != 0) return false;
  // In 64 bits: the file after the largest number has none that follows it.
  return fa == fb && std::strncmp(previous, next, fa) == 0 && int64_t(nb) == int64_t(na) + 1 &&
         std::strcmp(previous + la + 1, next + lb + 1) == 0;
}

// Makes a file name from a clip name byte by byte: my clip-2 becomes my_clip#2. A name too long
// for out is cut and still terminated.
void ImageProposedName(const char* clip, char* out, size_t size) {
  if (size == 0) return;
  size_t i = 0;
  for (; clip[i] && i + 1 < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(clip[i]);
    out[i] = c == ' ' ? '_' : (std::isalnum(c) || c == '_') ? static_cast<char>(c) : '#';
  }
  out[i] = 0;
}

// Operation 2 fills the frame and crops the source; other values show the whole source and leave
// part of the frame free. A 400 x 400 picture in a 200 x 100 frame has ratios 0.5 and 0.25.
// Filling takes 0.5 and the middle 200 source rows; fitting takes 0.25 and 100 columns starting at
// 50. Width and height must not be 0, as they are divisors.
float ImageResizeRects(int32_t operation, int32_t width, int32_t height, int32_t frameWidth,
                       int32_t frameHeight, IM_Rect* source, IM_Rect* dest) {
  const float fx = static_cast<float>(frameWidth) / static_cast<float>(width);
  const float fy = static_cast<float>(frameHeight) / static_cast<float>(height);
  float scale;
  if (operation == 2) {
    *dest = {0, 0, frameWidth, frameHeight};
    if (fy < fx) {
      scale = fx;
      int32_t band = static_cast<int32_t>(static_cast<float>(frameHeight) / fx + 0.5f);
      *source = {0, (height - band) / 2, width, band};
    } else {
      scale = fy;
      int32_t band = static_cast<int32_t>(static_cast<float>(frameWidth) / fy + 0.5f);
      *source = {(width - band) / 2, 0, band, height};
    }
  } else {
    *source = {0, 0, width, height};
    if (fy < fx) {
      scale = fy;
      int32_t columns = static_cast<int32_t>(static_cast<float>(width) * fy + 0.5f);
      *dest = {(frameWidth - columns) / 2, 0, columns, frameHeight};
    } else {
      scale = fx;
      int32_t rows = static_cast<int32_t>(static_cast<float>(height) * fx + 0.5f);
      *dest = {0, (frameHeight - rows) / 2, frameWidth, rows};
    }
  }
  return scale;
}

// Success and the two LUT warnings give 0. Codes without a number of their own share ErrorLibrary,
// for which ImageIMError adds the library's text.
int32_t ImageIMErrorNumber(int32_t code) {
  switch (code) {
    case 0:
    case 18:
    case 19:
      return 0;
    case 2:
      return 553;
    case 3:
      return 558;
    case 9:
      return 546;
    case 10:
      return 554;
    case 11:
      return 555;
    case 12:
      return 556;
    case 13:
      return 557;
    default:
      return ErrorLibrary;
  }
}

void ImageIMError(int32_t code, const char* caller, const char* call, const char* file) {
  (void)caller;
  (void)call;
  if (code == 18 || code == 19) {
    const char* text = IM_ErrorStr(code);
    MessageDisplay(MessageLutWarning, text ? text : "");
    // The user decides whether to go on without the LUTs; a refusal ends the operation, and
    // otherwise the caller continues as after a success.
    if (!MenuCheckConfirm(nullptr)) Error(ErrorAbandoned);
    return;
  }
  const int32_t n = ImageIMErrorNumber(code);
  if (n == 0) return;
  if (n == ErrorLibrary) {
    const char* text = IM_ErrorStr(code);
    Error(n, file, text ? text : "unknown code");
  }
  Error(n, file);
}

void UnCompressRemove() {
  if (CompressFileName[0]) unlink(CompressFileName);
}

// Returns path itself when it does not end in .Z or .z. Otherwise the result is CompressFileName,
// a single buffer that the next compressed file overwrites, so one unpacked picture can be in use
// at a time.
const char* UnCompress(const char* path) {
  const size_t n = std::strlen(path);
  if (n < 3 || path[n - 2] != '.' || (path[n - 1] != 'Z' && path[n - 1] != 'z')) return path;
  const char* dir = AppleTemporaryDirectory();
  if (!dir) ErrorUnix("%s", "temporary directory");
  std::snprintf(CompressFileName, sizeof CompressFileName, "%s/zelko.tmpZ", dir);
  MessageDisplay(MessageUnCompress, path);
  // A path the decompressor could take for an option is passed as a relative one.
  std::string argument = path[0] == '-' ? std::string("./") + path : std::string(path);
  // A file left from an earlier run would make the O_EXCL open fail.
  unlink(CompressFileName);
  int fd = open(CompressFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) ErrorUnix("%s", CompressFileName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's copy on standard output stays open across the exec, while the original descriptor
  // closes there through O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  char arg0[] = "uncompress", arg1[] = "-c";
  char* argv[] = {arg0, arg1, argument.data(), nullptr};
  // The child receives this environment alone, not the program's own variables.
  char env0[] = "PATH=/usr/bin:/bin";
  char* envp[] = {env0, nullptr};
  // 0 when the decompressor ran and exited with 0, otherwise the errno to report.
  int failure = 0;
  {
    // Must exist before the child starts, or a quick child could be reaped before the wait. Its
    // block ends before the error report below, so the old SIGCHLD action is back by then.
    ChildStatusKept keep;
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, which is why failure is
    // copied into errno later.
    failure = posix_spawn(&pid, UnCompressProgram, &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy, so the parent's is closed whether or not the start succeeded.
    close(fd);
    if (failure == 0) {
      int status = 0;
      pid_t got;
      while ((got = ProcessWaitpid(pid, &status, 0)) < 0 && errno == EINTR) {
      }
      // A wait that finds no child leaves the status unknown: that is a failure too.
      if (got != pid)
        failure = errno ? errno : ECHILD;
      else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        failure = EIO;
    }
  }
  if (failure != 0) {
    errno = failure;
    ErrorUnix("%s -c %s", UnCompressProgram, argument.c_str());
  }
  return CompressFileName;
}

#include <algorithm>
#include <vector>

#include "imagefiles/rows.h"
#include "platform/image/filterzoom.h"
#include "base/library_path.h"
#include "shell/library.h"

// 0 centres the picture at its own size, 2 scales it to fill the frame, 3 places it at the pan
// position, and other values scale it to fit.
int32_t ImportOperation = 0, ResizeFilter = 0;
NumericRecord PanStartXNumeric = {{0}, {-10000}, {10000}, 1};
NumericRecord PanStartYNumeric = {{0}, {-10000}, {10000}, 1};
// The working memory for scaled loads, with its size in bytes. ImageLoadRGB does not allocate it
// and reports an error when it is absent or too small.
uint8_t* ImageResizeBuffer = nullptr;
uint64_t ImageResizeBufferSize = 0;

namespace {

constexpr int ErrorResizeMemory = 545;

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// One channel of the resize: the whole source picture at the start of `source`, the
// destination rectangle in `plane`.
struct Resample {
  const uint8_t* source;
  int32_t sw;
  uint8_t* plane;
  int32_t width;
  IM_Rect dest;
  int32_t byte;
  // Scratch space used in turn by the source and sink callbacks, each setting the length it needs.
  // Nothing in it may be expected to last from one callback to the next.
  std::vector<uint16_t> row;
};

void resampleSource(void* c, int16_t* out, int32_t y) {
  auto* r = static_cast<Resample*>(c);
  const IM_Rect rect{0, 0, r->sw, 0};
  r->row.resize(static_cast<size_t>(r->sw));
  // The map is null because the read into the work picture has already applied the LUTs; mapping
  // here would apply them twice.
  IM_FrameToShortMap(y, r->source, r->sw, &rect, r->byte, 3, r->row.data(), nullptr);
  for (int32_t i = 0; i < r->sw; ++i) out[i] = static_cast<int16_t>(r->row[i]);
}

// The cubic filter overshoots at hard edges; a value is limited to 0..255 before it becomes
// a byte, so that 256 does not turn black nor -1 white.
void resampleSink(void* c, const int16_t* in, int32_t y) {
  auto* r = static_cast<Resample*>(c);
  r->row.resize(static_cast<size_t>(r->dest.w));
  for (int32_t i = 0; i < r->dest.w; ++i)
    r->row[i] = static_cast<uint16_t>(std::clamp<int16_t>(in[i], 0, 255));
  IM_ShortToFrame(y, r->plane, r->width, r->byte, &r->dest, 3, r->row.data(), 0, 1, 0);
}

// Rows run from the bottom up, so the part below dest is at the start of the plane. With y = 10
// and h = 80 in a height of 100, rows 0 to 9 and 90 to 99 are cleared.
void clearOutside(uint8_t* plane, int32_t width, int32_t height, const IM_Rect& dest) {
  const size_t rowBytes = 3 * static_cast<size_t>(width);
  if (dest.y > 0) std::memset(plane, 0, rowBytes * dest.y);
  const int32_t top = dest.y + dest.h;
  if (top < height) std::memset(plane + rowBytes * top, 0, rowBytes * (height - top));
}

}  // namespace

void ImageLoadRGB(const char* path, IM_Image* image, int32_t type) {
  int32_t t = type, w = 0, h = 0, channels = 0, compression = 0, orientation = 0;
  int rc = IM_InfoGet(path, &t, &w, &h, &channels, &compression, &orientation, 0);
  if (rc != 0) ImageIMError(rc, "ImageLoadRGB", "IM_InfoGet", path);
  // The sizes are divisors in ImageResizeRects, so an empty picture has to stop here.
  if (w <= 0 || h <= 0) ImageIMError(12, "ImageLoadRGB", "IM_InfoGet", path);
  // A file without alpha is read as RGB even if the caller wanted RGBA.
  if (image->channels == 2 && channels < 2) image->channels = 1;
  const int32_t frameW = image->width, frameH = image->height;

  int32_t x = 0, y = 0;
  bool resize = false;
  IM_Rect src{}, dest{};
  if (ImportOperation == 3) {
    x = PanStartXNumeric.Value;
    y = PanStartYNumeric.Value;
  } else {
    // Negative for a picture larger than the frame: width 1000 in a frame of 720 gives -140, and
    // IM_ReadRect then skips 140 columns of the file.
    x = (frameW - w) / 2;
    y = (frameH - h) / 2;
    if (ImportOperation != 0)
      resize = ImageResizeRects(ImportOperation, w, h, frameW, frameH, &src, &dest) != 1.0f;
  }
  // A scale of exactly 1 also comes this way, since the centred read gives the picture without
  // filtering or the work buffer.
  if (!resize) {
    rc = IM_Read(path, t, image, x, y);
    if (rc != 0) ImageIMError(rc, "ImageLoadRGB", "IM_Read", baseName(path));
    return;
  }

  const bool alpha = image->channels == 2;
  uint64_t usable = ImageResizeBufferSize;
  // The alpha plane takes the second half of the buffer and, like the colours, needs 3 bytes a
  // pixel. 2000 x 1500 needs 9,000,000 bytes, so 18,000,000 with alpha.
  if (alpha) usable /= 2;
  const uint64_t need = 3ull * static_cast<uint64_t>(src.w) * static_cast<uint64_t>(src.h);
  if (!ImageResizeBuffer || need > usable) Error(ErrorResizeMemory, path);
  // The work picture's sizes are 16-bit, as the readers' pictures are.
  if (src.w > INT16_MAX || src.h > INT16_MAX) Error(ErrorResizeMemory, path);
  IM_Image work{ImageResizeBuffer, alpha ? ImageResizeBuffer + usable : nullptr,
                static_cast<int16_t>(src.w), static_cast<int16_t>(src.h), image->channels,
                image->compression};
  // Only the part chosen by ImageResizeRects is read, so a cropped picture needs less memory than
  // its full size.
  rc = IM_ReadRect(path, t, &work, 0, 0, &src);
  if (rc != 0) ImageIMError(rc, "ImageLoadRGB", "IM_ReadRect", baseName(path));
  // The module may have changed these, for example a layout of -1 into the file's own; the caller
  // sees them as after a direct read.
  image->channels = work.channels;
  image->compression = work.compression;

  clearOutside(image->data, frameW, frameH, dest);
  if (work.channels == 2 && image->alpha) clearOutside(image->alpha, frameW, frameH, dest);
  Resample r{};
  r.sw = src.w;
  r.width = frameW;
  r.dest = dest;
  // The fields set above are the same for every channel; only source, plane and byte change from
  // call to call.
  auto zoom = [&](const uint8_t* source, uint8_t* plane, int32_t byte) {
    r.source = source;
    r.plane = plane;
    r.byte = byte;
    if (filterzoom(resampleSource, resampleSink, &r, src.w, src.h, dest.w, dest.h, ResizeFilter,
                   1.0f) != 0)
      Error(ErrorResizeMemory, path);
  };
  // Alpha sits in the red position of its plane, so byte 2 is the only one to scale.
  if (work.channels == 2 && image->alpha) zoom(work.alpha, image->alpha, 2);
  for (int32_t byte = 0; byte < 3; ++byte) zoom(work.data, image->data, byte);
}

// Writes an RGB plane without alpha, after IM_Compress has turned the wanted compression into the
// one the format uses. Both sides must be at most 32767, the limit of the picture's 16-bit fields.
void ImageSaveRGB(const char* path, uint8_t* plane, int32_t width, int32_t height, int32_t type,
                  int32_t wanted) {
  IM_Image image{plane, nullptr, static_cast<int16_t>(width), static_cast<int16_t>(height), 1,
                 IM_Compress(type, wanted)};
  int rc = IM_Write(path, type, &image);
  if (rc != 0) ImageIMError(rc, "ImageSaveRGB", "IM_Write", path);
  // Comes after the write, because IM_WriteRect may have put a new file in place of the old one.
  LibrarySetPermissions(path);
}
