// An independent reader of the OMF files the export writes, for the tests: written from the
// published container and interchange layouts and sharing nothing with the layer under
// test. The container ends in a 24-byte label (magic A4 'C' 'M' A5 'H' 'd' 'r' D7, flags,
// buffer size, major and minor version, table offset and size, all big-endian); the table is
// a run of entries, each a code byte and its operands: 1 object id, 2 property id, 3 type id
// (a new value), 4 generation, 5 and 6 offset and length of a first and further segment,
// 9 to 13 an immediate value of 0 to 4 bytes (in 4), 14 four further immediate bytes.
// Property and type objects carry their names under properties 24 and 23.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace omfreader {

inline uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

struct Value {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
};

struct File {
  std::string error;  // empty when the file was read
  uint16_t major = 0, minor = 0, flags = 0;
  uint32_t tocOffset = 0, tocSize = 0;
  uint32_t tocSelfOffset = 0, tocSelfSize = 0;  // what the table's own object says
  std::map<uint32_t, std::map<uint32_t, std::vector<Value>>> objects;
  std::map<std::string, uint32_t> properties;

  const Value* get(uint32_t object, const std::string& property) const {
    auto p = properties.find(property);
    if (p == properties.end()) return nullptr;
    auto o = objects.find(object);
    if (o == objects.end()) return nullptr;
    auto v = o->second.find(p->second);
    return v == o->second.end() || v->second.empty() ? nullptr : &v->second[0];
  }
  int32_t i32(uint32_t object, const std::string& property) const {
    const Value* v = get(object, property);
    return v && v->bytes.size() == 4 ? int32_t(U32(v->bytes.data())) : INT32_MIN;
  }
  int32_t i16(uint32_t object, const std::string& property) const {
    const Value* v = get(object, property);
    return v && v->bytes.size() == 2 ? int16_t(U16(v->bytes.data())) : INT32_MIN;
  }
  std::string text(uint32_t object, const std::string& property) const {
    const Value* v = get(object, property);
    if (!v) return "<none>";
    std::string s(v->bytes.begin(), v->bytes.end());
    return s.substr(0, s.find('\0'));
  }
  std::vector<uint32_t> withClass(const std::string& cls) const {
    std::vector<uint32_t> out;
    for (const auto& [id, props] : objects)
      if (text(id, "OMFI:OOBJ:ObjClass").substr(0, 4) == cls) out.push_back(id);
    return out;
  }
};

inline File Read(const std::vector<uint8_t>& f) {
  File r;
  if (f.size() < 24) return r.error = "short", r;
  const uint8_t* label = &f[f.size() - 24];
  const uint8_t magic[8] = {0xA4, 'C', 'M', 0xA5, 'H', 'd', 'r', 0xD7};
  if (std::memcmp(label, magic, 8) != 0) return r.error = "no label", r;
  r.flags = U16(label + 8);
  r.major = U16(label + 12);
  r.minor = U16(label + 14);
  r.tocOffset = U32(label + 16);
  r.tocSize = U32(label + 20);
  if (uint64_t(r.tocOffset) + r.tocSize > f.size() - 24) return r.error = "toc outside", r;
  const uint8_t* t = &f[r.tocOffset];
  size_t i = 0;
  uint32_t object = 0, property = 0;
  Value* value = nullptr;
  while (i < r.tocSize) {
    const uint8_t code = t[i++];
    auto operand = [&] {
      const uint32_t v = U32(t + i);
      i += 4;
      return v;
    };
    if (code != 0 && i + 4 > r.tocSize) return r.error = "entry cut", r;
    switch (code) {
      case 0: break;
      case 1: object = operand(); break;
      case 2: property = operand(); break;
      case 3: {
        auto& values = r.objects[object][property];
        values.push_back(Value{operand(), {}});
        value = &values.back();
        break;
      }
      case 4: operand(); break;
      case 5:
      case 6: {
        if (i + 8 > r.tocSize || !value) return r.error = "segment", r;
        const uint32_t at = operand(), length = operand();
        if (uint64_t(at) + length > f.size()) return r.error = "segment outside", r;
        value->bytes.insert(value->bytes.end(), f.begin() + at, f.begin() + at + length);
        if (object == 1 && property == 4) r.tocSelfOffset = at, r.tocSelfSize = length;
        break;
      }
      default:
        if (code < 9 || code > 14 || !value) return r.error = "code " + std::to_string(code), r;
        value->bytes.insert(value->bytes.end(), t + i, t + i + (code == 14 ? 4 : code - 9));
        i += 4;
    }
  }
  for (const auto& [id, props] : r.objects) {
    auto p = props.find(24);
    if (p != props.end() && !p->second.empty()) {
      std::string n(p->second[0].bytes.begin(), p->second[0].bytes.end());
      r.properties[n.substr(0, n.find('\0'))] = id;
    }
  }
  return r;
}

