// The layer stack for one test's scope: made over a viewport, freed whole afterwards (layers,
// clipboard, camera, default ruler and font name, attribute table), with its layers named by
// their text; and the held keys of the graphics layer, released again at the end.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/irisgl/internal.h"
#include "tests/text/doc/txdoc_fixture.h"
#include "text/doc/txEdit.h"
#include "text/doc/txGen.h"

namespace txtest {

struct GenScope {
  TxGen* gen;
  GenScope(int32_t left, int32_t right, int32_t bottom, int32_t top)
      : gen(TxgMake(left, right, bottom, top)) {}
  ~GenScope() {
    if (!gen) return;
    TxgDocWipeAll();
    TxdClipRelease();
    ChCameraDispose(&gen->camera);
    TxRulerEmpty(&gen->defRuler);
    std::free(gen->defFontName);
    TxAttKill(gen->att);
    std::free(gen);
    theGen = nullptr;
  }
  // A layer of the stack's defaults in the given font, holding text ("\n" splits), laid out
  // and added on top (it becomes current).
  TxDoc* Add(const std::string& text, const char* font = "Fake", float size = 10) {
    TxDoc* doc = TxdDocMake(gen->att, &gen->defRuler, font, size, TxStyleFill,
                            {0xffffffffu, 0xff0000ffu, 0x7f000000u});
    if (!doc) return nullptr;
    Type(doc, text);
    TxDocPaginateAll(doc);
    TxgAddNewDoc(doc);
    return doc;
  }
};

// The text of the first layer holding each character, bottom up ("ABC").
inline std::string Order() {
  std::string order;
  for (TxDoc* doc = theGen->bottom; doc; doc = doc->nextLayer)
    order += doc->firstTok != doc->lastTok ? char(doc->firstTok->code) : '-';
  return order;
}

// The same walked down from the top and reversed: equal to Order when the links agree.
inline std::string OrderFromTop() {
  std::string order;
  for (TxDoc* doc = theGen->top; doc; doc = doc->prevLayer)
    order.insert(order.begin(), doc->firstTok != doc->lastTok ? char(doc->firstTok->code) : '-');
  return order;
}

// Keys held down for a scope.
struct Held {
  std::vector<Device> keys;
  explicit Held(std::initializer_list<Device> down) : Held(std::vector<Device>(down)) {}
  explicit Held(std::vector<Device> down) : keys(std::move(down)) {
    for (Device d : keys) irisgl::detail::pushEvent(d, 1);
  }
  ~Held() {
    for (Device d : keys) irisgl::detail::pushEvent(d, 0);
  }
};

}  // namespace txtest
