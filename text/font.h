// The font library: the directory of installed outline fonts (a "font" and an "afm" link per
// font into the system's font folders), their proxy pictures for the file browser, loading a
// font by its library name into a handle of the outline-font manager, the record font of the
// slates, the character encoding fonts are read with, the outline fonts plugged into the
// document engine's font kit and the menu engine's outline-font string printer.
#pragma once

#include <cstdint>

#include "shell/library.h"
#include "text/doc/txFontKit.h"
#include "text/gfont/gfont.h"

constexpr int FontPathSize = 1024;
constexpr int FontMappingSize = 80;
constexpr int FontExtensionSize = 20;

extern char FontDirectory[FontPathSize];
extern char DPSOutlineDirectory[FontPathSize];
extern char DPSAFMDirectory[FontPathSize];
extern char FontDefaultNameGeneral[FontPathSize];
extern char FontMapping[FontMappingSize];
extern char FontExtension[FontExtensionSize];
extern char AfmExtension[FontExtensionSize];
extern char FontFileName[FontPathSize];
extern char AfmFileName[FontPathSize];

// The last font FontLoad or FontLoadSilent loaded (null when it failed), and a copy of its
// FontName (empty when it failed); both owned here and replaced at the next load.
extern GFont* fontLastRead;
extern char* fontLastNameRead;

extern LibraryDescriptor FontLibraryLoad;
extern LibraryDescriptor FontLibraryRemove;

// Message numbers of the font library.
enum : int {
  FontMessageStart = 500,
  FontMessageLoad = 501,
  FontMessageUnreadable = 502,
  FontMessageProxy = 503,
  FontMessageLinkFont = 504,
  FontMessageRemoveFont = 505,
  FontMessageLinkAfm = 506,
  FontMessageRemoveAfm = 507,
  FontMessageSubstitute = 508,
};

// Recreates every link of the library from the system's font folders.
void FontInstall();
// Makes the proxies that are missing or older than their font.
void FontProxys();
// Opens the font library's browser on entering the Fonts page (row "FontLibrary").
void FontLibraryOpen();
// Load the font of a library name and make it current; FontLoad with the busy cursor and a
// message. A name that is not a plain library name loads the default font instead.
void FontLoad(const char* name);
void FontLoadSilent(const char* name);
// 1 when the name can name a font of the library: letters, digits, "-", "_" and ".", not
// empty, never "..".
int32_t FontNameIsPlain(const char* name);

// The font-kit slots the library fills at start-up.
int32_t FontKitChMetrics(TxFontInstance font, int32_t code, int32_t next, float box[4]);
TxFontInstance FontKitInstance(const char* name, float size, float slant);
void FontKitUnInstance(TxFontInstance font);
const char* FontKitName(TxFontInstance font);
int32_t FontKitValid(TxFontInstance font);
// The outline font kit in the document engine's slots.
void FontKitInstall();

// The menu engine's printer of strings in the current outline font.
void GFontPrtStr(int32_t x, int32_t y, const char* text, int32_t useOffset);
