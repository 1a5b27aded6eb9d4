// The Type 1 font interpreter's one container: a growable sequence of object pointers used as
// a stack. It holds pointers only; pushing, duplicating or indexing never copies an object.
#pragma once

#include <cstdint>

class BasicAdobeObject;
class FontInterpreter;

class BasicStack {
 public:
  // count 0; an element array of capacity slots (all none) when the capacity is above 0.
  explicit BasicStack(int32_t capacity = 0);
  // Releases the element array (the pool keeps it); the objects are not destroyed.
  virtual ~BasicStack();

  // The plain stack takes no keyed or appended entries: both print "should not be here".
  virtual void Put(BasicAdobeObject* key, BasicAdobeObject* value);
  virtual void Put(BasicAdobeObject* value);
  // Fills slot index (0 <= index < capacity) without changing the count.
  virtual void PutAt(int32_t index, BasicAdobeObject* object);
  virtual BasicAdobeObject* Get(BasicAdobeObject* key);
  // Executes the objects from the bottom up; the first missing object or failure gives 0.
  virtual int Execute(FontInterpreter* interpreter);
  virtual void print(int indentation);

  // Grows the capacity by exactly one slot when full; false (stack unchanged) when the pool
  // has no memory for the grown array.
  bool Push(BasicAdobeObject* object);
  BasicAdobeObject* Pop();
  BasicAdobeObject* TopElement() const;
  // Dup, Exch and Index change nothing and give false on too few entries; Index also gives
  // false (after its rangecheck message) when its count is not an Int in range.
  bool Dup();
  bool Exch();
  bool Index();
  // Destroys every object on the stack once and empties it.
  void Clear();
  // Empties the stack without destroying its objects, which other containers may still hold;
  // their memory returns with the pool.
  void Drop();
  // Removes the first slot from the bottom that holds this very object.
  void Pull(BasicAdobeObject* object);
  void Replace(int32_t index, BasicAdobeObject* object);
  BasicAdobeObject* operator[](int32_t index) const;

  int32_t Count() const { return count; }
  int32_t Capacity() const { return capacity; }

 protected:
  // The dump of the stack part, shared by the stack-holding objects' own dumps.
  void printStack(int indentation);

  BasicAdobeObject** elements;
  int32_t count;
  int32_t capacity;
};
