// The objects of the Type 1 font interpreter: one class tree rooted in BasicAdobeObject. An
// object carries a name, a type code and an access type; a dictionary holds KeyValue entries,
// each with its own key, so the values keep their names. Every object comes from the current
// memory pool and is never freed on its own: destroying an object releases nothing, and the
// pool returns the memory at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/gfont/type1/basicstack.h"

class FontInterpreter;

// Type codes.
enum : int32_t {
  IntType = 1,
  RealType = 2,
  DictionaryType = 3,
  ArrayType = 4,
  ProcedureType = 5,
  NameType = 6,
  StringType = 8,
  StringTokenType = 9,
  BoolType = 10,
  FileType = 12,
  OperatorType = 13,
  MarkType = 14,
  KeyValueType = 15,
};

// Access types; set by readonly, noaccess and executeonly, checked by nothing.
enum : int32_t { AccessUnlimited = 0, AccessReadOnly = 1, AccessNone = 2, AccessExecuteOnly = 3 };

class BasicAdobeObject {
 public:
  // Objects live in the current pool: without memory the new-expression gives none and no
  // object is constructed.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* memory) noexcept;

  BasicAdobeObject(const char* name, int32_t type, int32_t accessType);
  BasicAdobeObject(const BasicAdobeObject& other);
  BasicAdobeObject& operator=(const BasicAdobeObject&) = delete;
  virtual ~BasicAdobeObject();

  // The base prints "<name> Not implemented yet" and gives 0.
  virtual int Execute(FontInterpreter* interpreter);
  virtual void* getValue() = 0;
  virtual int32_t getIValue();
  virtual const char* getSValue();
  // The base prints "<name> == Not implemented yet" (or "!=") and gives 0.
  virtual int operator==(BasicAdobeObject& other);
  virtual int operator!=(BasicAdobeObject& other);
  virtual void ref();
  virtual void unref();
  virtual void delref();
  // The debugging dump on standard output.
  virtual void print(int indentation);

  // A pool copy of the text and its terminating 0; none for no text or no memory.
  static char* AllocString(const char* text);
  static void DeAllocString(char* text);

  const char* getName() const { return name; }
  void setName(const char* text);  // takes a pool copy
  int32_t getType() const { return type; }
  int32_t getAccessType() const { return accessType; }
  void setAccessType(int32_t access) { accessType = access; }

 protected:
  void printHead(int indentation);  // "{" and the base part
  void printTail(int indentation);  // "}"
  void printValueLine(int indentation, const char* text);

 private:
  char* name;
  int32_t type;
  int32_t accessType;
};

class Int : public BasicAdobeObject {
 public:
  explicit Int(int32_t value, const char* name = nullptr, int32_t access = AccessUnlimited);
  Int(const Int& other);
  int Execute(FontInterpreter* interpreter) override;
  void* getValue() override { return &value; }
  int32_t getIValue() override { return value; }
  int operator==(BasicAdobeObject& other) override;
  int operator!=(BasicAdobeObject& other) override;
  void print(int indentation) override;
  operator int32_t() const { return value; }

 private:
  int32_t value;
};

class Real : public BasicAdobeObject {
 public:
  explicit Real(float value, const char* name = nullptr, int32_t access = AccessUnlimited);
  Real(const Real& other);
  int Execute(FontInterpreter* interpreter) override;
  void* getValue() override { return &value; }
  int operator==(BasicAdobeObject& other) override;
  int operator!=(BasicAdobeObject& other) override;
  void print(int indentation) override;
  operator float() const { return value; }

 private:
  float value;
};

class Bool : public BasicAdobeObject {
 public:
  explicit Bool(int32_t value, const char* name = nullptr, int32_t access = AccessUnlimited);
  Bool(const Bool& other);
  int Execute(FontInterpreter* interpreter) override;
  void* getValue() override { return &value; }
  int operator==(BasicAdobeObject& other) override;
  int operator!=(BasicAdobeObject& other) override;
  void print(int indentation) override;

 private:
  int32_t value;  // 1 true, 0 false
};

class Name : public BasicAdobeObject {
 public:
  explicit Name(const char* text, int32_t access = AccessUnlimited);
  int Execute(FontInterpreter* interpreter) override;
  void* getValue() override { return text; }
  void print(int indentation) override;

 private:
  char* text;
};

