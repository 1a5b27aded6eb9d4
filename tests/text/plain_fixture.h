// A writer of "TEXT PLAIN" documents with the big-endian encoders: the header, transform
// blocks, characters and records, as the older program wrote them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/tools.h"
#include "platform/bytes/bigendian.h"
#include "text/doc/txDoc.h"

namespace txtest {

// A transform block: the eight leaves, the translation again, the centre.
struct XfmValues {
  float leaves[8] = {0, 0, 0, 0, 100, 100, 0, 0};
  float translation[2] = {0, 0};
  float centre[2] = {0, 0};
};

struct PlainFile {
  be::Writer w;
  explicit PlainFile(float version = 1.0f, const char* type = "TEXT PLAIN") {
    w.bytes(MagicString, std::strlen(MagicString));
    w.bytes(type, std::strlen(type));
    w.f32(version);
  }
  void Xfm(const XfmValues& x) {
    for (float v : x.leaves) w.f32(v);
    for (float v : x.translation) w.f32(v);
    for (float v : x.centre) w.f32(v);
  }
  void Head(const XfmValues& x, uint8_t centred, int32_t count) {
    Xfm(x);
    w.u8(centred);
    w.i32(count);
  }
  void Chars(const std::string& text) {
    for (char c : text) w.u8(uint8_t(c));
  }
  void Record(int32_t kind) {
    w.u8(0);
    w.i32(kind);
  }
  void Style(int32_t style) { Record(4), w.i32(style); }
  void Font(const std::string& name) { Record(2), w.i32(int32_t(name.size())), w.bytes(name.data(), name.size()); }
  // A paragraph block whose ruler has the justification and margins, its leaves 0.
  void Paragraph(const XfmValues& x, int32_t justification, float left, float indent, float right) {
    Record(5);
    Xfm(x);
    w.i32(justification);
    w.f32(left), w.f32(indent), w.f32(right);
    for (int i = 0; i < 20; ++i) w.f32(i == 12 || i == 13 ? 100.0f : 0.0f);  // shadow scale
    w.f32(5), w.f32(-5);
  }
};

// A page of the older program: header, count, and the layers as "TEXT PLAIN" documents.
inline std::vector<uint8_t> OlderPage(float version, const std::vector<std::string>& layers, int32_t count) {
  be::Writer w;
  w.bytes(MagicString, std::strlen(MagicString));
  w.bytes("TEXT GENERATOR", 14);
  w.f32(version);
  w.i32(count);
  for (const std::string& text : layers) {
    PlainFile p;
    p.Head(XfmValues{}, 0, int32_t(text.size()) + 1);
    p.Chars(text);
    p.Paragraph(XfmValues{}, Justify_Left, 0, 0, 500);
    const std::vector<uint8_t> doc = p.w.take();
    w.bytes(doc.data(), doc.size());
  }
  return w.take();
}

}  // namespace txtest
