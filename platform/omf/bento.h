// A container of objects, properties and values in the published Bento layout: the value
// bytes anywhere in the file, then a table of contents naming, for every object, its
// properties and the typed values each holds (as segments of the file or immediate bytes),
// and a 24-byte label closing the file that locates the table. Everything is big-endian.
//
// The container keeps its whole table in memory. Reading checks every offset, length and
// count against the file before use. Writing appends value bytes at the end of what the file
// holds and writes a new table and label when closed; a container opened for change keeps
// its old bytes (the old table among them, no longer referred to).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bento {

constexpr uint8_t LabelMagic[8] = {0xA4, 'C', 'M', 0xA5, 'H', 'd', 'r', 0xD7};
constexpr size_t LabelSize = 24;  // magic, flags, buffer size, major, minor, TOC offset, TOC size
constexpr uint16_t MajorVersion = 1, MinorVersion = 0;
constexpr uint16_t TocBufferKb = 8;   // the label's buffer size, in kilobytes
constexpr uint32_t MaxTocSize = 64u << 20;  // larger tables are refused as damaged
constexpr uint32_t TocSlack = 256;  // reserved beyond the table for its own object and late entries

// Table-of-contents entry codes. Each code byte is followed by its operands.
enum TocCode : uint8_t {
  TocPad = 0,             // filler, skipped
  TocNewObject = 1,       // object id (4)
  TocNewProperty = 2,     // property id (4)
  TocNewType = 3,         // type id (4): starts a new value of the property
  TocExplicitGen = 4,     // generation (4)
  TocOffset4Len4 = 5,     // first segment of a value: offset (4), length (4)
  TocContdOffset4Len4 = 6,
  TocImmediate0 = 9,      // the value's bytes in the entry: 0 to 4 of them, padded to 4
  TocImmediate1 = 10,
  TocImmediate2 = 11,
  TocImmediate3 = 12,
  TocImmediate4 = 13,
  TocContdImmediate4 = 14,
};

// The container's own objects and properties.
constexpr uint32_t ObjTOC = 1;            // the table itself
constexpr uint32_t PropTOCSeed = 2;       // the next free object id
constexpr uint32_t PropTOCMinSeed = 3;    // the first user id
constexpr uint32_t PropTOCObject = 4;     // the table's own bytes
constexpr uint32_t PropGlobalTypeName = 23;  // the name of a type object
constexpr uint32_t PropGlobalPropName = 24;  // the name of a property object
constexpr uint32_t TypeASCII = 21;        // 7-bit text, NUL-terminated
constexpr uint32_t TypeUInt32 = 22;
constexpr uint32_t FirstUserId = 0x10000;

struct Segment {
  uint64_t offset = 0;  // in the file; unused for immediate segments
  uint32_t length = 0;
  bool immediate = false;
  uint8_t data[4] = {};
};

struct Value {
  uint32_t type = 0;
  uint64_t size = 0;
  std::vector<Segment> segments;
};

struct Property {
  uint32_t id = 0;
  std::vector<Value> values;
};

struct Object {
  uint32_t id = 0;
  std::vector<Property> properties;
};

class Container {
 public:
  Container() = default;
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // Reads the label and table of the container on `fd` (which the container then owns).
  // False with `error` set when the file is not a container or its table is damaged.
  bool read(int fd, std::string& error);
  // Starts an empty container on `fd`, truncated, for writing.
  bool create(int fd, std::string& error);
  // After read: later writes append and close writes a new table.
  void allowWriting() { writable_ = true; }

  const std::map<uint32_t, Object>& objects() const { return objects_; }
  const Object* object(uint32_t id) const;
  const Value* value(uint32_t object, uint32_t property, size_t index = 0) const;
  // The id of the type or property named `name`; 0 when absent.
  uint32_t findName(const std::string& name, bool type) const;
  // As findName, creating the type or property object when writing.
  uint32_t name(const std::string& name, bool type);
  // Reads `length` bytes from `offset` within a value; false past its end or on a read error.
  bool readValue(const Value& v, uint64_t offset, void* out, size_t length) const;
  // The whole value, when it is at most `limit` bytes.
  bool readAll(const Value& v, std::vector<uint8_t>& out, size_t limit) const;

  // A new object's id; 0 (errno set) once the file's ids have run out.
  uint32_t newObject();
  // Replaces the property's values with one value of `type` holding `bytes`.
  bool setValue(uint32_t object, uint32_t property, uint32_t type, const void* bytes, size_t n);
  // Appends `bytes` to the property's first value (made with `type` if missing).
  bool appendValue(uint32_t object, uint32_t property, uint32_t type, const void* bytes, size_t n);
  // Makes sure the file has room for `n` more value bytes and, after them, for the table and
  // label that close writes; false (errno set) when it has not, and nothing is written.
  bool reserve(uint64_t n);
  // Writes the table and the label; the descriptor is closed whatever happens. When that
  // fails, or when `abandon` asks for no new table, a container opened for change is cut
  // back to the size it had when read.
  bool close(std::string& error, bool abandon = false);
  bool writable() const { return writable_; }
  int fd() const { return fd_; }

 private:
  bool writeAt(uint64_t offset, const void* bytes, size_t n);
  bool parseToc(const std::vector<uint8_t>& toc, uint64_t dataEnd, std::string& error);
  std::vector<uint8_t> encodeToc() const;

  int fd_ = -1;
  bool writable_ = false;
  uint64_t end_ = 0;  // where appended value bytes go
  uint64_t original_ = 0;  // the file's size when read; 0 for a new container
  uint32_t seed_ = FirstUserId;
  std::map<uint32_t, Object> objects_;
  std::map<std::string, uint32_t> typeNames_, propNames_;
};

}  // namespace bento
