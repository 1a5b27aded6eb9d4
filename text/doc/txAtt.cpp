// The attribute table's counted font names and surfaces, and the moves of character
// attributes between the document's current attributes and tokens.
#include <cstdlib>
#include <cstring>

#include "text/doc/txDoc.h"

namespace {

// A token's instance taken off it while its font attributes change, and released when the
// scope ends (also when making the new instance throws). The new instance is made while the
// old one is still held: when the token is the only holder of its font, releasing first would
// unload the font, and the kit could no longer find it by name.
class HeldInstance {
 public:
  // The token has no instance from here until RemakeInstance gives it one, so a token left without
  // a font name ends up with none.
  explicit HeldInstance(TxTok* token) : handle_(token->instance) { token->instance = nullptr; }
  ~HeldInstance() {
    if (handle_ && TxFontKitUnInstance) TxFontKitUnInstance(handle_);
  }
  // A copy would hold the same handle, and the two destructors would release it twice.
  HeldInstance(const HeldInstance&) = delete;
  HeldInstance& operator=(const HeldInstance&) = delete;

 private:
  TxFontInstance handle_;
};

// A new instance from the token's name, size and slant, or none without a name.
void RemakeInstance(TxTok* token) {
  // Reads the token's fields as they stand, so callers must store the new name, size and angle
  // first.
  if (token->fontName) TxTokSetFont(token, token->fontName->name, token->fontSize, token->italic);
}

}  // namespace

// The zeroed memory gives empty font and surface lists. Returns null when memory runs out;
// TxAttKill frees the result.
TxAtt* TxAttMake() { return static_cast<TxAtt*>(std::calloc(1, sizeof(TxAtt))); }

// Frees the font names whatever their counts, so no token or document may use an entry afterwards.
// Surfaces are left alone, as they belong to their maker.
void TxAttKill(TxAtt* att) {
  if (!att) return;
  for (TxFontName* entry = att->fontHead; entry;) {
    // The link is read before the entry that holds it is freed.
    TxFontName* next = entry->next;
    std::free(entry->name);
    std::free(entry);
    entry = next;
  }
  std::free(att);
}

// Finds or adds a name, so equal names in one table share one entry and can be compared by
// pointer. A new entry starts with a count of zero: the caller takes its reference with
// TxAttRefFontName. Returns null without a table, a name or memory.
TxFontName* TxAttAddFontName(TxDoc* doc, const char* name) {
  if (!doc || !doc->att || !name) return nullptr;
  TxAtt* att = doc->att;
  for (TxFontName* entry = att->fontHead; entry; entry = entry->next)
    if (std::strcmp(entry->name, name) == 0) return entry;
  auto* entry = static_cast<TxFontName*>(std::calloc(1, sizeof(TxFontName)));
  if (!entry) return nullptr;
  const size_t length = std::strlen(name);
  // One byte more for the terminator: a name of 5 characters takes 6 bytes, and the copy below
  // brings the terminator along.
  entry->name = static_cast<char*>(std::malloc(length + 1));
  if (!entry->name) {
    std::free(entry);
    return nullptr;
  }
  std::memcpy(entry->name, name, length + 1);
  entry->next = att->fontHead;
  if (att->fontHead) att->fontHead->prev = entry;
  att->fontHead = entry;
  return entry;
}

TxFontName* TxAttRefFontName(TxDoc*, TxFontName* entry) {
  if (entry) ++entry->count;
  return entry;
}

// Drops one reference. A count of 2 falls to 1 and the entry stays; a count of 1 falls to 0 and it
// is unlinked and freed, so the caller must not use the pointer again.
void TxAttUnrefFontName(TxDoc* doc, TxFontName* entry) {
  if (!entry) return;
  // Without the table the entry cannot leave its list, so it is not freed.
  if (--entry->count > 0 || !doc || !doc->att) return;
  TxAtt* att = doc->att;
  if (entry->prev) entry->prev->next = entry->next;
  if (entry->next) entry->next->prev = entry->prev;
  // Removing the first of two entries clears the second's back link above and makes that second
  // entry the head here.
  if (att->fontHead == entry) att->fontHead = entry->next;
  if (att->fontTail == entry) att->fontTail = entry->prev;
  std::free(entry->name);
  std::free(entry);
}

