// A URW font converted by t1ascii to the hexadecimal Type 1 form that the font reader takes,
// for the benchmarks of the font reader and the glyph cache.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

// The converted font, removed when the run ends.
struct ConvertedFont {
  std::string path;
  explicit ConvertedFont(const std::string& name = "NimbusRoman-Regular") {
    std::string out = std::string("/tmp/zelko-bench-") + std::to_string(getpid()) + "-" + name + ".pfa";
    const std::string source = "/usr/share/fonts/type1/urw-base35/" + name + ".t1";
    const char* argv[] = {"/usr/bin/t1ascii", source.c_str(),
                          out.c_str(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
      execv(argv[0], const_cast<char* const*>(argv));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && ClearTrailer(out)) path = out;
  }

  // The conversion takes the trailer (512 zeros and cleartomark) for encrypted bytes and
  // writes it in hexadecimal; it is written back as clear text, as a font file has it.
  static bool ClearTrailer(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    size_t eexec = text.find("currentfile eexec");
    size_t hexStart = eexec == std::string::npos ? eexec : text.find('\n', eexec);
    if (hexStart == std::string::npos) return false;
    std::string bytes;
    int high = -1;
    for (size_t i = hexStart; i < text.size(); ++i) {
      int v = std::isxdigit(static_cast<unsigned char>(text[i]))
                  ? std::stoi(std::string(1, text[i]), nullptr, 16) : -1;
      if (v < 0) continue;
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
    }
    size_t end = bytes.rfind("cleartomark");
    if (end == std::string::npos) return false;
    for (int zeros = 0; end > 0 && zeros < 512; --end) {
      char c = bytes[end - 1];
      if (c == '0') {
        ++zeros;
      } else if (c != '\r' && c != '\n' && c != ' ') {
        break;
      }
    }
    std::string font = text.substr(0, hexStart + 1);
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < end; ++i) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      font += digits[b >> 4];
      font += digits[b & 15];
      if (i % 32 == 31) font += '\n';
    }
    font += '\n';
    for (int line = 0; line < 8; ++line) font += std::string(64, '0') + "\n";
    font += "cleartomark\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << font;
    return true;
  }
  ~ConvertedFont() {
    if (!path.empty()) unlink(path.c_str());
  }
};

