/*
 * Reads and writes a container by keeping its table of contents in memory as objects, properties
 * and values, while the value bytes stay in the file. Reading starts from the label at the end of
 * the file, which leads to the table, which is then parsed into the object map and the name
 * lookups. Writing puts bytes at end_ and records them as segments; they become reachable to a
 * later reader only when close writes a new table and label. Because writes go only past the
 * original size, close can undo a failed or abandoned update by truncating the file.
 */
#include "platform/omf/bento.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bytes/bigendian.h"

namespace bento {

namespace {

// The pointer is good only until the object's property list grows, so callers fetch it again after
// a push_back.
Property* findProperty(Object& o, uint32_t id) {
  for (Property& p : o.properties)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace

// Only releases the descriptor. No table is written here, so changes that were not finished with
// close have no label leading to them.
Container::~Container() {
  if (fd_ >= 0) ::close(fd_);
}

// Repeats until everything is written, since pwrite may take fewer bytes than asked or be
// interrupted. A result of 0 counts as failure, which avoids looping forever. end_ is left to the
// caller, so after a failure the next write reuses the same place.
bool Container::writeAt(uint64_t offset, const void* bytes, size_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (n > 0) {
    const ssize_t w = pwrite(fd_, p, n, off_t(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
    offset += uint64_t(w);
  }
  return true;
}

bool Container::create(int fd, std::string& error) {
  // Taken over before anything can fail, so the descriptor is closed by this object even when
  // create returns false. original_ stays 0, which tells close there is no earlier state to return
  // to.
  fd_ = fd;
  writable_ = true;
  if (ftruncate(fd_, 0) != 0) {
    error = std::strerror(errno);
    return false;
  }
  end_ = 0;
  return true;
}

bool Container::read(int fd, std::string& error) {
  fd_ = fd;
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  const uint64_t size = uint64_t(st.st_size);
  if (size < LabelSize) {
    error = "the file is too short for a container label";
    return false;
  }
  uint8_t label[LabelSize];
  // The label is located by its distance from the end of the file, which is why close must leave
  // nothing after it.
  if (pread(fd_, label, LabelSize, off_t(size - LabelSize)) != ssize_t(LabelSize)) {
    error = "the container label cannot be read";
    return false;
  }
  if (std::memcmp(label, LabelMagic, sizeof LabelMagic) != 0) {
    error = "the file has no container label";
    return false;
  }
  const uint16_t flags = be::get16(label + 8);
  const uint16_t major = be::get16(label + 12);
  const uint32_t tocOffset = be::get32(label + 16), tocSize = be::get32(label + 20);
  if (flags != 0 || major != MajorVersion) {
    error = "the container's version or byte order is not read here";
    return false;
  }
  const uint64_t labelAt = size - LabelSize;
  // The sum is made in 64 bits, so a large offset plus size cannot wrap past the check. The size
  // limit also bounds the allocation below.
  if (tocSize > MaxTocSize || uint64_t(tocOffset) + tocSize > labelAt) {
    error = "the container's table of contents lies outside the file";
    return false;
  }
  std::vector<uint8_t> toc(tocSize);
  if (tocSize && pread(fd_, toc.data(), tocSize, off_t(tocOffset)) != ssize_t(tocSize)) {
    error = "the table of contents cannot be read";
    return false;
  }
  if (!parseToc(toc, labelAt, error)) return false;
  // Starting past the old label, not over it, is what lets close restore the file by cutting it at
  // original_.
  end_ = size;  // an update appends after the old label
  original_ = size;
  return true;
}

// Runs through the entries as a small state machine: each one applies to the latest object,
// property and value, and starting a new object or property clears the levels below it. An entry
// without its parent is refused. Afterwards the global names are indexed and the seed is moved
// past the ids in use.
bool Container::parseToc(const std::vector<uint8_t>& toc, uint64_t dataEnd, std::string& error) {
  Object* obj = nullptr;
  Property* prop = nullptr;
  Value* val = nullptr;
  size_t i = 0;
  auto need = [&](size_t n) {
    // i never passes toc.size(), so the subtraction cannot wrap.
    if (toc.size() - i < n) {
      error = "the table of contents ends inside an entry";
      return false;
    }
    return true;
  };
  while (i < toc.size()) {
    const uint8_t code = toc[i++];
    switch (code) {
      case TocPad:
        break;
      case TocNewObject: {
        if (!need(4)) return false;
        const uint32_t id = be::get32(&toc[i]);
        i += 4;
        if (id == 0) {
          error = "the table names object 0";
          return false;
        }
        // An id that appears again continues the same object. Map entries do not move, so obj
        // stays valid while others are added.
        obj = &objects_[id];
        obj->id = id;
        prop = nullptr;
        val = nullptr;
        break;
      }
      case TocNewProperty: {
        if (!need(4)) return false;
        if (!obj) {
          error = "a property stands before any object";
          return false;
        }
        const uint32_t id = be::get32(&toc[i]);
        i += 4;
        // A property listed twice in one object is merged, and its further values are added to the
        // first entry.
        prop = findProperty(*obj, id);
        if (!prop) {
          obj->properties.push_back(Property{id, {}});
          prop = &obj->properties.back();
        }
        val = nullptr;
        break;
      }
      case TocNewType: {
        if (!need(4)) return false;
        if (!prop) {
          error = "a value stands before any property";
          return false;
        }
        Value v;
        v.type = be::get32(&toc[i]);
        i += 4;
        prop->values.push_back(v);
        val = &prop->values.back();
        break;
      }
      // The generation number is skipped and not kept, so a table written later does not contain
      // it.
      case TocExplicitGen:
        if (!need(4)) return false;
        i += 4;
        break;
      case TocOffset4Len4:
      case TocContdOffset4Len4: {
        if (!need(8)) return false;
        // An opening segment needs a value that has none yet, and a continued one needs a value
        // that already has some; either mismatch is an error.
        if (!val || (code == TocOffset4Len4) != val->segments.empty()) {
          error = "a value segment stands out of place";
          return false;
        }
        Segment s;
        s.offset = be::get32(&toc[i]);
        s.length = be::get32(&toc[i + 4]);
        i += 8;
        // The limit is the label and not the start of the table, because the table's own object
        // describes the table's bytes as a value.
        if (s.offset + s.length > dataEnd) {
          error = "a value lies outside the container's data";
          return false;
        }
        val->segments.push_back(s);
        val->size += s.length;
        break;
      }
      case TocImmediate0:
      case TocImmediate1:
      case TocImmediate2:
      case TocImmediate3:
      case TocImmediate4:
      case TocContdImmediate4: {
        if (!need(4)) return false;
        const bool contd = code == TocContdImmediate4;
        if (!val || contd == val->segments.empty()) {
          error = "an immediate value stands out of place";
          return false;
        }
        Segment s;
        s.immediate = true;
        // The code itself carries the length: 12 - 9 gives 3 bytes. All four operand bytes are
        // copied regardless, and length says how many count.
        s.length = contd ? 4 : uint32_t(code - TocImmediate0);
        std::memcpy(s.data, &toc[i], 4);
        i += 4;
        val->segments.push_back(s);
        val->size += s.length;
        break;
      }
      default:
        error = "the table of contents holds an unknown entry code";
        return false;
    }
  }
  // The names of types and properties, and the next free id.
  for (auto& [id, o] : objects_) {
    // Objects come in ascending id order, so if two carry the same name, the higher id is the one
    // found.
    for (Property& p : o.properties) {
      if ((p.id != PropGlobalTypeName && p.id != PropGlobalPropName) || p.values.empty()) continue;
      std::vector<uint8_t> text;
      if (!readAll(p.values[0], text, 1024)) {
        error = "a global name cannot be read";
        return false;
      }
      std::string n(text.begin(), text.end());
      n = n.substr(0, n.find('\0'));
      (p.id == PropGlobalTypeName ? typeNames_ : propNames_)[n] = id;
    }
    // The largest possible id is left out because adding 1 would wrap the seed to 0, which
    // newObject takes as exhausted.
    if (id >= seed_ && id < 0xFFFFFFFFu) seed_ = id + 1;
  }
  return true;
}

const Object* Container::object(uint32_t id) const {
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : &it->second;
}

const Value* Container::value(uint32_t object, uint32_t property, size_t index) const {
  const Object* o = this->object(object);
  if (!o) return nullptr;
  for (const Property& p : o->properties)
    if (p.id == property) return index < p.values.size() ? &p.values[index] : nullptr;
  return nullptr;
}

uint32_t Container::findName(const std::string& n, bool type) const {
  const auto& names = type ? typeNames_ : propNames_;
  auto it = names.find(n);
  return it == names.end() ? 0 : it->second;
}

// Creates an object whose global-name property holds the text with its terminating NUL, then adds
// it to the lookup so the next call finds it. Returns 0 if the name is missing and the container
// is not writable, or if creation fails.
uint32_t Container::name(const std::string& n, bool type) {
  if (const uint32_t id = findName(n, type)) return id;
  if (!writable_) return 0;
  const uint32_t id = newObject();
  if (!id || !setValue(id, type ? PropGlobalTypeName : PropGlobalPropName, TypeASCII, n.c_str(), n.size() + 1))
    return 0;
  (type ? typeNames_ : propNames_)[n] = id;
  return id;
}

bool Container::readValue(const Value& v, uint64_t offset, void* out, size_t length) const {
  // Testing offset first keeps the subtraction from wrapping, and comparing this way avoids
  // overflow in offset + length.
  if (offset > v.size || length > v.size - offset) return false;
  auto* dst = static_cast<uint8_t*>(out);
  uint64_t pos = 0;
  for (const Segment& s : v.segments) {
    if (length == 0) break;
    // pos is where this segment starts within the value. With segments of 10 and 20 bytes, reading
    // 5 bytes from offset 8 takes 2 from the first, then 3 from the start of the second.
    if (offset >= pos + s.length) {
      pos += s.length;
      continue;
    }
    const uint64_t within = offset - pos;
    const size_t n = size_t(s.length - within < length ? s.length - within : length);
    if (s.immediate) {
      std::memcpy(dst, s.data + within, n);
    } else {
      size_t done = 0;
      while (done < n) {
        const ssize_t r = pread(fd_, dst + done, n - done, off_t(s.offset + within + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += size_t(r);
      }
    }
    dst += n;
    length -= n;
    offset += n;
    pos += s.length;
  }
  return length == 0;
}

bool Container::readAll(const Value& v, std::vector<uint8_t>& out, size_t limit) const {
  // Checked before the resize, because the size adds up lengths taken from the file and could ask
  // for far more memory than expected.
  if (v.size > limit) return false;
  out.resize(size_t(v.size));
  return readValue(v, 0, out.data(), out.size());
}

uint32_t Container::newObject() {
  // Ids count up from the first user id and skip those the file already holds. The top of the
  // 32-bit range is the last: the seed then wraps to 0 and stays there, so no id is handed out
  // twice and none of the container's own (0, the table) ever is.
  while (seed_ != 0 && objects_.count(seed_)) ++seed_;
  if (seed_ == 0) {
    errno = EOVERFLOW;
    return 0;
  }
  const uint32_t id = seed_++;
  objects_[id].id = id;
  return id;
}

bool Container::setValue(uint32_t object, uint32_t property, uint32_t type, const void* bytes, size_t n) {
  // n is tested by itself first, so that end_ + n cannot wrap.
  if (!writable_ || n > 0xFFFFFFFFu || end_ + n > 0xFFFFFFFFu) return false;  // 4-byte offsets
  // The bytes go first: a failed write leaves the property's old value in place.
  Value v{type, 0, {}};
  if (n > 0) {
    if (!writeAt(end_, bytes, n)) return false;
    Segment s;
    s.offset = end_;
    s.length = uint32_t(n);
    v.segments.push_back(s);
    v.size = n;
    end_ += n;
  }
  // Creates the object if the id is new. The bytes of a replaced value remain in the file, but
  // nothing in the table refers to them any more.
  Object& o = objects_[object];
  o.id = object;
  Property* p = findProperty(o, property);
  if (!p) {
    o.properties.push_back(Property{property, {}});
    p = &o.properties.back();
  }
  p->values.clear();
  p->values.push_back(std::move(v));
  return true;
}

bool Container::reserve(uint64_t n) {
  if (!writable_) return false;
  // The table as it stands, its own object and the label, with room for the few entries the
  // values written at close add to it.
  const uint64_t need = n + encodeToc().size() + TocSlack + LabelSize;
  if (end_ + need > 0xFFFFFFFFu) {
    errno = EFBIG;
    return false;
  }
  // May lengthen the file beyond what is finally used; the truncation in close removes the excess.
  // The error comes back as the return value, not in errno, so it is copied there for the caller.
  const int e = posix_fallocate(fd_, off_t(end_), off_t(need));
  if (e != 0) {
    errno = e;
    return false;
  }
  return true;
}

bool Container::appendValue(uint32_t object, uint32_t property, uint32_t type, const void* bytes, size_t n) {
  if (!writable_ || n > 0xFFFFFFFFu || end_ + n > 0xFFFFFFFFu) return false;  // 4-byte offsets
  Object& o = objects_[object];
  o.id = object;
  Property* p = findProperty(o, property);
  if (!p) {
    o.properties.push_back(Property{property, {}});
    p = &o.properties.back();
  }
  // The type counts only when the value is created here; appending to an existing value keeps the
  // type it has. An empty append still leaves the property with a value.
  if (p->values.empty()) p->values.push_back(Value{type, 0, {}});
  Value& v = p->values[0];
  if (n == 0) return true;
  if (!writeAt(end_, bytes, n)) return false;
  // Bytes that follow the last segment in the file extend it.
  if (!v.segments.empty() && !v.segments.back().immediate &&
      v.segments.back().offset + v.segments.back().length == end_ &&
      uint64_t(v.segments.back().length) + n <= 0xFFFFFFFFu) {
    // A value at offset 100 with 50 bytes, extended by 20 while end_ is 150, becomes one segment
    // of 70. If another value was written in between, a new segment is started instead, so long
    // streams written without interruption keep the table small.
    v.segments.back().length += uint32_t(n);
  } else {
    Segment s;
    s.offset = end_;
    s.length = uint32_t(n);
    v.segments.push_back(s);
  }
  v.size += n;
  end_ += n;
  return true;
}

std::vector<uint8_t> Container::encodeToc() const {
  std::vector<uint8_t> out;
  be::Writer w(out);
  for (const auto& [id, o] : objects_) {
    // The old table object is left out because close writes a fresh one with the current seed and
    // position.
    if (id == ObjTOC) continue;
    w.u8(TocNewObject);
    w.u32(id);
    for (const Property& p : o.properties) {
      w.u8(TocNewProperty);
      w.u32(p.id);
      for (const Value& v : p.values) {
        w.u8(TocNewType);
        w.u32(v.type);
        bool first = true;
        for (const Segment& s : v.segments) {
          if (s.immediate) {
            // The first segment's code opens the value and later ones continue it, which is the
            // order parseToc insists on. An immediate of 3 bytes is written as 9 + 3 = 12,
            // followed by all four data bytes.
            w.u8(first ? uint8_t(TocImmediate0 + s.length) : uint8_t(TocContdImmediate4));
            w.bytes(s.data, 4);
          } else {
            w.u8(first ? TocOffset4Len4 : TocContdOffset4Len4);
            w.u32(uint32_t(s.offset));
            w.u32(s.length);
          }
          first = false;
        }
        // A value without segments, as setValue makes for zero bytes, still gets an entry, with
        // four filler bytes that the reader expects after the code.
        if (v.segments.empty()) {
          w.u8(TocImmediate0);
          w.u32(0);
        }
      }
    }
  }
  return out;
}

// Returns false for an abandoned update too, with the error text saying so. Abandoning applies
// only to a container that was read; a new one still gets its table.
bool Container::close(std::string& error, bool abandon) {
  bool ok = true;
  if (writable_ && fd_ >= 0 && abandon && original_ > 0) {
    error = "the update is abandoned";
    ok = false;
  } else if (writable_ && fd_ >= 0) {
    std::vector<uint8_t> toc = encodeToc();
    // The table's own object: the seeds and where the table lies.
    const uint64_t tocAt = end_;
    std::vector<uint8_t> self;
    be::Writer w(self);
    w.u8(TocNewObject);
    w.u32(ObjTOC);
    w.u8(TocNewProperty);
    w.u32(PropTOCSeed);
    w.u8(TocNewType);
    w.u32(TypeUInt32);
    w.u8(TocImmediate4);
    w.u32(seed_);
    w.u8(TocNewProperty);
    w.u32(PropTOCMinSeed);
    w.u8(TocNewType);
    w.u32(TypeUInt32);
    w.u8(TocImmediate4);
    w.u32(FirstUserId);
    w.u8(TocNewProperty);
    w.u32(PropTOCObject);
    w.u8(TocNewType);
    w.u32(TypeUInt32);
    w.u8(TocOffset4Len4);
    w.u32(uint32_t(tocAt));
    // The size includes this object and is not known yet, so a 0 holds the place at byte 50 and is
    // overwritten once the other entries have been added.
    const size_t sizeAt = self.size();
    w.u32(0);
    self.insert(self.end(), toc.begin(), toc.end());
    be::put32(self.data() + sizeAt, uint32_t(self.size()));
    uint8_t label[LabelSize] = {};
    std::memcpy(label, LabelMagic, sizeof LabelMagic);
    be::put16(label + 8, 0);
    be::put16(label + 10, TocBufferKb);
    be::put16(label + 12, MajorVersion);
    be::put16(label + 14, MinorVersion);
    be::put32(label + 16, uint32_t(tocAt));
    be::put32(label + 20, uint32_t(self.size()));
    // The table goes first, then the label directly behind it, and the truncation makes the label
    // the last bytes of the file, dropping any space left from reserve. fsync comes last so that
    // success means the data was handed to storage.
    if (tocAt + self.size() + LabelSize > 0xFFFFFFFFu || !writeAt(tocAt, self.data(), self.size()) ||
        !writeAt(tocAt + self.size(), label, LabelSize) ||
        ftruncate(fd_, off_t(tocAt + self.size() + LabelSize)) != 0 || fsync(fd_) != 0) {
      error = std::strerror(errno ? errno : EIO);
      ok = false;
    }
  }
  // A container opened for change goes back to what it held: updates only append, so the old
  // bytes and the old label are whole again.
  if (!ok && writable_ && fd_ >= 0 && original_ > 0) {
    // Kept aside because truncating and syncing may overwrite the errno of the original failure.
    const int e = errno;
    if (ftruncate(fd_, off_t(original_)) == 0) fsync(fd_);
    errno = e;
  }
  // A failing close is reported only if nothing went wrong earlier, so the first error is the one
  // the caller sees.
  if (fd_ >= 0 && ::close(fd_) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  // Keeps the destructor from closing a descriptor number that may by then belong to another file.
  fd_ = -1;
  return ok;
}

}  // namespace bento