TxSurf* TxAttRefSurf(TxDoc*, TxSurf* surface) {
  if (surface) ++surface->count;
  return surface;
}

// Counts like TxAttUnrefFontName, but the last release only unlinks the surface and never frees
// it.
void TxAttUnrefSurf(TxDoc* doc, TxSurf* surface) {
  if (!surface) return;
  if (--surface->count > 0) return;
  // The surface leaves the list; its maker frees it.
  if (doc && doc->att) {
    TxAtt* att = doc->att;
    if (surface->prev) surface->prev->next = surface->next;
    if (surface->next) surface->next->prev = surface->prev;
    if (att->surfHead == surface) att->surfHead = surface->next;
    if (att->surfTail == surface) att->surfTail = surface->prev;
  }
  surface->next = surface->prev = nullptr;
}

// Copies the attributes chosen by the mask from the token to the document. A paragraph end token
// leaves the current attributes as they were.
void TxAttSetCur(TxDoc* doc, TxTok* token, int32_t mask) {
  if (!doc || !token || token->code == TxCodeParaEnd) return;
  if (mask & TxAttFontName) {
    TxFontName* old = doc->curFontName;
    // The new reference is taken before the old one is dropped. If both are the same entry with a
    // count of 1, it goes to 2 and back to 1; the other order would free it while still in use.
    doc->curFontName = TxAttRefFontName(doc, token->fontName);
    TxAttUnrefFontName(doc, old);
  }
  if (mask & TxAttSurface) {
    TxSurf* old = doc->curSurf;
    doc->curSurf = TxAttRefSurf(doc, token->surface);
    TxAttUnrefSurf(doc, old);
  }
  if (mask & TxAttColours) {
    doc->curFill = token->fill;
    doc->curOutline = token->outline;
    doc->curDrop = token->drop;
  }
  if (mask & TxAttFontSize) doc->curFontSize = token->fontSize;
  if (mask & TxAttItalic) doc->curItalic = token->italic;
  if (mask & TxAttStyle) doc->curStyle = token->style;
  if (mask & TxAttKern) doc->curKern = token->kern;
}

// The reverse of TxAttSetCur: the document's current attributes go to the token. Any font bit in
// the mask remakes the instance, even when the values are unchanged.
void TxAttSetChar(TxDoc* doc, TxTok* token, int32_t mask) {
  if (!doc || !token) return;
  if (mask & TxAttFontBits) {
    const HeldInstance held(token);
    if (mask & TxAttFontName) {
      TxFontName* old = token->fontName;
      token->fontName = TxAttRefFontName(doc, doc->curFontName);
      TxAttUnrefFontName(doc, old);
    }
    if (mask & TxAttFontSize) token->fontSize = doc->curFontSize;
    if (mask & TxAttItalic) token->italic = doc->curItalic;
    if (mask & TxAttStyle) token->style = doc->curStyle;
    // Runs once, after all the font fields are set; the old instance is released at the closing
    // brace.
    RemakeInstance(token);
  }
  if (mask & TxAttColours) {
    token->fill = doc->curFill;
    token->outline = doc->curOutline;
    token->drop = doc->curDrop;
  }
  if (mask & TxAttSurface) {
    TxSurf* old = token->surface;
    token->surface = TxAttRefSurf(doc, doc->curSurf);
    TxAttUnrefSurf(doc, old);
  }
  if (mask & TxAttKern) token->kern = doc->curKern;
}

// Gives up the font and the counted references chosen by the mask. The pointers are nulled, so
// clearing again drops no second reference.
void TxAttCharClear(TxDoc* doc, TxTok* token, int32_t mask) {
  if (!doc || !token) return;
  if (mask & TxAttFontBits) TxTokUnSetFont(token);
  if (mask & TxAttFontName) {
    TxAttUnrefFontName(doc, token->fontName);
    token->fontName = nullptr;
  }
  if (mask & TxAttSurface) {
    TxAttUnrefSurf(doc, token->surface);
    token->surface = nullptr;
  }
}

