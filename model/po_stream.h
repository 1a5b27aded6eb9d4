// Record streams: persistent objects written as a tree of tagged, length-prefixed big-endian
// records into a growable memory buffer, and read back from an input stream. Objects with
// several holders are written once in full and afterwards as back-references.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>

#include "model/po_base.h"
#include "platform/bytes/bigendian.h"

class PoIdentityTable;

using PbArchiveType = int32_t;

// The growable output buffer. Growth is geometric (at least double the size, rounded up to a
// multiple of the increment), so writing a large stream copies each byte a bounded number of
// times. A device whose growth fails, or whose increment is 0 and is full, drops its buffer and
// ignores every later write; its owner checks hasBuffer() after writing. A fixed device
// (increment 0) reads as zeros past size(); a growable one holds only the bytes written.
class PoDeviceMemory {
 public:
  PoDeviceMemory(unsigned initial, unsigned increment);
  ~PoDeviceMemory();
  PoDeviceMemory(const PoDeviceMemory&) = delete;
  PoDeviceMemory& operator=(const PoDeviceMemory&) = delete;

  // The common case, room left, inline: records are written a few bytes at a time.
  void write(const void* p, unsigned n) {
    if (start_ && n <= end_ - pos_) {
      std::memcpy(start_ + pos_, p, n);
      pos_ += n;
    } else {
      writeGrowing(p, n);
    }
  }
  void write(char c, unsigned n);
  void allocBuffer(unsigned needed);

  bool hasBuffer() const { return start_ != nullptr; }
  const uint8_t* data() const { return start_; }
  size_t size() const { return pos_; }          // bytes written
  size_t capacity() const { return end_; }
  // Overwrites 4 bytes already written (record lengths known when the record closes).
  void patch32(size_t at, uint32_t v) {
    if (start_ && at + 4 <= pos_) be::put32(start_ + at, v);
  }

 private:
  size_t pos_ = 0;
  size_t end_ = 0;
  uint8_t* start_ = nullptr;
  unsigned increment_;

  void writeGrowing(const void* p, unsigned n);
};

// One open output record; nested records share the device and the table of objects written.
// A stream writes one for every class level of every object: opening and closing a nested
// record are inline.
class PoOutput {
 public:
  explicit PoOutput(PoDeviceMemory& device);
  PoOutput(PoOutput& parent, int classId)
      : device_(parent.device_), table_(parent.table_), parent_(&parent), classId_(classId),
        start_(parent.device_.size()) {
    putHeader();
  }
  // The record's length goes into its head.
  ~PoOutput() {
    device_.patch32(start_ + 4, uint32_t(device_.size() - start_));
    if (!parent_) closeStream();
  }
  PoOutput(const PoOutput&) = delete;
  PoOutput& operator=(const PoOutput&) = delete;

  int put(PoBase* obj);
  int put(PoBase& obj) { return put(&obj); }

  void write(const void* p, unsigned n) { device_.write(p, n); }
  PoOutput& operator<<(char v);
  PoOutput& operator<<(unsigned char v);
  PoOutput& operator<<(short v);
  PoOutput& operator<<(unsigned short v);
  PoOutput& operator<<(int v);
  PoOutput& operator<<(unsigned int v);
  PoOutput& operator<<(long v);            // stored as 4 bytes
  PoOutput& operator<<(unsigned long v);   // stored as 4 bytes
  PoOutput& operator<<(float v);
  PoOutput& operator<<(double v);
  PoOutput& operator<<(const char* text);  // the bytes and a terminating 0
  PoOutput& operator<<(const PbUId& id);

  int whatIs() const { return classId_; }
  PoDeviceMemory& device() { return device_; }

 private:
  // The tag and a length to be patched.
  void putHeader() {
    uint8_t b[8];
    be::put32(b, poMagicOf(classId_));
    be::put32(b + 4, 0);
    device_.write(b, 8);
  }
  // The outermost record's end: the objects written with sharing are let go.
  void closeStream();

