/*
 * Supplies a fake font kit with predictable widths, a maker of text documents and a checker of
 * their structure. The two kit classes install the callbacks above them through TxFontKitSet, and
 * the callbacks note what they are asked in two stores shared by the whole process, Counts() and
 * DrawLog(). A kit resets the counts when it starts and installs null callbacks when it ends, so
 * two kits cannot overlap. Type fills a document at its cursor and Text reads it back, while Check
 * walks its tokens, paragraphs, lines and channel groups and returns the first fault as text, or
 * an empty string.
 */
#include "tests/text/doc/txdoc_fixture.h"

#include <cstring>

#include "platform/irisgl/gl.h"

namespace txtest {

namespace {

// The box is left, right, bottom, top and scales from size 10: an ordinary character there spans 0
// to 10 and -2 to 8, at size 20 0 to 20 and -4 to 16. The next character is recorded but does not
// alter the box.
int32_t Metrics(TxFontInstance instance, int32_t code, int32_t next, float box[4]) {
  ++Counts().metrics;
  Counts().asked.push_back({code, next});
  auto* font = static_cast<FakeFont*>(instance);
  const float s = font->size / 10;
  box[0] = 0;
  box[1] = FakeWidth(code, font->size);
  box[2] = -2 * s;
  box[3] = 8 * s;
  return 1;
}

// A null name or "Missing" stands for a font that cannot be made. Otherwise the caller owns the
// new font until it hands it to Release, so makes and releases can be compared.
TxFontInstance Instance(const char* name, float size, float italic) {
  if (!name || std::strcmp(name, "Missing") == 0) {
    ++Counts().failures;
    return nullptr;
  }
  ++Counts().makes;
  return new FakeFont{name, size, italic};
}

void Release(TxFontInstance instance) {
  ++Counts().releases;
  delete static_cast<FakeFont*>(instance);
}

int32_t Valid(TxFontInstance) { return 1; }
const char* Name(TxFontInstance instance) { return static_cast<FakeFont*>(instance)->name.c_str(); }

void Log(const std::string& what, int32_t code) {
  DrawLog().push_back(what + " " + std::string(1, char(code)));
}

// The far edges stop one short, so at size 10 an ordinary glyph reaches from 0 to 9 and a
// neighbour starting at 10 does not share its last column.
void GlyphBox(TxFontInstance instance, int32_t code, bool filled) {
  auto* font = static_cast<FakeFont*>(instance);
  const float s = font->size / 10;
  if (filled)
    rectf(0, -2 * s, FakeWidth(code, font->size) - 1, 8 * s - 1);
  else
    rect(0, -2 * s, FakeWidth(code, font->size) - 1, 8 * s - 1);
}

void Draw(TxFontInstance i, int32_t code) { Log("draw", code), GlyphBox(i, code, true); }
void Render(TxFontInstance i, int32_t code) { Log("render", code), GlyphBox(i, code, true); }
void DrawOut(TxFontInstance i, int32_t code) { Log("outline", code), GlyphBox(i, code, false); }
void RenderOut(TxFontInstance i, int32_t code) {
  Log("render outline", code), GlyphBox(i, code, false);
}
void Under(TxFontInstance instance, float left, float right) {
  DrawLog().push_back("under");
  const float s = static_cast<FakeFont*>(instance)->size / 10;
  rectf(left, -4 * s, right - 1, -3 * s);
}
void UnderOut(TxFontInstance, float, float) { DrawLog().push_back("under outline"); }
void Ending(int32_t ending) { DrawLog().push_back("ending " + std::to_string(ending)); }

}  // namespace

KitCounts& Counts() {
  static KitCounts counts;
  return counts;
}

float FakeWidth(int code, float size) {
  const float base = code == ' ' ? 5 : code == 'W' ? 30 : 10;
  return base * size / 10;
}

FakeKit::FakeKit() {
  Counts() = KitCounts{};
  TxFontKitSet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Metrics, Instance, Release,
               Valid);
  TxFontKitSetName(Name);
}

FakeKit::~FakeKit() {
  // This installs no kit at all and does not bring back one that was there before.
  TxFontKitSet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr);
  TxFontKitSetName(nullptr);
}

std::vector<std::string>& DrawLog() {
  static std::vector<std::string> log;
  return log;
}

DrawingKit::DrawingKit() {
  Counts() = KitCounts{};
  DrawLog().clear();
  TxFontKitSet(Draw, Render, DrawOut, RenderOut, Under, UnderOut, Metrics, Instance, Release,
               Valid);
  TxFontKitSetUnderEnding(Ending);
}

DrawingKit::~DrawingKit() {
  TxFontKitSet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr);
  TxFontKitSetUnderEnding(nullptr);
}

DocFixture::DocFixture() {
  att = TxAttMake();
  TxRulerInit(&ruler);
}

DocFixture::~DocFixture() {
  TxRulerEmpty(&ruler);
  TxAttKill(att);
}