// Copies between tokens. Changing name, size and angle together makes one new instance, where the
// separate setters would make up to three.
void TxAttCopy(TxDoc* doc, TxTok* destination, TxTok* source, int32_t mask) {
  if (!doc || !doc->att || !destination || !source) return;
  // The italic angle travels only with a size or name; a mask of 128 alone copies nothing.
  if (mask & (TxAttFontSize | TxAttFontName)) {
    const HeldInstance held(destination);
    if (mask & TxAttFontSize) destination->fontSize = source->fontSize;
    if (mask & TxAttItalic) destination->italic = source->italic;
    if (mask & TxAttFontName) {
      TxFontName* old = destination->fontName;
      destination->fontName = TxAttRefFontName(doc, source->fontName);
      TxAttUnrefFontName(doc, old);
    }
    RemakeInstance(destination);
  }
  if (mask & TxAttStyle) destination->style = source->style;
  if (mask & TxAttKern) TxAttCharSetKern(doc, destination, source->kern);
  if (mask & TxAttColours)
    TxAttCharSetColour(doc, destination, {source->fill, source->outline, source->drop});
  // The setter keeps the surface counts right and does nothing when both tokens already share the
  // surface.
  if (mask & TxAttSurface) TxAttCharSetSurf(doc, destination, source->surface);
}

void TxAttGoFrame(TxDoc*, float) {}

// An equal size returns early and keeps the present instance. The comparison is exact, so the
// smallest difference makes a new one.
void TxAttCharSetFontSize(TxDoc* doc, TxTok* token, float size) {
  if (!doc || !token || token->fontSize == size) return;
  const HeldInstance held(token);
  token->fontSize = size;
  RemakeInstance(token);
}

void TxAttCharSetFontItalize(TxDoc* doc, TxTok* token, float angle) {
  if (!doc || !token || token->italic == angle) return;
  const HeldInstance held(token);
  token->italic = angle;
  RemakeInstance(token);
}

// A null entry is allowed: the token loses its name and its instance, and no new one is made.
void TxAttCharSetFontName(TxDoc* doc, TxTok* token, TxFontName* entry) {
  if (!doc || !token || token->fontName == entry) return;
  const HeldInstance held(token);
  TxFontName* old = token->fontName;
  token->fontName = TxAttRefFontName(doc, entry);
  // This may free the old name while the old instance is still held; releasing that instance needs
  // only its handle.
  TxAttUnrefFontName(doc, old);
  RemakeInstance(token);
}

void TxAttCharSetFontStyle(TxDoc* doc, TxTok* token, int32_t style) {
  if (doc && token) token->style = style;
}

void TxAttCharAddFontStyle(TxDoc* doc, TxTok* token, int32_t bits) {
  if (doc && token) token->style |= bits;
}

// Clears just the given bits: style 5 without bits 4 leaves 1. Like the other style setters, it
// keeps the token's instance.
void TxAttCharRemoveFontStyle(TxDoc* doc, TxTok* token, int32_t bits) {
  if (doc && token) token->style &= ~bits;
}

// A null surface takes the present one off the token and drops its reference.
void TxAttCharSetSurf(TxDoc* doc, TxTok* token, TxSurf* surface) {
  if (!doc || !token || token->surface == surface) return;
  TxSurf* old = token->surface;
  token->surface = TxAttRefSurf(doc, surface);
  TxAttUnrefSurf(doc, old);
}

void TxAttCharSetColour(TxDoc* doc, TxTok* token, TxColours colours) {
  if (!doc || !token) return;
  token->fill = colours.fill;
  token->outline = colours.outline;
  token->drop = colours.drop;
}

void TxAttCharSetFillColour(TxDoc* doc, TxTok* token, uint32_t colour) {
  if (doc && token) token->fill = colour;
}

void TxAttCharSetOutColour(TxDoc* doc, TxTok* token, uint32_t colour) {
  if (doc && token) token->outline = colour;
}

void TxAttCharSetDropColour(TxDoc* doc, TxTok* token, uint32_t colour) {
  if (doc && token) token->drop = colour;
}

void TxAttCharSetKern(TxDoc* doc, TxTok* token, float kern) {
  if (doc && token) token->kern = kern;
}
