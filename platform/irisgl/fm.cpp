// The font manager over FreeType: fonts of the DejaVu package, one-bit glyphs drawn at the
// current character position in the current colour, the position advanced as IRIS GL does.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cctype>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/irisgl/fmclient.h"
#include "platform/irisgl/fmprivate.h"
#include "platform/irisgl/internal.h"

namespace {

struct Glyph {
  bool loaded = false;
  int width = 0, height = 0;  // bitmap size in pixels
  int left = 0, top = 0;      // bitmap origin from the pen: left edge, top row above baseline
  int advance = 0;            // pixels
  std::vector<uint8_t> bits;  // one byte a pixel (non-zero: set), rows bottom first
};

}  // namespace

struct fmfont {
  std::string file;
  double size = 1.0;
  FT_Face face = nullptr;
  bool freed = false;
  int users = 0;  // the calls that gave out this handle and have not freed it
  Glyph glyphs[256];
};

namespace {

FT_Library Library = nullptr;
std::string FontDirectory = "/usr/share/fonts/truetype/dejavu";
constexpr const char* UrwFontDirectory = "/usr/share/fonts/opentype/urw-base35";
std::deque<fmfont> Fonts;  // stable addresses: handles point into it
fmfont* Current = nullptr;

// Lower case without blanks, '-' and '_'.
std::string squeeze(const char* s) {
  std::string out;
  for (; *s; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c == ' ' || c == '-' || c == '_' || c == '\t') continue;
    out += char(std::tolower(c));
  }
  return out;
}

// The package's file stem for a font name, or "" when the name is not known.
std::string resolve(const char* name) {
  static const char* const Stems[] = {
      "DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique", "DejaVuSans-BoldOblique",
      "DejaVuSans-ExtraLight", "DejaVuSansCondensed", "DejaVuSansCondensed-Bold",
      "DejaVuSansCondensed-Oblique", "DejaVuSansCondensed-BoldOblique", "DejaVuSansMono",
      "DejaVuSansMono-Bold", "DejaVuSansMono-Oblique", "DejaVuSansMono-BoldOblique",
      "DejaVuSerif", "DejaVuSerif-Bold", "DejaVuSerif-Italic", "DejaVuSerif-BoldItalic",
      "DejaVuSerifCondensed", "DejaVuSerifCondensed-Bold", "DejaVuSerifCondensed-Italic",
      "DejaVuSerifCondensed-BoldItalic",
  };
  std::string want = squeeze(name);
  if (want.empty()) return "";
  if (want.rfind("dejavu", 0) != 0) want = "dejavu" + want;
  for (const char* stem : Stems)
    if (squeeze(stem) == want) return stem;
  // Families by their short names; the serif faces call their slanted style italic.
  struct Alias {
    const char* family;
    const char* stem;
  };
  static const Alias Families[] = {
      {"dejavumono", "DejaVuSansMono"}, {"dejavufixed", "DejaVuSansMono"},
      {"dejavusansmono", "DejaVuSansMono"}, {"dejavuserif", "DejaVuSerif"},
      {"dejavusans", "DejaVuSans"},
  };
  static const Alias Styles[] = {
      {"", ""}, {"bold", "-Bold"}, {"oblique", "-Oblique"}, {"italic", "-Oblique"},
      {"boldoblique", "-BoldOblique"}, {"bolditalic", "-BoldOblique"},
  };
  for (const Alias& f : Families) {
    for (const Alias& s : Styles) {
      if (want != std::string(f.family) + s.family) continue;
      std::string stem = std::string(f.stem) + s.stem;
      if (stem.rfind("DejaVuSerif", 0) == 0 && stem.find("Oblique") != std::string::npos)
        stem.replace(stem.find("Oblique"), 7, "Italic");
      return stem;
    }
  }
  return "";
}

// Opens the handle's face at its size; false when the file cannot be read.
bool openFace(fmfont* f) {
  if (f->face) return true;
  if (!Library && FT_Init_FreeType(&Library) != 0) return false;
  if (FT_New_Face(Library, f->file.c_str(), 0, &f->face) != 0) {
    f->face = nullptr;
    return false;
  }
  // FreeType takes sizes up to 0xFFFF pixels; a larger one must fail, not wrap to another.
  if (!(f->size <= 0xFFFF)) {
    FT_Done_Face(f->face);
    f->face = nullptr;
    return false;
  }
  FT_F26Dot6 size = FT_F26Dot6(std::lround(f->size * 64));
  if (size < 64) size = 64;
  if (FT_Set_Char_Size(f->face, 0, size, 72, 72) != 0) {
    FT_Done_Face(f->face);
    f->face = nullptr;
    return false;
  }
  return true;
}

bool usable(fmfont* f) { return f && !f->freed && openFace(f); }

// A font of that file and size already made: the program asks for the same fonts again and
// again (each redraw of an editor scales its font), and they share one face and glyph cache.
// Each call that gives the handle out counts a user; it is freed when the last one frees it.
fmfont* shared(const std::string& file, double size) {
  for (fmfont& f : Fonts)
    if (!f.freed && f.file == file && f.size == size) {
      ++f.users;
      return &f;
    }
  return nullptr;
}