  PoDeviceMemory& device_;
  PoIdentityTable* table_;  // the objects written in full, by identity
  PoOutput* parent_;
  int32_t classId_;
  size_t start_;
};

// One open input record; nested records share the stream and the table of objects read.
//
// Every length read from the stream is checked against what remains of the enclosing record.
// A record shorter than its header, longer than its enclosing record, nested too deep, or cut
// off by the end of the stream makes the stream corrupt: the problem is reported through
// poError once, and from then on every record of the stream reads as empty and every value as
// absent, so nothing is read past the data or allocated from a bad count.
class PoInput {
 public:
  PoInput(std::istream& is, PbArchiveType type = 0);
  explicit PoInput(PoInput& parent);
  virtual ~PoInput();
  PoInput(const PoInput&) = delete;
  PoInput& operator=(const PoInput&) = delete;

  virtual int whatIs() const { return classId_; }
  virtual int32_t size() const { return int32_t(remaining_ > INT32_MAX ? INT32_MAX : remaining_); }
  virtual bool eof() const { return remaining_ < 1; }
  virtual PbArchiveType mode() const;
  virtual PoBase* get();
  virtual unsigned read(void* p, unsigned n);

  PoInput& operator>>(char& v);
  PoInput& operator>>(unsigned char& v);
  PoInput& operator>>(short& v);
  PoInput& operator>>(unsigned short& v);
  PoInput& operator>>(int& v);
  PoInput& operator>>(unsigned int& v);
  PoInput& operator>>(long& v);            // 4 bytes, sign-extended
  PoInput& operator>>(unsigned long& v);   // 4 bytes
  PoInput& operator>>(float& v);
  PoInput& operator>>(double& v);
  PoInput& operator>>(PbUId& id);
  // A stored text, up to and including its 0 byte or the end of the record.
  PoInput& operator>>(std::string& text);
  // The same into a caller buffer of `size` bytes: the text is cut to size - 1 characters and
  // always terminated; the rest of the stored text is consumed. Returns the length kept.
  size_t readText(char* buffer, size_t size);

  // True once a corrupt or truncated record was met anywhere in this stream.
  bool corrupt() const;
  int64_t remaining() const { return remaining_; }
  // The object read earlier in this stream with the identity of `key` (its PId in archive
  // type 2, its UId otherwise), or null.
  PoBase* known(const PoBase& key) const;
  // Reports a bad value or count found by a class reader and makes the stream corrupt.
  void corruptRecord(const char* what);
  // Drops an object that get() returned and the caller does not keep: deleted at once when
  // nobody holds it, or when the stream closes if by then only the stream held it.
  void release(PoBase* obj);
  // Closing the outermost record drops the stream's references on every object it read;
  // each object left without holders is deleted then.

  static constexpr int MaxDepth = 1000;

 private:
  struct Shared;
  bool readRaw(void* p, size_t n);   // from the stream; false (and corrupt) on a short read
  void skip(int64_t n);
  bool fixed(void* p, size_t n);     // a fixed-size value when enough remains

  std::unique_ptr<Shared> own_;  // held by the outermost record
  Shared* shared_;
  PoInput* parent_;
  int32_t classId_ = 0;
  int64_t remaining_ = 0;
  int depth_ = 0;
};

PoOutput& operator<<(PoOutput& out, PoBase& obj);
PoInput& operator>>(PoInput& in, PoBase& obj);

// Writes the pointed-to object with sharing (a null pointer gives the null record).
template <class T>
  requires std::derived_from<T, PoBase>
PoOutput& operator<<(PoOutput& out, T* const& obj) {
  out.put(obj);
  return out;
}

// Reads the next object; when it is of the pointer's type the pointer takes one reference.
// The previous value is overwritten without release.
template <class T>
  requires std::derived_from<T, PoBase>
PoInput& operator>>(PoInput& in, T*& obj) {
  PoBase* got = in.get();
  obj = dynamic_cast<T*>(got);
  if (obj) obj->ref();
  else if (got) in.release(got);  // of another class than the reader expects
  return in;
}
