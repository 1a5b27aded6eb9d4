// Text reads of the in-house class library's strings: words and delimited fields. A word
// that reads is written and read again equal.
#include <sstream>
#include <string>

#include "model/vk.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream in(text);
    VkString word;
    int words = 0;
    while (words < 1000 && in >> word) {
      ++words;
      std::ostringstream out;
      out << word;
      std::istringstream again(out.str());
      VkString back;
      again >> back;
      if (!(back == word)) FuzzFail("a word read back different");
    }
  }
  {
    std::istringstream in(text);
    VkString field;
    for (int i = 0; i < 1000 && in; ++i) field.readToDelim(in, size ? char(data[0]) : '\n');
  }
  return 0;
}
