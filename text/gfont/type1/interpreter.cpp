#include "text/gfont/type1/interpreter.h"

#include <cstdio>
#include <new>

#include "text/gfont/type1/adobeobject.h"
#include "text/gfont/type1/allocpool.h"

FontInterpreter* FontInterpreter::Create() {
  AllocPool* pool = NewCurrentPool();
  if (!pool) return nullptr;
  FontInterpreter* interpreter = new (std::nothrow) FontInterpreter;
  if (!interpreter) {
    delete pool;
    return nullptr;
  }
  interpreter->pool = pool;
  // The stack records live on the ordinary heap; their element arrays in the pool.
  interpreter->operandStack = new (std::nothrow) BasicStack(0);
  interpreter->dictStack = new (std::nothrow) BasicStack(0);
  if (!interpreter->operandStack || !interpreter->dictStack) {
    delete interpreter;
    return nullptr;
  }
  return interpreter;
}

FontInterpreter::~FontInterpreter() {
  delete operandStack;
  delete dictStack;
  delete pool;
}

int FontInterpreter::DoCommand(const char* token) {
  if (procDepth > 0) {
    StringToken* deferred = new StringToken(token);
    return deferred && operandStack->Push(deferred) ? 1 : 0;
  }
  BasicAdobeObject* object = SearchDictionary(token);
  if (!object) return 0;
  return object->Execute(this);
}

BasicAdobeObject* FontInterpreter::SearchDictionary(const char* name) {
  for (int32_t i = dictStack->Count() - 1; i >= 0; --i) {
    BasicAdobeObject* entry = (*dictStack)[i];
    if (!entry || entry->getType() != DictionaryType) continue;
    if (BasicAdobeObject* found = static_cast<Dictionary*>(entry)->findElement(name)) return found;
  }
  std::printf("Font interpreter: Unknowed token! <%s>\n", name);
  std::fflush(stdout);
  return nullptr;
}
