#include "cliplib/archivingDevice.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cliplib/deviceDataVideo.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

int ArchivingDevice::error = ArchivingDevice::ERROR_NONE;
char ArchivingDevice::errorStr[ArchivingDevice::ErrorStrSize] = "";
void (*ArchivingDevice::messageHook)(int aux, const char* text) = nullptr;
int32_t (*ArchivingDevice::interruptHook)() = nullptr;

void ArchivingDevice::showMessage(const char* format, ...) {
  if (!messageHook) return;
  char text[160];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  messageHook(0, text);
}

void ArchivingDevice::showAuxMessage(const char* text) {
  if (messageHook) messageHook(1, text);
}

void ArchivingDevice::clearMessage() {
  if (messageHook) messageHook(0, "");
}

ArchivingDevice::ArchivingDevice(const char* deviceName) {
  const char* n = deviceName ? deviceName : "";
  name = static_cast<char*>(malloc(strlen(n) + 1));
  if (name) strcpy(name, n);
}

ArchivingDevice::~ArchivingDevice() {
  resetSegCache();
  free(name);
}

uint32_t ArchivingDevice::setError(int code, const char* format, ...) {
  error = code;
  va_list ap;
  va_start(ap, format);
  if (std::strcmp(format, "%s") == 0) {
    // The devices' usual form, most often with an empty text (a call that went well): the text
    // is copied as the formatter would, cut to the buffer, without its cost.
    const char* text = va_arg(ap, const char*);
    if (!text) text = "(null)";
    const size_t n = std::min(std::strlen(text), sizeof errorStr - 1);
    std::memcpy(errorStr, text, n);
    errorStr[n] = '\0';
  } else {
    vsnprintf(errorStr, sizeof errorStr, format, ap);
  }
  va_end(ap);
  return code != ERROR_NONE ? NO_BLOCK : 0;
}

int ArchivingDevice::getSpeed() { return 0; }

uint32_t ArchivingDevice::format(int32_t) { return setError(ERROR_NOT_IMPLEMENTED, "format() NOT IMPLEMENTED."); }

