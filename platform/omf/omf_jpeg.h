// Baseline JPEG coding of one RGB sample through libjpeg, with the caller's tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace omfjpeg {

// The natural (row-major) position of each zig-zag index.
extern const uint8_t ZigZag[64];

struct Tables {
  bool set[2] = {false, false};
  uint16_t quant[2][64] = {};  // zig-zag order
  uint8_t dcBits[2][16] = {}, acBits[2][16] = {};
  uint8_t dcValues[2][256] = {}, acValues[2][256] = {};
};

// Checks one component's Huffman code counts: at most 256 codes, and within 16 bits.
bool HuffmanValid(const uint8_t* bits, int maxValues);

// Compresses width x height RGB (rows top to bottom), 4:2:2, into `out`.
bool Encode(const uint8_t* rgb, int width, int height, const Tables& tables, std::vector<uint8_t>& out,
            std::string& error);
// Decompresses a stream that must be exactly width x height into `rgb`; damaged data fails.
bool Decode(const uint8_t* data, size_t size, int width, int height, uint8_t* rgb, std::string& error);

}  // namespace omfjpeg
