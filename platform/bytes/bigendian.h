// Big-endian encoders and decoders for every file and wire format of the system.
// The formats were laid down on a big-endian machine; values are always written and read
// through these helpers, never by copying structs or native integers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace be {

inline void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline void put64(uint8_t* p, uint64_t v) { put32(p, uint32_t(v >> 32)); put32(p + 4, uint32_t(v)); }
inline void putf32(uint8_t* p, float v) { put32(p, std::bit_cast<uint32_t>(v)); }
inline void putf64(uint8_t* p, double v) { put64(p, std::bit_cast<uint64_t>(v)); }

inline uint16_t get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t get32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t get64(const uint8_t* p) { return (uint64_t(get32(p)) << 32) | get32(p + 4); }
inline float getf32(const uint8_t* p) { return std::bit_cast<float>(get32(p)); }
inline double getf64(const uint8_t* p) { return std::bit_cast<double>(get64(p)); }

// Appends big-endian values to a growing byte buffer.
class Writer {
 public:
  Writer() = default;
  explicit Writer(std::vector<uint8_t>& out) : ext_(&out) {}

  void u8(uint8_t v) { buf().push_back(v); }
  void u16(uint16_t v) { uint8_t b[2]; put16(b, v); bytes(b, 2); }
  void u32(uint32_t v) { uint8_t b[4]; put32(b, v); bytes(b, 4); }
  void u64(uint64_t v) { uint8_t b[8]; put64(b, v); bytes(b, 8); }
  void i16(int16_t v) { u16(uint16_t(v)); }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void i64(int64_t v) { u64(uint64_t(v)); }
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
  void f64(double v) { u64(std::bit_cast<uint64_t>(v)); }
  void bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    buf().insert(buf().end(), b, b + n);
  }
  // A fixed-width text field: the text cut to n bytes, padded with NULs.
  void fixedText(std::string_view s, size_t n) {
    size_t k = s.size() < n ? s.size() : n;
    bytes(s.data(), k);
    buf().insert(buf().end(), n - k, 0);
  }
  void zeros(size_t n) { buf().insert(buf().end(), n, 0); }
  // Overwrites 4 bytes already written at offset `at` (for lengths known afterwards).
  void patch32(size_t at, uint32_t v) { put32(buf().data() + at, v); }

  size_t size() const { return ext_ ? ext_->size() : own_.size(); }
  const std::vector<uint8_t>& data() const { return ext_ ? *ext_ : own_; }
  std::vector<uint8_t> take() { return std::move(buf()); }

 private:
  std::vector<uint8_t>& buf() { return ext_ ? *ext_ : own_; }
  std::vector<uint8_t> own_;
  std::vector<uint8_t>* ext_ = nullptr;
};

// Reads big-endian values from a byte range. Every read is bounds-checked: a read past the
// end yields zeros and leaves the reader failed, so a decoder checks ok() once at the end
// (or wherever a bad value would do harm) instead of after every field.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  explicit Reader(std::span<const uint8_t> s) : p_(s.data()), n_(s.size()) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t size() const { return n_; }
  size_t remaining() const { return n_ - pos_; }
  // True when n more bytes can be read; marks the reader failed otherwise.
  bool need(size_t n) {
    if (!ok_ || n > n_ - pos_) { ok_ = false; return false; }
    return true;
  }
  void fail() { ok_ = false; }

  uint8_t u8() { return need(1) ? p_[pos_++] : 0; }
  uint16_t u16() { if (!need(2)) return 0; uint16_t v = get16(p_ + pos_); pos_ += 2; return v; }
  uint32_t u32() { if (!need(4)) return 0; uint32_t v = get32(p_ + pos_); pos_ += 4; return v; }
  uint64_t u64() { if (!need(8)) return 0; uint64_t v = get64(p_ + pos_); pos_ += 8; return v; }
  int16_t i16() { return int16_t(u16()); }
  int32_t i32() { return int32_t(u32()); }
  int64_t i64() { return int64_t(u64()); }
  float f32() { return std::bit_cast<float>(u32()); }
  double f64() { return std::bit_cast<double>(u64()); }
  bool bytes(void* out, size_t n) {
    if (!need(n)) { std::memset(out, 0, n); return false; }
    std::memcpy(out, p_ + pos_, n); pos_ += n; return true;
  }
  // A fixed-width text field: up to the first NUL within n bytes.
  std::string fixedText(size_t n) {
    if (!need(n)) return {};
    const char* s = reinterpret_cast<const char*>(p_ + pos_);
    size_t k = 0;
    while (k < n && s[k]) ++k;
    pos_ += n;
    return std::string(s, k);
  }
  void skip(size_t n) { if (need(n)) pos_ += n; }
  const uint8_t* here() const { return p_ + pos_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace be