// One video media of a file, as the descriptor and the media data objects give it.
struct Media {
  std::string dataClass, descClass, compression, name, fileName;
  int32_t width = 0, height = 0, layout = -1, bits = 0, avr = 0, length = 0, kind = 0;
  int32_t rateNumerator = 0, rateDenominator = 0;
  std::vector<std::vector<uint8_t>> samples;
};

inline std::vector<Media> Medias(const File& r) {
  std::vector<Media> out;
  const std::vector<uint32_t> heads = r.withClass("HEAD");
  if (heads.size() != 1) return out;
  const Value* list = r.get(heads[0], "OMFI:HEAD:MediaData");
  if (!list) return out;
  for (size_t i = 0; i + 4 <= list->bytes.size(); i += 4) {
    const uint32_t data = U32(&list->bytes[i]);
    Media m;
    m.dataClass = r.text(data, "OMFI:OOBJ:ObjClass").substr(0, 4);
    const uint32_t d = uint32_t(r.i32(data, "OMFI:MDAT:Descriptor"));
    m.descClass = r.text(d, "OMFI:OOBJ:ObjClass").substr(0, 4);
    m.kind = r.i32(data, "OMFI:MDAT:MediaKind");
    m.width = r.i32(d, "OMFI:DIDD:StoredWidth");
    m.height = r.i32(d, "OMFI:DIDD:StoredHeight");
    m.layout = r.i32(d, "OMFI:DIDD:FrameLayout");
    m.bits = r.i16(d, "OMFI:DIDD:BitsPerPixel");
    m.compression = r.text(d, "OMFI:DIDD:Compression");
    m.avr = r.i32(d, "OMFI:JPED:AVRCode");
    m.length = r.i32(d, "OMFI:MDFL:Length");
    m.name = r.text(d, "OMFI:MDES:Name");
    m.fileName = r.text(d, "OMFI:MDES:FileName");
    if (const Value* rate = r.get(d, "OMFI:MDFL:SampleRate"); rate && rate->bytes.size() == 8) {
      m.rateNumerator = int32_t(U32(rate->bytes.data()));
      m.rateDenominator = int32_t(U32(rate->bytes.data() + 4));
    }
    const Value* image = r.get(data, "OMFI:IDAT:ImageData");
    if (image && m.dataClass == "JPEG") {
      const Value* index = r.get(data, "OMFI:JPEG:FrameIndex");
      for (size_t k = 0; index && k + 8 <= index->bytes.size(); k += 4) {
        const uint32_t a = U32(&index->bytes[k]), b = U32(&index->bytes[k + 4]);
        if (a <= b && b <= image->bytes.size())
          m.samples.emplace_back(image->bytes.begin() + a, image->bytes.begin() + b);
      }
    } else if (image && m.width > 0 && m.height > 0) {
      const size_t bytes = size_t(m.width) * size_t(m.height) * 3 * (m.layout == 1 ? 2 : 1);
      for (size_t at = 0; at + bytes <= image->bytes.size(); at += bytes)
        m.samples.emplace_back(image->bytes.begin() + at, image->bytes.begin() + at + bytes);
    }
    out.push_back(m);
  }
  return out;
}

// The quantization tables of a JPEG stream's DQT segments, by table number, in stream
// (zig-zag) order.
inline std::map<int, std::vector<int>> QuantTables(const std::vector<uint8_t>& jpeg) {
  std::map<int, std::vector<int>> out;
  size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    const uint8_t marker = jpeg[i + 1];
    const size_t length = U16(&jpeg[i + 2]);
    if (marker == 0xDA || i + 2 + length > jpeg.size()) break;
    if (marker == 0xDB)
      for (size_t p = i + 4; p + 65 <= i + 2 + length; p += 65) {
        const int precision = jpeg[p] >> 4, id = jpeg[p] & 15;
        if (precision != 0) break;
        out[id].assign(jpeg.begin() + long(p) + 1, jpeg.begin() + long(p) + 65);
      }
    i += 2 + length;
  }
  return out;
}

}  // namespace omfreader
