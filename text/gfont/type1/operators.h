// The built-in vocabulary of the Type 1 font interpreter: the operator base class, the system
// dictionary with its 47 operators and the three built-in encodings, the user dictionary and
// the font directory.
#pragma once

#include <cstdint>

#include "text/gfont/type1/adobeobject.h"

class FontInterpreter;
class SystemDictionary;

// An operator: named as registered, type 13, execute-only, bound to the interpreter of the
// dictionary it was made for. Execute gives 1 for success and 0 for failure; the interpreter
// argument is not used.
class InternalOperator : public BasicAdobeObject {
 public:
  InternalOperator(SystemDictionary* dictionary, const char* name);
  ~InternalOperator() override;
  int Execute(FontInterpreter* interpreter) override = 0;
  void* getValue() override { return nullptr; }

 protected:
  SystemDictionary* dictionary;
  FontInterpreter* interpreter;
};

class SystemDictionary : public Dictionary {
 public:
  // Named "systemdict": the three encoding arrays, then the 47 operators in table order.
  explicit SystemDictionary(FontInterpreter* interpreter);
  ~SystemDictionary() override;

  // Every operator and every encoding array came.
  bool Complete() const;
  FontInterpreter* Interpreter() const { return owner; }
  Array* StandardEncoding() const { return standardEncoding; }
  Array* ISOLatin1Encoding() const { return isoLatin1Encoding; }
  Array* SymbolEncoding() const { return symbolEncoding; }

  static constexpr int32_t OperatorCount = 47;
  // The largest dict, array or string a font program may ask for.
  static constexpr int32_t MaxObjectSize = 65535;

 private:
  FontInterpreter* owner;
  Array* standardEncoding;
  Array* isoLatin1Encoding;
  Array* symbolEncoding;
};

class UserDictionary : public Dictionary {
 public:
  explicit UserDictionary(FontInterpreter* interpreter);  // "userdict", empty
  ~UserDictionary() override;
};

class FontDirectory : public Dictionary {
 public:
  explicit FontDirectory(FontInterpreter* interpreter);  // "FontDirectory", empty
  ~FontDirectory() override;
};
