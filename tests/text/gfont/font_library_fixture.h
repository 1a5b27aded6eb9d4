// A test font library of URW fonts converted to the hexadecimal form the font reader takes:
// each font under a name of the library, with its metrics file beside it, loaded through the
// font store. The slates' tests take NimbusRoman-Regular as "Times-Roman" for the record font.
#pragma once

#include <filesystem>
#include <string>

#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/gfont.h"

struct LibraryFont {
  std::string font;     // the converted font file
  std::string metrics;  // its metrics file
};

// The URW font under the library name, converted once per process; empty paths when the fonts
// are not installed or the conversion failed.
inline LibraryFont InstallLibraryFont(const std::string& urwName, const std::string& libraryName) {
  const std::string directory = ScratchPath("fontlib");
  LibraryFont paths{directory + "/" + libraryName, directory + "/" + libraryName + ".afm"};
  std::error_code error;
  if (std::filesystem::exists(paths.font, error)) return paths;
  const std::string converted = ConvertUrwFont(urwName);
  if (converted.empty()) return {};
  std::filesystem::create_directories(directory, error);
  std::filesystem::copy_file(converted, paths.font, error);
  if (error) return {};
  std::filesystem::copy_file(std::string(UrwDirectory) + "/" + urwName + ".afm", paths.metrics, error);
  if (error) return {};
  return paths;
}

// Sets the record font from the library, as the font library does at start-up; null when the
// font cannot be had. The caller frees it with ReleaseRecordFont.
inline GFont* LoadRecordFont() {
  if (!recordFont) {
    const LibraryFont paths = InstallLibraryFont("NimbusRoman-Regular", "Times-Roman");
    if (!paths.font.empty()) recordFont = GFontFind(paths.font.c_str(), paths.metrics.c_str());
  }
  return recordFont;
}

inline void ReleaseRecordFont() {
  GFontSetCur(nullptr);
  GFontFree(recordFont);
  recordFont = nullptr;
}

// The record font for one test's scope.
struct RecordFontScope {
  GFont* font = LoadRecordFont();
  ~RecordFontScope() { ReleaseRecordFont(); }
};
