// The Type 1 font interpreter: its memory pool, its operand and dictionary stacks, and the
// execution of command tokens through the dictionary stack.
#pragma once

#include <cstdint>

class AllocPool;
class BasicAdobeObject;
class BasicStack;

class FontInterpreter {
 public:
  // A new interpreter with its own pool made current; none while another pool is current
  // (only one interpreter may exist at a time) or when memory runs out.
  static FontInterpreter* Create();
  // Destroys the stacks, then the pool with every interpreter object.
  ~FontInterpreter();
  FontInterpreter(const FontInterpreter&) = delete;
  FontInterpreter& operator=(const FontInterpreter&) = delete;

  // Inside a procedure body the command is kept as a StringToken for later; otherwise the
  // object bound to it on the dictionary stack is executed. 0 for an unknown command or a
  // failed execution.
  int DoCommand(const char* token);
  // The object bound to the name in the topmost dictionary of the dictionary stack that has
  // it; none (with a message) when no dictionary has it.
  BasicAdobeObject* SearchDictionary(const char* name);

  BasicStack* operandStack = nullptr;
  BasicStack* dictStack = nullptr;
  int32_t procDepth = 0;

 private:
  FontInterpreter() = default;
  AllocPool* pool = nullptr;
};