uint32_t ArchivingDevice::seek(Areas, uint32_t, IOTypes) {
  return setError(ERROR_NOT_IMPLEMENTED, "seek() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::getSlateSegSize(int32_t) const {
  return setError(ERROR_NOT_IMPLEMENTED, "getSlateSegSize() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::getSlateSegDevData(const Slate* const*, int32_t, DeviceData*& devData) {
  devData = nullptr;
  return setError(ERROR_NOT_IMPLEMENTED, "getSlateSegDevData() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::writeSlateSeg(const Slate* const*, int32_t) {
  return setError(ERROR_NOT_IMPLEMENTED, "writeSlateSeg() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::readSlateSeg(Slate**, int32_t, const DeviceData*) {
  return setError(ERROR_NOT_IMPLEMENTED, "readSlateSeg() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::getDataSegSize(uint32_t) const {
  return setError(ERROR_NOT_IMPLEMENTED, "getDataSegSize() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::writeDataSeg(uint8_t*, uint32_t) {
  return setError(ERROR_NOT_IMPLEMENTED, "writeDataSeg() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::readDataSeg(uint8_t*, uint32_t) {
  return setError(ERROR_NOT_IMPLEMENTED, "readDataSeg() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::getVideoSegSize(int32_t, VideoEncodingTypes) const {
  return setError(ERROR_NOT_IMPLEMENTED, "getVideoSegSize() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::writeVideoSeg(const int32_t*, int32_t, VideoEncodingTypes, const Slate*, DeviceData*&) {
  return setError(ERROR_NOT_IMPLEMENTED, "writeVideoSeg() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::readVideoSeg(int32_t*, int32_t, const DeviceData*) {
  return setError(ERROR_NOT_IMPLEMENTED, "readVideoSeg() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::getAudioSegSize(int32_t, uint32_t, AudioEncodingTypes) const {
  return setError(ERROR_NOT_IMPLEMENTED, "getAudioSegSize() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::writeAudioSeg(const int32_t*, int32_t, uint32_t, AudioEncodingTypes, const Slate*,
                                        DeviceData*&) {
  return setError(ERROR_NOT_IMPLEMENTED, "writeAudioSeg() NOT IMPLEMENTED.");
}

uint32_t ArchivingDevice::readAudioSeg(int32_t*, int32_t, const DeviceData*) {
  return setError(ERROR_NOT_IMPLEMENTED, "readAudioSeg() NOT IMPLEMENTED.");
}

int ArchivingDevice::flushSegCache() {
  setError(ERROR_NOT_IMPLEMENTED, "flushSegCache() NOT IMPLEMENTED.");
  return -1;
}

int ArchivingDevice::grabSegCache() {
  setError(ERROR_NOT_IMPLEMENTED, "grabSegCache() NOT IMPLEMENTED.");
  return -1;
}

uint32_t ArchivingDevice::wipeSeg(uint32_t, DeviceData*) { return setError(ERROR_NONE, "%s", ""); }

PoString ArchivingDevice::getSegLocation(uint32_t, uint32_t) const { return PoString(""); }

// ---------------------------------------------------------------------------------------------
// The data-segment trailer

namespace {

// CRC-16 with polynomial 0x1021, most significant bit first. Row k holds the remainder of a
// byte followed by k zero bytes, so that eight bytes are taken in one step: the remainder
// meets the first two, and the other six add their rows' entries independently.
struct Crc16Tables {
  uint16_t row[8][256];
};
constexpr Crc16Tables Crc16 = [] {
  Crc16Tables t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = uint16_t(i << 8);
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? uint16_t((c << 1) ^ 0x1021) : uint16_t(c << 1);
    t.row[0][i] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (int i = 0; i < 256; ++i) {
      const uint16_t c = t.row[k - 1][i];
      t.row[k][i] = uint16_t((c << 8) ^ t.row[0][c >> 8]);
    }
  return t;
}();

uint16_t crcByTables(uint16_t crc, const uint8_t* buffer, size_t bytes) {
  const auto& t = Crc16.row;
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    const uint8_t* b = buffer + i;
    const uint16_t x = uint16_t(crc ^ ((b[0] << 8) | b[1]));
    crc = uint16_t(t[7][x >> 8] ^ t[6][x & 0xFF] ^ t[5][b[2]] ^ t[4][b[3]] ^ t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^
                   t[0][b[7]]);
  }
  for (; i < bytes; ++i) crc = uint16_t(t[0][((crc >> 8) ^ buffer[i]) & 0xFF] ^ (crc << 8));
  return crc;
}

#if defined(__x86_64__)
// x^n modulo the polynomial, as the 16 bits of the remainder.
constexpr uint64_t powerMod(int n) {
  uint32_t r = 1;
  for (int i = 0; i < n; ++i) r = (r << 1) ^ ((r & 0x8000) ? 0x1021u : 0u);
  return r & 0xFFFF;
}

// A message M of n bytes, bit 7 of its first byte the highest power, has the remainder
// (M + 0xFFFF x^(8n - 16)) x^16 mod P. Sixteen bytes loaded byte-reversed are a polynomial of
// degree below 128 with bit i for x^i, so a carry-less product multiplies them. A running
// value A = H x^64 + L followed by d more bits is A x^d + rest, and A x^d is congruent to
// H (x^(d+64) mod P) + L (x^d mod P), which is below 128 bits again: four values fold 64
// bytes at a time, are folded into one, and its 16 bytes and the tail go through the tables.
__attribute__((target("pclmul,ssse3"))) inline __m128i foldBy(__m128i a, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x01), _mm_clmulepi64_si128(a, k, 0x10));
}

// Sixteen bytes, the first one highest.
__attribute__((target("pclmul,ssse3"))) inline __m128i load(const uint8_t* p) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// The end of a fold: the n running values, in their order, folded into one; the 16-byte
// blocks from i on folded into it; its 16 bytes and the tail through the tables.
__attribute__((target("pclmul,ssse3"))) uint16_t crcOfFolds(const __m128i* values, int n, const uint8_t* buffer,
                                                             size_t i, size_t bytes) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i by128 = _mm_set_epi64x(int64_t(powerMod(128)), int64_t(powerMod(192)));
  __m128i v = values[0];
  for (int j = 1; j < n; ++j) v = _mm_xor_si128(foldBy(v, by128), values[j]);
  for (; i + 16 <= bytes; i += 16) v = _mm_xor_si128(foldBy(v, by128), load(buffer + i));
  alignas(16) uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(v, reverse));
  return crcByTables(crcByTables(0, folded, 16), buffer + i, bytes - i);
}

__attribute__((target("pclmul,ssse3"))) uint16_t crcByProducts(const uint8_t* buffer, size_t bytes) {
  // The high half of each pair multiplies a value's low 64 bits (x^d mod P), the low half its
  // high 64 bits (x^(d+64) mod P).
  const __m128i by512 = _mm_set_epi64x(int64_t(powerMod(512)), int64_t(powerMod(576)));
  __m128i a[4];
  for (int j = 0; j < 4; ++j) a[j] = load(buffer + 16 * j);
  // The initial remainder goes into the first two bytes.
  a[0] = _mm_xor_si128(a[0], _mm_set_epi64x(int64_t(0xFFFF000000000000ull), 0));
  size_t i = 64;
  for (; i + 64 <= bytes; i += 64)
    for (int j = 0; j < 4; ++j) a[j] = _mm_xor_si128(foldBy(a[j], by512), load(buffer + i + 16 * j));
  return crcOfFolds(a, 4, buffer, i, bytes);
}

// The same 256 bytes a step: each of four 512-bit registers holds four of the 16-byte values
// side by side, each folded over 2048 bits; then the sixteen are folded into one in their
// order, and the rest is taken as above.
#define CRC_WIDE_TARGET __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,ssse3")))
CRC_WIDE_TARGET inline __m512i foldWideBy(__m512i a, __m512i k) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(a, k, 0x01), _mm512_clmulepi64_epi128(a, k, 0x10));
}

CRC_WIDE_TARGET inline __m512i loadWide(const uint8_t* p) {
  // Each 16-byte lane reversed, as load() does.
  constexpr int64_t high = 0x0001020304050607, low = 0x08090A0B0C0D0E0F;
  const __m512i reverse = _mm512_set_epi64(high, low, high, low, high, low, high, low);
  return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse);
}

CRC_WIDE_TARGET uint16_t crcByWideProducts(const uint8_t* buffer, size_t bytes) {
  constexpr int64_t high = int64_t(powerMod(2048)), low = int64_t(powerMod(2112));
  const __m512i by2048 = _mm512_set_epi64(high, low, high, low, high, low, high, low);
  __m512i a[4];
  for (int j = 0; j < 4; ++j) a[j] = loadWide(buffer + 64 * j);
  // The initial remainder goes into the first two bytes.
  a[0] = _mm512_xor_si512(a[0], _mm512_set_epi64(0, 0, 0, 0, 0, 0, int64_t(0xFFFF000000000000ull), 0));
  size_t i = 256;
  for (; i + 256 <= bytes; i += 256)
    for (int j = 0; j < 4; ++j) a[j] = _mm512_xor_si512(foldWideBy(a[j], by2048), loadWide(buffer + i + 64 * j));
  alignas(64) __m128i values[16];
  for (int j = 0; j < 4; ++j) _mm512_store_si512(values + 4 * j, a[j]);
  return crcOfFolds(values, 16, buffer, i, bytes);
}
#undef CRC_WIDE_TARGET
#endif

}  // namespace

uint16_t ArchivingDevice::computeCrc16(const uint8_t* buffer, uint32_t bytes) {
#if defined(__x86_64__)
  static const bool products = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  static const bool wide = products && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("vpclmulqdq");
  // Below a kilobyte the sixteen final folds outweigh the wide steps.
  if (wide && bytes >= 1024) return crcByWideProducts(buffer, bytes);
  if (products && bytes >= 128) return crcByProducts(buffer, bytes);
#endif
  return crcByTables(0xFFFF, buffer, bytes);
}

void ArchivingDevice::addDataSegTrail(uint8_t* buffer, uint32_t bytes) const {
  if (bytes < 4) return;
  uint16_t crc = computeCrc16(buffer, bytes - 4);
  uint8_t* t = buffer + bytes - 4;
  t[0] = 0;
  t[1] = 1;
  t[2] = uint8_t(crc >> 8);
  t[3] = uint8_t(crc);
}

uint32_t ArchivingDevice::getDataSegTrail(const uint8_t* buffer, uint32_t bytes) {
  if (bytes < 4) return setError(ERROR_CHECKSUM, "INVALID DATA SEGMENT TRAILER.");
  const uint8_t* t = buffer + bytes - 4;
  if (curArea == AREA_HEADER && trailVersion < 0) trailVersion = int16_t(uint16_t((t[0] << 8) | t[1]));
  if (trailVersion == 0) return setError(ERROR_NONE, "%s", "");
  if (trailVersion < 0 || trailVersion > 1) return setError(ERROR_CHECKSUM, "INVALID DATA SEGMENT TRAILER.");
  uint16_t stored = uint16_t((t[2] << 8) | t[3]);
  if (stored != computeCrc16(buffer, bytes - 4)) return setError(ERROR_CHECKSUM, "DATA SEGMENT CHECKSUM ERROR.");
  return setError(ERROR_NONE, "%s", "");
}

// ---------------------------------------------------------------------------------------------
// The segment cache

uint32_t ArchivingDevice::addSegCacheEntry(uint32_t size, DeviceData* data) {
  assert(curArea == AREA_SEGMENTS && "curArea == AREA_SEGMENTS");
  if (size_t(segCacheCount) >= segCache.size()) segCache.resize(segCache.empty() ? 1024 : 2 * segCache.size());
  segCache[size_t(segCacheCount)] = {curPos, size, data};
  if (data) data->ref();
  ++segCacheCount;
  return 0;
}

void ArchivingDevice::resetSegCache() {
  for (int32_t i = 0; i < segCacheCount; ++i) {
    SegCacheEntry& e = segCache[size_t(i)];
    if (e.data) e.data->unref();
    e.data = nullptr;
  }
  segCacheCount = 0;
}

int ArchivingDevice::compareSegCacheEntries(const void* entryX, const void* entryY) {
  // Positions of a read back come from an archive's contents, where two segments may name one
  // position; they are taken in either order.
  uint32_t x = static_cast<const SegCacheEntry*>(entryX)->pos;
  uint32_t y = static_cast<const SegCacheEntry*>(entryY)->pos;
  return x < y ? -1 : x > y ? 1 : 0;
}

void ArchivingDevice::sortSegCache() {
  if (segCacheCount > 1) qsort(segCache.data(), size_t(segCacheCount), sizeof(SegCacheEntry), compareSegCacheEntries);
}
