/*
 * Carries out how the interpreter's objects execute, compare, print and hold one another.
 * Executing a plain value pushes it on the operand stack, a string token runs a command, and a
 * procedure walks its elements in order; a result of 0 from an element ends the procedure around
 * it. Names and string bytes are copied into the pool, while containers store bare pointers, so
 * one object can stand in several of them. Dictionaries are stacks of key entries searched from
 * the oldest. Each dump puts a type's own lines between a shared head and tail.
 */
#include "text/gfont/type1/adobeobject.h"

#include <cstdio>
#include <cstring>

#include "text/gfont/type1/allocpool.h"
#include "text/gfont/type1/interpreter.h"

namespace {

// Numbers, booleans, names, strings and dictionaries execute by pushing themselves.
int PushSelf(FontInterpreter* interpreter, BasicAdobeObject* object) {
  // Without an interpreter or an operand stack the object counts as failed, which stops a
  // procedure that is running it.
  if (!interpreter || !interpreter->operandStack) return 0;
  return interpreter->operandStack->Push(object) ? 1 : 0;
}

// A missing name reads as the empty one, so the two match in lookups and printf never receives a
// null string.
const char* Text(const char* name) { return name ? name : ""; }

// Lookups compare a name against every entry of a dictionary: most differ at once.
bool SameName(const char* a, const char* b) {
  a = Text(a);
  b = Text(b);
  return a[0] == b[0] && std::strcmp(a, b) == 0;
}

}  // namespace

// ---- BasicAdobeObject

void* BasicAdobeObject::operator new(size_t size) noexcept { return PoolAlloc(size); }

void BasicAdobeObject::operator delete(void* memory) noexcept { PoolDeAlloc(memory); }

BasicAdobeObject::BasicAdobeObject(const char* n, int32_t t, int32_t access)
    : name(AllocString(n)), type(t), accessType(access) {}

// The copy gets its own name buffer, so renaming one object leaves the other as it was.
BasicAdobeObject::BasicAdobeObject(const BasicAdobeObject& other)
    : name(AllocString(other.name)), type(other.type), accessType(other.accessType) {}

BasicAdobeObject::~BasicAdobeObject() { DeAllocString(name); }

// Array, Mark and KeyValue inherit this, so one of them among a procedure's elements ends that
// procedure with 0.
int BasicAdobeObject::Execute(FontInterpreter*) {
  std::printf("%s Not implemented yet\n", Text(name));
  std::fflush(stdout);
  return 0;
}

// Only Int overrides this. A Real or Bool also answers 0 here, so callers test the type code
// before they use the number.
int32_t BasicAdobeObject::getIValue() { return 0; }

const char* BasicAdobeObject::getSValue() { return name; }

int BasicAdobeObject::operator==(BasicAdobeObject&) {
  std::printf("%s == Not implemented yet\n", Text(name));
  std::fflush(stdout);
  return 0;
}

int BasicAdobeObject::operator!=(BasicAdobeObject&) {
  std::printf("%s != Not implemented yet\n", Text(name));
  std::fflush(stdout);
  return 0;
}

void BasicAdobeObject::ref() {}
void BasicAdobeObject::unref() {}
void BasicAdobeObject::delref() {}

void BasicAdobeObject::print(int indentation) {
  printHead(indentation);
  printTail(indentation);
}

