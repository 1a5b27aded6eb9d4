// Filter setup files for the cases where a setup fills only part of a group: text blocks of an
// invert and of a 3 x 3 halving matrix, and the old binary layout's header and one record (a
// halving matrix with an invert processor after it).
#pragma once

#include <string>
#include <vector>

#include "effects/filter.h"
#include "platform/bytes/bigendian.h"

struct FilterSetupTexts {
  std::string head = "Filter x\nVersion 3.6\nEffect 100.000\nEnd\n";
  std::string invert = block(1, "\tInvert\n");
  std::string half;
  std::string binary = std::string(104 + FilterNameSize, '\0');  // header and name
  std::string record = std::string(596, '\0');

  FilterSetupTexts() {
    std::string cells;
    for (int c = 0; c < FilterCells * FilterCells; ++c) cells += c == 60 ? " 1.000" : " 0.000";
    half = block(0, "\tSize 3\n\tGain 50.000\n" + cells + "\n");
    auto* h = reinterpret_cast<uint8_t*>(binary.data());
    auto* r = reinterpret_cast<uint8_t*>(record.data());
    be::put16(h, 0xF9FF);
    be::putf32(h + 4, 3.0f);
    be::put32(r, 3);
    be::put32(r + 4, 1);
    be::put32(r + 16, 1);
    be::putf32(r + 20, 50.0f);
    be::put32(r + 28, 255);
    be::putf32(r + 112 + 4 * 60, 1.0f);
  }

  // Invert, invert, then halve three times: grey 200 gives 25.
  std::string whole() const { return head + invert + invert + half + half + half + "\nEnd\n"; }

  // Setups that fill part of a group, each with the picture grey 200 gives through it alone.
  struct Case {
    const char* what;
    std::string file;
    const char* expected;
  };
  std::vector<Case> partial() const {
    return {
        {"one block, the file cut after it", head + invert, "55,55,55"},
        {"one block and the end", head + invert + "\nEnd\n", "55,55,55"},
        {"a second block stopped after its type", head + invert + "\tFilterType 1\n", "55,55,55"},
        {"a binary file of one record", binary + record, "155,155,155"},
        {"a binary file whose second record is short", binary + record + record.substr(0, 100), "155,155,155"},
    };
  }

  static std::string block(int type, const std::string& data) {
    return "\tFilterType " + std::to_string(type) + "\n\tEnable 1\n\tChrBypass 0\n\tLumBypass 0\n\tData\n" + data +
           "\tEndFilter\n";
  }
};