// Character codes are Latin-1.
const Glyph& glyph(fmfont* f, unsigned char code) {
  Glyph& g = f->glyphs[code];
  if (g.loaded) return g;
  g.loaded = true;
  FT_UInt index = FT_Get_Char_Index(f->face, code);
  if (FT_Load_Glyph(f->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return g;
  FT_GlyphSlot slot = f->face->glyph;
  g.advance = int((slot->advance.x + 32) >> 6);
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 || bm.rows == 0) return g;
  g.width = int(bm.width);
  g.height = int(bm.rows);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.bits.assign(size_t(g.width) * size_t(g.height), 0);
  for (int r = 0; r < g.height; ++r) {
    const unsigned char* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
    uint8_t* dst = g.bits.data() + size_t(g.height - 1 - r) * size_t(g.width);
    for (int c = 0; c < g.width; ++c) dst[c] = (src[c >> 3] >> (7 - (c & 7))) & 1;
  }
  return g;
}

}  // namespace

namespace irisgl {

void setFontDirectory(const char* path) { FontDirectory = path ? path : ""; }

}  // namespace irisgl

void fminit() {
  if (!Library) FT_Init_FreeType(&Library);
}

// The PostScript names of the Times faces, as the URW faces of fonts-urw-base35 with the
// same metrics; "" for other names.
static std::string postScriptFace(const char* name) {
  static const char* const Faces[][2] = {
      {"timesroman", "NimbusRoman-Regular"}, {"timesbold", "NimbusRoman-Bold"},
      {"timesitalic", "NimbusRoman-Italic"}, {"timesbolditalic", "NimbusRoman-BoldItalic"},
  };
  const std::string want = squeeze(name);
  for (const auto& f : Faces)
    if (want == f[0]) return std::string(UrwFontDirectory) + "/" + f[1] + ".otf";
  return "";
}

fmfonthandle fmfindfont(const char* name) {
  if (!name) return nullptr;
  std::string file = postScriptFace(name);
  if (file.empty()) {
    std::string stem = resolve(name);
    if (stem.empty()) return nullptr;
    file = FontDirectory + "/" + stem + ".ttf";
  }
  if (fmfont* same = shared(file, 1.0)) return same;
  fmfont& f = Fonts.emplace_back();
  f.file = file;
  f.users = 1;
  if (!openFace(&f)) {
    Fonts.pop_back();
    return nullptr;
  }
  return &f;
}

fmfonthandle fmscalefont(fmfonthandle font, double scale) {
  if (!font || font->freed || !(scale > 0) || !std::isfinite(scale)) return nullptr;
  if (fmfont* same = shared(font->file, font->size * scale)) return same;
  fmfont& f = Fonts.emplace_back();
  f.file = font->file;
  f.size = font->size * scale;
  f.users = 1;
  if (!openFace(&f)) {
    Fonts.pop_back();
    return nullptr;
  }
  return &f;
}

void fmsetfont(fmfonthandle font) {
  if (font && !font->freed) Current = font;
}

void fmfreefont(fmfonthandle font) {
  if (!font || font->freed || --font->users > 0) return;
  if (font->face) FT_Done_Face(font->face);
  font->face = nullptr;
  font->freed = true;
  for (Glyph& g : font->glyphs) g = Glyph{};
  if (Current == font) Current = nullptr;
}

int32_t fmgetstrwidth(fmfonthandle font, const char* text) {
  if (!text || !usable(font)) return 0;
  int32_t width = 0;
  for (const char* p = text; *p; ++p) width += glyph(font, static_cast<unsigned char>(*p)).advance;
  return width;
}

int32_t fmgetfontinfo(fmfonthandle font, fmfontinfo* info) {
  if (!info || !usable(font)) return -1;
  const FT_Size_Metrics& m = font->face->size->metrics;
  int32_t ascender = int32_t((m.ascender + 63) >> 6);
  int32_t descender = int32_t((-m.descender + 63) >> 6);
  *info = fmfontinfo{};
  info->printermatched = 0;
  info->fixed_width = FT_IS_FIXED_WIDTH(font->face) ? 1 : 0;
  info->xorig = 0;
  info->yorig = descender;
  info->xsize = int32_t((m.max_advance + 63) >> 6);
  info->ysize = ascender + descender;
  info->height = ascender + descender;
  info->nglyphs = 256;
  return 0;
}

int32_t fmprstr(const char* text) {
  using namespace irisgl::detail;
  if (!text) return -1;
  if (recordHook) {
    std::string copy = text;
    fmfont* font = Current;
    if (recordHook([copy, font] {
          fmfont* keep = Current;
          Current = font;
          fmprstr(copy.c_str());
          Current = keep;
        }))
      return 0;
  }
  if (!usable(Current)) return -1;
  static std::vector<Bitmap> run;
  run.clear();
  for (const char* p = text; *p; ++p) {
    const Glyph& g = glyph(Current, static_cast<unsigned char>(*p));
    // The bitmap's lower left corner lies left + (top - height) from the pen, which the
    // origin gives with the opposite sign.
    run.push_back(Bitmap{g.width, g.height, g.bits.empty() ? nullptr : g.bits.data(),
                         float(-g.left), float(g.height - g.top), float(g.advance), 0});
  }
  drawBitmaps(run.data(), run.size());
  return 0;
}

namespace irisgl {

fmfonthandle currentFont() { return Current; }

}  // namespace irisgl

namespace irisgl::detail {

fmfonthandle fmCurrent() { return Current; }

void fmCharstr(const char* text) {
  // charstr writes in the system's raster font, whatever font the font manager has current.
  // The program may free a handle it shares with this one.
  static fmfonthandle system = nullptr;
  if (!system || system->freed) {
    if (fmfonthandle mono = fmfindfont("DejaVuSansMono")) system = fmscalefont(mono, 13);
    if (!system) return;
  }
  fmfont* keep = Current;
  Current = system;
  fmprstr(text);
  Current = keep;
}
void fmRestore(fmfonthandle font) { Current = font; }

}  // namespace irisgl::detail