char* BasicAdobeObject::AllocString(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = newCharArray(n);
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void BasicAdobeObject::DeAllocString(char* text) { deleteCharArray(text); }

// When the copy finds no memory the name becomes null, and then reads as empty in lookups and
// dumps.
void BasicAdobeObject::setName(const char* text) {
  DeAllocString(name);
  name = AllocString(text);
}

void BasicAdobeObject::printHead(int indentation) {
  // An empty string printed with a width gives just that many blanks; the fields below stand 4
  // further in.
  std::printf("%*s{\n", indentation, "");
  const int pad2 = indentation + 4;
  std::printf("%*sname       : %s\n", pad2, "", Text(name));
  std::printf("%*stype       : %d\n", pad2, "", type);
  std::printf("%*saccess type: %d\n", pad2, "", accessType);
}

void BasicAdobeObject::printTail(int indentation) {
  std::printf("%*s}\n", indentation, "");
  std::fflush(stdout);
}

void BasicAdobeObject::printValueLine(int indentation, const char* text) {
  std::printf("%*s    value     : %s\n", indentation, "", Text(text));
}

// ---- numbers and booleans

Int::Int(int32_t v, const char* n, int32_t access) : BasicAdobeObject(n, IntType, access), value(v) {}
Int::Int(const Int& other) : BasicAdobeObject(other), value(other.value) {}
int Int::Execute(FontInterpreter* interpreter) { return PushSelf(interpreter, this); }
// The type test must come first, as the cast relies on it. It also keeps the kinds apart: Int 2
// and Real 2.0 are not equal.
int Int::operator==(BasicAdobeObject& other) {
  return other.getType() == IntType && static_cast<Int&>(other).value == value;
}
int Int::operator!=(BasicAdobeObject& other) { return !(*this == other); }
void Int::print(int indentation) {
  printHead(indentation);
  std::printf("%*s    value     : %d\n", indentation, "", value);
  printTail(indentation);
}

Real::Real(float v, const char* n, int32_t access) : BasicAdobeObject(n, RealType, access), value(v) {}
Real::Real(const Real& other) : BasicAdobeObject(other), value(other.value) {}
int Real::Execute(FontInterpreter* interpreter) { return PushSelf(interpreter, this); }
int Real::operator==(BasicAdobeObject& other) {
  // An exact comparison without tolerance: two reals that differ in the last bit are unequal, and
  // a NaN is unequal even to itself.
  return other.getType() == RealType && static_cast<Real&>(other).value == value;
}
int Real::operator!=(BasicAdobeObject& other) { return !(*this == other); }
void Real::print(int indentation) {
  printHead(indentation);
  std::printf("%*s    value     : %g\n", indentation, "", static_cast<double>(value));
  printTail(indentation);
}

// Any non-zero value is stored as 1, so that Bool(5) and Bool(1) compare equal.
Bool::Bool(int32_t v, const char* n, int32_t access)
    : BasicAdobeObject(n, BoolType, access), value(v ? 1 : 0) {}
Bool::Bool(const Bool& other) : BasicAdobeObject(other), value(other.value) {}
int Bool::Execute(FontInterpreter* interpreter) { return PushSelf(interpreter, this); }
int Bool::operator==(BasicAdobeObject& other) {
  return other.getType() == BoolType && static_cast<Bool&>(other).value == value;
}
int Bool::operator!=(BasicAdobeObject& other) { return !(*this == other); }
void Bool::print(int indentation) {
  printHead(indentation);
  std::printf("%*s    value     : %d\n", indentation, "", value);
  printTail(indentation);
}

// ---- names, strings, commands, marks

Name::Name(const char* t, int32_t access)
    : BasicAdobeObject(t, NameType, access), text(AllocString(t)) {}
int Name::Execute(FontInterpreter* interpreter) { return PushSelf(interpreter, this); }
void Name::print(int indentation) {
  printHead(indentation);
  // This is the object's second copy of its text, the one dictionaries take as the key; setName
  // changes only the name.
  printValueLine(indentation, text);
  printTail(indentation);
}

AString::AString(int32_t cap) : BasicAdobeObject("", StringType, AccessUnlimited),
    buffer(nullptr), capacity(0), length(0) {
  // A negative capacity is taken as 0. The extra byte below leaves room for the closing 0, and
  // capacity stays 0 when no buffer is obtained.
  if (cap < 0) cap = 0;
  buffer = newCharArray(static_cast<size_t>(cap) + 1);
  if (buffer) {
    // Bytes not yet filled read as 0.
    std::memset(buffer, 0, static_cast<size_t>(cap) + 1);
    capacity = cap;
  }
}

int AString::Execute(FontInterpreter* interpreter) { return PushSelf(interpreter, this); }

void AString::print(int indentation) {
  printHead(indentation);
  std::printf("%*s%s.\n", indentation, "", Text());
  printTail(indentation);
}

void AString::Put(BasicAdobeObject*, BasicAdobeObject*) {}

// Room is made before the byte is stored, and a byte that finds no memory is dropped without
// notice. With capacity 2 and length 2 the new buffer has 4 bytes: 3 are copied with the closing
// 0, capacity becomes 3, the byte goes to position 2 and the new 0 to position 3.
void AString::Put(char c) {
  if (!buffer || length >= capacity) {
    if (capacity == INT32_MAX) return;
    size_t grownSize = static_cast<size_t>(capacity) + 2;
    char* grown = newCharArray(grownSize);
    if (!grown) return;
    std::memset(grown, 0, grownSize);
    if (buffer) std::memcpy(grown, buffer, static_cast<size_t>(capacity) + 1);
    deleteCharArray(buffer);
    // A buffer that never came is taken as one of capacity 0.
    capacity = buffer ? capacity + 1 : 1;
    buffer = grown;
  }
  buffer[length++] = c;
  buffer[length] = 0;
}

// Stops at the first 0 byte; the counted form below also appends zeros that lie within its count,
// and appends nothing for a negative count.
void AString::Put(const char* text) {
  if (!text) return;
  for (; *text; ++text) Put(*text);
}

void AString::Put(const char* text, int32_t count) {
  if (!text) return;
  for (int32_t i = 0; i < count; ++i) Put(text[i]);
}

BasicAdobeObject* AString::Get(BasicAdobeObject* index) {
  if (!index || index->getType() != IntType) return nullptr;
  int32_t i = index->getIValue();
  // The bound is the capacity, not the length: with length 2 and capacity 5, index 4 gives a token
  // with empty text.
  if (i < 0 || i >= capacity) return nullptr;
  char one[2] = {buffer[i], 0};
  return new StringToken(one);
}

int AString::Get(int32_t i) {
  if (i < 0 || i >= capacity) return 0;
  // Through unsigned char a byte of 0xE9 reads as 233, not as a negative number where char is
  // signed.
  return static_cast<unsigned char>(buffer[i]);
}

StringToken::StringToken(const char* text) : BasicAdobeObject(text, StringTokenType, AccessUnlimited) {}

// The command's own result is passed on, so a failing command also stops a surrounding procedure.
int StringToken::Execute(FontInterpreter* interpreter) {
  if (!interpreter) return 0;
  return interpreter->DoCommand(Text(getName()));
}

Mark::Mark(const char* n, int32_t access) : BasicAdobeObject(n, MarkType, access) {}

void Mark::print(int indentation) {
  printHead(indentation);
  printValueLine(indentation, "NULL");
  printTail(indentation);
}

KeyValue::KeyValue() : BasicAdobeObject("", KeyValueType, AccessUnlimited), value(nullptr) {}

KeyValue::KeyValue(const char* key, BasicAdobeObject* object)
    : BasicAdobeObject(key, KeyValueType, AccessUnlimited), value(object) {}

void KeyValue::print(int indentation) {
  printHead(indentation);
  if (value && (value->getType() == DictionaryType || SameName(getName(), "Encoding"))) {
    // A dictionary or an encoding would dump at length: only its name.
    std::printf("%*sValue is : \n", indentation, "");
    std::printf("%*sName = %s\n", indentation, "", Text(value->getName()));
  } else if (value) {
    value->print(indentation + 4);
  }
  printTail(indentation);
}

// ---- containers

Dictionary::Dictionary(int32_t cap)
    : BasicAdobeObject("", DictionaryType, AccessUnlimited), BasicStack(cap) {}

Dictionary::~Dictionary() {}

int Dictionary::Execute(FontInterpreter* interpreter) { return PushSelf(interpreter, this); }

void Dictionary::print(int indentation) {
  printHead(indentation);
  printTail(indentation);
}

void Dictionary::Put(BasicAdobeObject* key, BasicAdobeObject* value) {
  // Only a Name's value may be read as key text; for other types getValue points to different
  // data, such as a number.
  if (!key || !value || key->getType() != NameType) return;
  PutEntry(static_cast<const char*>(key->getValue()), value);
}

void Dictionary::Put(BasicAdobeObject* value) {
  if (value) PutEntry(value->getName(), value);
}

// The scan runs to the end and keeps the last match, while findElement takes the first. They agree
// as long as a key stands once, and appending only without a match keeps it so: entering x and
// then y under one key leaves a single entry holding y.
void Dictionary::PutEntry(const char* key, BasicAdobeObject* value) {
  int32_t match = -1;
  for (int32_t i = 0; i < count; ++i) {
    KeyValue* entry = Entry(i);
    if (entry && SameName(entry->getName(), key)) match = i;
  }
  if (match >= 0) {
    Entry(match)->setValue(value);
    return;
  }
  KeyValue* entry = new KeyValue(key, value);
  // An entry whose key found no memory would stand under the empty key: none is made.
  if (!entry || (key && !entry->getName())) return;
  Push(entry);
}

BasicAdobeObject* Dictionary::Get(BasicAdobeObject* key) {
  if (!key || key->getType() != NameType) return nullptr;
  return findElement(static_cast<const char*>(key->getValue()));
}

// Null means no such key, but also an entry that holds no value.
BasicAdobeObject* Dictionary::findElement(const char* text) {
  for (int32_t i = 0; i < count; ++i) {
    KeyValue* entry = Entry(i);
    if (entry && SameName(entry->getName(), text)) return entry->Value();
  }
  return nullptr;
}

// The stack can hold any object, so the type is checked before the cast; callers must expect null.
KeyValue* Dictionary::Entry(int32_t index) const {
  BasicAdobeObject* element = (*this)[index];
  return element && element->getType() == KeyValueType ? static_cast<KeyValue*>(element)
                                                       : nullptr;
}

// Goes from the newest entry down, so that taking one out does not shift those still to be
// visited. Values are matched by address, not by equality.
void Dictionary::PullValue(BasicAdobeObject* value) {
  for (int32_t i = count - 1; i >= 0; --i) {
    KeyValue* entry = Entry(i);
    if (entry && entry->Value() == value) Pull(entry);
  }
}

Array::Array(int32_t cap) : BasicAdobeObject("", ArrayType, AccessUnlimited), BasicStack(cap) {}

Array::~Array() {}

void Array::print(int indentation) {
  printHead(indentation);
  printStack(indentation + 4);
  printTail(indentation);
}

void Array::Put(BasicAdobeObject* index, BasicAdobeObject* value) {
  if (!index || index->getType() != IntType) return;
  int32_t i = index->getIValue();
  // The array does not grow here: an index at or past the capacity is ignored. With capacity 5 and
  // count 1, storing at index 3 makes the count 4; storing at index 0 leaves it at 1.
  if (i < 0 || i >= capacity) return;
  elements[i] = value;
  if (i >= count) count = i + 1;
}

void Array::Put(BasicAdobeObject* value) { Push(value); }

BasicAdobeObject* Array::Get(BasicAdobeObject* index) {
  if (!index || index->getType() != IntType) return nullptr;
  return (*this)[index->getIValue()];
}

float Array::Get(int32_t index) {
  BasicAdobeObject* element = (*this)[index];
  if (!element) return 0.0f;
  // A Real must be read through getValue, since its getIValue gives 0. An Int is converted, and
  // above 2^24 may be rounded: 16777217 becomes 16777216.
  if (element->getType() == RealType) return *static_cast<float*>(element->getValue());
  if (element->getType() == IntType) return static_cast<float>(element->getIValue());
  return 0.0f;
}

Procedure::Procedure(int32_t cap)
    : BasicAdobeObject("", ProcedureType, AccessUnlimited), BasicStack(cap), level(0) {}

Procedure::~Procedure() {}

// Stops at the first missing or failing element and leaves on the stack what was already pushed;
// an empty procedure succeeds. For the elements 1, 2 and a token, both numbers are pushed before
// the token's command runs and finds them there.
int Procedure::Execute(FontInterpreter* interpreter) {
  // A procedure inside a running procedure is an operand (of if, ifelse, for), pushed as it
  // is; every other object executes.
  for (int32_t i = 0; i < count; ++i) {
    BasicAdobeObject* object = elements[i];
    if (!object) return 0;
    if (object->getType() == ProcedureType) {
      if (!interpreter || !interpreter->operandStack->Push(object)) return 0;
    } else if (!object->Execute(interpreter)) {
      return 0;
    }
  }
  return 1;
}

void Procedure::print(int indentation) {
  printHead(indentation);
  printStack(indentation + 4);
  printTail(indentation);
}

void Procedure::Put(BasicAdobeObject* value) { Push(value); }

void Procedure::Put(BasicAdobeObject*, BasicAdobeObject*) {}
