/*
 * Keeps object pointers in a pool array where count marks the used part and capacity the slots
 * present. Push and Pop move count, PutAt writes any slot up to capacity, and the reading methods
 * see only slots below count. The array grows through the pool, so a current pool must exist
 * before the first growth. Destroying objects is left to Clear; the destructor and Drop leave them
 * alone.
 */
#include "text/gfont/type1/basicstack.h"

#include <cstdio>

#include "text/gfont/type1/adobeobject.h"
#include "text/gfont/type1/allocpool.h"

BasicStack::BasicStack(int32_t cap) : elements(nullptr), count(0), capacity(0) {
  if (cap > 0) {
    elements = newBasicAdobeObjectPtArray(static_cast<size_t>(cap));
    if (elements) {
      // Set only once the array exists: after a failed allocation capacity stays 0, and a later
      // Push starts again from one slot.
      capacity = cap;
      for (int32_t i = 0; i < capacity; ++i) elements[i] = nullptr;
    }
  }
}

BasicStack::~BasicStack() { deleteBasicAdobeObjectPtArray(elements); }

void BasicStack::Put(BasicAdobeObject*, BasicAdobeObject*) {
  std::fputs("should not be here\n", stderr);
}

void BasicStack::Put(BasicAdobeObject*) { std::fputs("should not be here\n", stderr); }

void BasicStack::PutAt(int32_t index, BasicAdobeObject* object) {
  if (index >= 0 && index < capacity) {
    elements[index] = object;
    return;
  }
  std::printf("Error : < rangecheck > index = %d in BasicStack::PutAt\n", index);
  std::fflush(stdout);
}

BasicAdobeObject* BasicStack::Get(BasicAdobeObject*) { return nullptr; }

int BasicStack::Execute(FontInterpreter* interpreter) {
  for (int32_t i = 0; i < count; ++i) {
    // An empty stack counts as success and gives 1.
    if (!elements[i] || !elements[i]->Execute(interpreter)) return 0;
  }
  return 1;
}

bool BasicStack::Push(BasicAdobeObject* object) {
  if (count >= capacity) {
    // Keeps ++capacity below from overflowing.
    if (capacity == INT32_MAX) return false;
    BasicAdobeObject** grown = newBasicAdobeObjectPtArray(static_cast<size_t>(capacity) + 1);
    if (!grown) return false;
    // The old array stays in the pool after the copy, so each growth adds to the bytes held:
    // reaching 4 slots one by one takes arrays of 1, 2, 3 and 4 pointers.
    for (int32_t i = 0; i < capacity; ++i) grown[i] = elements[i];
    grown[capacity] = nullptr;
    deleteBasicAdobeObjectPtArray(elements);
    elements = grown;
    ++capacity;
  }
  elements[count++] = object;
  return true;
}

BasicAdobeObject* BasicStack::Pop() {
  if (!elements || count == 0) return nullptr;
  // The slot keeps its pointer, but lies above count until the next Push overwrites it.
  return elements[--count];
}

BasicAdobeObject* BasicStack::TopElement() const {
  if (!elements || count == 0) return nullptr;
  return elements[count - 1];
}

bool BasicStack::Dup() {
  if (count == 0) return false;
  return Push(elements[count - 1]);
}

bool BasicStack::Exch() {
  if (count < 2) return false;
  BasicAdobeObject* a = elements[count - 1];
  elements[count - 1] = elements[count - 2];
  elements[count - 2] = a;
  return true;
}

bool BasicStack::Index() {
  if (count == 0) return false;
  BasicAdobeObject* n = Pop();
  // Only an Int carries a count; a mark, a missing entry or any other object is out of range.
  if (n && n->getType() == IntType) {
    // Counted from the top after the number itself is popped: with a b c 1, count is 3 and i = 3 -
    // 1 - 1 = 1, so b is pushed. In 64 bits a hugely negative number cannot overflow the
    // subtraction. The push reuses the slot the number left, so it needs no growth.
    int64_t i = static_cast<int64_t>(count) - n->getIValue() - 1;
    if (i >= 0 && i < count) return Push(elements[i]);
  }
  std::fputs("Error : Index() rangecheck\n", stderr);
  return false;
}

void BasicStack::Clear() {
  // An object held twice (after dup or index) is destroyed once.
  for (int32_t i = 0; i < count; ++i) {
    BasicAdobeObject* object = elements[i];
    if (!object) continue;
    bool earlier = false;
    for (int32_t j = 0; j < i && !earlier; ++j) earlier = elements[j] == object;
    if (!earlier) delete object;
  }
  count = 0;
}

void BasicStack::Drop() {
  for (int32_t i = 0; i < count; ++i) elements[i] = nullptr;
  count = 0;
}

void BasicStack::Pull(BasicAdobeObject* object) {
  for (int32_t i = 0; i < count; ++i) {
    if (elements[i] != object) continue;
    // Closes the gap and keeps the order: pulling a from a b a leaves b a.
    for (int32_t j = i + 1; j < count; ++j) elements[j - 1] = elements[j];
    --count;
    elements[count] = nullptr;
    return;
  }
}

void BasicStack::Replace(int32_t index, BasicAdobeObject* object) {
  if (elements && index >= 0 && index < count) elements[index] = object;
}

BasicAdobeObject* BasicStack::operator[](int32_t index) const {
  // Slots filled by PutAt at or above count read as none here.
  if (capacity == 0 || index < 0 || index >= count) return nullptr;
  return elements[index];
}

void BasicStack::print(int indentation) { printStack(indentation); }

void BasicStack::printStack(int indentation) {
  const int pad = indentation;
  std::printf("%*snum element: %d\n", pad, "", count);
  std::printf("%*sstack size : %d\n", pad, "", capacity);
  std::printf("%*sStack elements :\n", pad, "");
  for (int32_t i = 0; i < count; ++i) {
    std::printf("\n%*sElements   : %d\n", pad, "", i);
    if (elements[i]) {
      elements[i]->print(indentation + 4);
    } else {
      std::printf("error _stack[%d] = NULL\n", i);
    }
  }
  std::fflush(stdout);
}