// A string: a pool buffer that always holds a 0 byte after its last byte.
class AString : public BasicAdobeObject {
 public:
  explicit AString(int32_t capacity = 0);
  int Execute(FontInterpreter* interpreter) override;
  void* getValue() override { return buffer; }
  void print(int indentation) override;

  virtual void Put(BasicAdobeObject* key, BasicAdobeObject* value);  // nothing
  // Appends one byte, growing the buffer by one byte when it is full.
  virtual void Put(char c);
  virtual void Put(const char* text);
  virtual void Put(const char* text, int32_t count);
  // A new StringToken of the one character at an Int index below the capacity, else none.
  virtual BasicAdobeObject* Get(BasicAdobeObject* index);
  virtual int Get(int32_t index);  // the byte below the capacity, else 0
  int operator[](int32_t index) { return Get(index); }

  const char* Text() const { return buffer ? buffer : ""; }
  int32_t Length() const { return length; }
  int32_t Capacity() const { return capacity; }

 private:
  char* buffer;
  int32_t capacity;
  int32_t length;
};

// A command whose text is its name; executing it runs the command.
class StringToken : public BasicAdobeObject {
 public:
  explicit StringToken(const char* text);
  int Execute(FontInterpreter* interpreter) override;
  void* getValue() override { return const_cast<char*>(getName()); }
};

class Mark : public BasicAdobeObject {
 public:
  explicit Mark(const char* name = nullptr, int32_t access = AccessUnlimited);
  void* getValue() override { return nullptr; }
  void print(int indentation) override;
};

// A key name paired with a value object: one entry of a dictionary, named by its key.
class KeyValue : public BasicAdobeObject {
 public:
  KeyValue();
  KeyValue(const char* key, BasicAdobeObject* value);
  void* getValue() override { return value; }
  BasicAdobeObject* Value() const { return value; }
  void setValue(BasicAdobeObject* object) { value = object; }
  void print(int indentation) override;

 private:
  BasicAdobeObject* value;
};

class Dictionary : public BasicAdobeObject, public BasicStack {
 public:
  explicit Dictionary(int32_t capacity = 0);
  ~Dictionary() override;
  int Execute(FontInterpreter* interpreter) override;  // pushes itself
  void* getValue() override { return const_cast<char*>(getName()); }
  void print(int indentation) override;

  // Enters value under a Name key; any other key does nothing. The entry keeps the key and
  // the value keeps its own name, so one object may stand under several keys.
  void Put(BasicAdobeObject* key, BasicAdobeObject* value) override;
  // Enters the value under its own name.
  void Put(BasicAdobeObject* value) override;
  BasicAdobeObject* Get(BasicAdobeObject* key) override;
  // The value of the first entry, from the oldest, of that key.
  virtual BasicAdobeObject* findElement(const char* text);
  // The entry at index from the oldest; none out of range.
  KeyValue* Entry(int32_t index) const;
  // Takes out every entry whose value is this very object.
  void PullValue(BasicAdobeObject* value);

 private:
  // Replaces the value of the last entry of that key, else appends a new entry.
  void PutEntry(const char* key, BasicAdobeObject* value);
};

class Array : public BasicAdobeObject, public BasicStack {
 public:
  explicit Array(int32_t capacity = 0);
  ~Array() override;
  void* getValue() override { return const_cast<char*>(getName()); }
  void print(int indentation) override;

  // Stores at an Int index below the capacity, extending the count to cover it.
  void Put(BasicAdobeObject* index, BasicAdobeObject* value) override;
  void Put(BasicAdobeObject* value) override;  // appends
  BasicAdobeObject* Get(BasicAdobeObject* index) override;  // an Int index below the count
  virtual float Get(int32_t index);  // the number at index, 0 for none or no number
};

class Procedure : public BasicAdobeObject, public BasicStack {
 public:
  explicit Procedure(int32_t capacity = 0);
  ~Procedure() override;
  int Execute(FontInterpreter* interpreter) override;  // runs its objects; procedures among them are pushed
  void* getValue() override { return const_cast<char*>(getName()); }
  void print(int indentation) override;

  void Put(BasicAdobeObject* value) override;  // appends
  void Put(BasicAdobeObject* key, BasicAdobeObject* value) override;  // nothing

  int32_t level;  // the procedure nesting depth at which it was opened
};
