// A fake font kit of fixed widths that counts its calls, a document fixture with a typing
// helper, and the checker of a document's structure.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "text/doc/txCursor.h"
#include "text/doc/txDoc.h"
#include "text/doc/txFontKit.h"
#include "text/doc/txLayout.h"

namespace txtest {

// At size 10 a character is 10 wide, a space 5, "W" 30; every glyph runs from -2 to 8. Widths
// and heights scale with the size. The font "Missing" cannot be had.
struct FakeFont {
  std::string name;
  float size;
  float italic;
};

struct KitCounts {
  int metrics = 0;
  int makes = 0;
  int releases = 0;
  int failures = 0;
  std::vector<std::pair<int, int>> asked;  // (code, next) of every metrics call
};

KitCounts& Counts();
float FakeWidth(int code, float size);

// Plugs the fake kit into the slots for the scope and empties them afterwards.
struct FakeKit {
  FakeKit();
  ~FakeKit();
};

// The fake kit that also draws, in the current colour: a filled glyph as its box from 0 to
// its width and -2 to 8 at size 10, an outline glyph as that box's outline, an underline as a
// band from -4 to -3; every drawing call and underline ending is logged ("draw a",
// "render a", "outline a", "render outline a", "under", "under outline", "ending 2").
struct DrawingKit {
  DrawingKit();
  ~DrawingKit();
};
std::vector<std::string>& DrawLog();

// A kit, an attribute table and a stand-alone ruler as the layer stack keeps them.
struct DocFixture {
  FakeKit kit;
  TxAtt* att = nullptr;
  TxRuler ruler{};
  DocFixture();
  ~DocFixture();
  TxDoc* Make(const char* font = "Fake", float size = 10);
};

// Types text at the cursor: "\n" splits the paragraph, every other byte is a character.
void Type(TxDoc* doc, const std::string& text);
// The document's text with "|" for each paragraph end.
std::string Text(const TxDoc* doc);
// The i-th token of the document (from 0), null past its end.
TxTok* Nth(const TxDoc* doc, int i);
int ParaCount(const TxDoc* doc);
// Empty when the document's lists, ranges, counts, indices, lines and cursor hold together,
// else the first fault found.
std::string Check(const TxDoc* doc);

}  // namespace txtest
