// The font file of the Type 1 interpreter: the header check, the tokens of the clear-text
// part, and after eexec the tokens and bytes of the encrypted part, given as hexadecimal text.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "text/gfont/type1/adobeobject.h"

// The constants that the eexec and charstring decryptions share.
class Decryptor {
 public:
  virtual ~Decryptor() = default;
  // One step of the decryption: the plain byte of a cipher byte, advancing the key.
  uint8_t Decrypt(uint8_t cipher, uint16_t& key) const;

  uint16_t c1 = 52845;
  uint16_t c2 = 22719;
};

class EexecDecryptor : public Decryptor {
 public:
  EexecDecryptor() { reset(); }
  virtual void reset() { r = 55665; }
  // The plain byte of a cipher byte written as hexadecimal text (its low 8 bits).
  virtual uint8_t DecryptAsciiByte(const char* text);
  uint8_t DecryptByte(uint8_t cipher) { return Decrypt(cipher, r); }

  uint16_t r = 55665;  // the running key
};

// A token holds at most TokenBufferSize - 1 characters and its terminating 0.
constexpr int TokenBufferSize = 1024;

class File : public BasicAdobeObject {
 public:
  // Opens the named file; valid when it begins with the Type 1 header. The mode is not used.
  File(const char* name, const char* mode);
  ~File() override;
  void* getValue() override { return fileName; }
  void print(int indentation) override;

  int Open(const char* mode);
  void Close();
  // Closes the file and gives back its stream and decryptor; the object stays, invalid and
  // at its end, for any reference to it that outlives the reading.
  void Release();
  // The next token into buffer (TokenBufferSize characters): 0 for a failed stream, a read
  // error or a token that does not fit; at the end of the file 1 with an empty token.
  int ReadToken(char* buffer);
  // The next raw byte, or after eexec the next decrypted byte; 0 on a failed stream.
  int ReadByte();
  bool eof() const;
  // 1 reads the encrypted part from a fresh key, 0 clear text again.
  void SetFilter(int32_t mode);
  // The rest of a parenthesised string whose "(" has been read.
  void ReadString(AString* string);

  int32_t isValid() const { return valid; }
  int32_t getFilter() const { return filter; }

 private:
  int ReadAsciiToken(char* buffer);
  int ReadEexecToken(char* buffer);
  int CollectToken(char* buffer, bool decrypted);  // the rules both readers share
  int RawByte();         // -1 at the end of the file or on a read error
  void UngetByte();      // gives the last raw byte back
  int ReadEexecByte();   // -1 at the end of the file
  int NextByte();        // by the filter; -1 at the end of the file
  bool Failed() const;
  bool ReadError() const;  // the system refused a read: the file fails, it has not ended

  char* fileName;
  std::ifstream* stream;
  int32_t filter;
  int32_t skipped;
  int32_t valid;
  EexecDecryptor* decryptor;
  bool separatorPending;
  char pendingSeparator;
};