TxDoc* DocFixture::Make(const char* font, float size) {
  return TxDocMake(att, &ruler, font, size, TxStyleFill, {0xff0000ffu, 0xff00ff00u, 0xff000000u});
}

void Type(TxDoc* doc, const std::string& text) {
  // The cast keeps bytes above 127 positive where char is signed: 0xE9 goes in as 233, not -23.
  for (char c : text) {
    if (c == '\n')
      TxParaInsert(doc);
    else
      TxCharInsert(doc, static_cast<unsigned char>(c));
  }
}

std::string Text(const TxDoc* doc) {
  std::string s;
  // The last paragraph has its end token too, so paragraphs "ab" and "cd" read "ab|cd|".
  for (TxTok* t = doc->firstTok; t; t = t->next) s += t->code == TxCodeParaEnd ? '|' : char(t->code);
  return s;
}

TxTok* Nth(const TxDoc* doc, int i) {
  // Counts from 0 and gives null when the list is shorter; a negative index gives the first token.
  TxTok* t = doc->firstTok;
  while (t && i-- > 0) t = t->next;
  return t;
}

int ParaCount(const TxDoc* doc) {
  int n = 0;
  for (TxPara* p = doc->firstPara; p; p = p->next) ++n;
  return n;
}

std::string Check(const TxDoc* doc) {
  if (!doc->firstTok || !doc->lastTok) return "no tokens";
  if (doc->firstTok->prev || doc->lastTok->next) return "open list ends";
  int count = 0;
  bool cursorSeen = !doc->curTok, selSeen = !doc->selEnd;
  for (TxTok* t = doc->firstTok; t; t = t->next) {
    ++count;
    // This also makes the walk end: a list that looped back would reach a token whose back link
    // names another token, or the first one, whose back link is null.
    if (t->next && t->next->prev != t) return "broken back link at " + std::to_string(count);
    if (!t->next && t != doc->lastTok) return "last token is not the list's end";
    cursorSeen = cursorSeen || t == doc->curTok;
    selSeen = selSeen || t == doc->selEnd;
  }
  if (count != doc->tokCount)
    return "count " + std::to_string(doc->tokCount) + " for " + std::to_string(count) + " tokens";
  if (!cursorSeen) return "cursor not in the list";
  if (!selSeen) return "selection end not in the list";

  TxPara* para = doc->firstPara;
  if (!para || para->prev) return "bad first paragraph";
  // Not reset between paragraphs, so each must start right where the one before it ended, and
  // together they must cover the token list without gaps.
  TxTok* t = doc->firstTok;
  uint32_t pIndex = 0;
  int groups = 0;
  for (; para; para = para->next, ++pIndex) {
    const std::string at = "paragraph " + std::to_string(pIndex) + ": ";
    if (para->doc != doc) return at + "wrong document";
    if (para->index != pIndex) return at + "index";
    if (para->next && para->next->prev != para) return at + "back link";
    if (!para->next && para != doc->lastPara) return at + "not the last paragraph";
    if (para->first != t) return at + "range does not follow the previous one";
    if (!para->group || para->group->father != doc->layer) return at + "group not under layer";
    ++groups;
    uint32_t index = 0;
    for (;; t = t->next, ++index) {
      if (!t) return at + "runs past the list";
      if (t->para != para || t->index != index)
        return at + "token " + std::to_string(index) + " indexed wrongly";
      if (t->code == TxCodeParaEnd) break;
    }
    if (para->last != t) return at + "not closed by its paragraph end";
    t = t->next;
    // A paragraph without lines is accepted. Where there are lines, they must cover the paragraph
    // from its first token to its last in the same gapless way.
    if (para->firstLine) {
      if (para->firstLine->prev || para->lastLine->next) return at + "open line list";
      TxTok* expect = para->first;
      for (TxLine* line = para->firstLine; line; line = line->next) {
        if (line->para != para) return at + "line of another paragraph";
        if (line->first != expect) return at + "lines leave a gap";
        if (line->next && line->next->prev != line) return at + "line back link";
        if (!line->next && line != para->lastLine) return at + "last line";
        TxTok* u = line->first;
        while (u && u != line->last && u != para->last) u = u->next;
        if (u != line->last) return at + "line runs out of its paragraph";
        expect = line->last->next;
      }
      if (para->lastLine->last != para->last) return at + "lines stop short";
    }
  }
  if (t) return "tokens after the last paragraph";
  int children = 0;
  // Counting the groups from the layer's side finds one left behind by a paragraph that is gone,
  // which the walk over the paragraphs cannot see.
  for (ChannelStruct* c = doc->layer->child; c; c = c->brother)
    if (std::strcmp(c->name, "paragraph") == 0) ++children;
  if (children != groups) return "paragraph groups under layer: " + std::to_string(children);
  if (doc->curTok && doc->curPara != doc->curTok->para) return "current paragraph";
  if (!doc->selEnd && doc->selEndPara != doc->curPara) return "selection-end paragraph";
  return "";
}

}  // namespace txtest
