/*
 * Maps character codes to glyph names for the Type 1 interpreter. Three constant tables, indexed
 * directly by code, hold the names as plain text, and a builder copies the one asked for into an
 * Array of Name objects, the form in which the interpreter handles a font's Encoding. When a glyph
 * is built, the interpreter looks its code up in such an Array and hands the name found there to
 * the charstring decoder. The tables are never changed, so each call builds its own Array from the
 * same data.
 */
#include "text/gfont/type1/encodings.h"

#include <cstring>

// Glyph names by character code; codes without a glyph hold ".notdef".
const char* const StandardEncodingVector[256] = {
    /*   0 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*   8 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*  16 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*  24 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*  32 */ "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    /*  40 */ "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    /*  48 */ "zero", "one", "two", "three", "four", "five", "six", "seven",
    /*  56 */ "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    /*  64 */ "at", "A", "B", "C", "D", "E", "F", "G",
    /*  72 */ "H", "I", "J", "K", "L", "M", "N", "O",
    /*  80 */ "P", "Q", "R", "S", "T", "U", "V", "W",
    /*  88 */ "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    /*  96 */ "quoteleft", "a", "b", "c", "d", "e", "f", "g",
    /* 104 */ "h", "i", "j", "k", "l", "m", "n", "o",
    /* 112 */ "p", "q", "r", "s", "t", "u", "v", "w",
    /* 120 */ "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", ".notdef",
    /* 128 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 136 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 144 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 152 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 160 */ ".notdef", "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section",
    /* 168 */ "currency", "quotesingle", "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl",
    /* 176 */ ".notdef", "endash", "dagger", "daggerdbl", "periodcentered", ".notdef", "paragraph", "bullet",
    /* 184 */ "quotesinglbase", "quotedblbase", "quotedblright", "guillemotright", "ellipsis", "perthousand", ".notdef", "questiondown",
    /* 192 */ ".notdef", "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent",
    /* 200 */ "dieresis", ".notdef", "ring", "cedilla", ".notdef", "hungarumlaut", "ogonek", "caron",
    /* 208 */ "emdash", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 216 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 224 */ ".notdef", "AE", ".notdef", "ordfeminine", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 232 */ "Lslash", "Oslash", "OE", "ordmasculine", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 240 */ ".notdef", "ae", ".notdef", ".notdef", ".notdef", "dotlessi", ".notdef", ".notdef",
    /* 248 */ "lslash", "oslash", "oe", "germandbls", ".notdef", ".notdef", ".notdef", ".notdef",
};

// Codes 0 to 143 hold the same names as the standard table, so 39 is "quoteright" and 96
// "quoteleft" here too. Above that the two part: 193 is "grave" in the standard table but "Aacute"
// here, where "grave" sits at 145. Some names stand at two codes ("space" at 32 and 160, "hyphen"
// at 45 and 173, "dieresis" at 152 and 168), so a name does not lead back to a single code.
const char* const ISOLatin1EncodingVector[256] = {
    /*   0 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*   8 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*  16 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*  24 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*  32 */ "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    /*  40 */ "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    /*  48 */ "zero", "one", "two", "three", "four", "five", "six", "seven",
    /*  56 */ "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    /*  64 */ "at", "A", "B", "C", "D", "E", "F", "G",
    /*  72 */ "H", "I", "J", "K", "L", "M", "N", "O",
    /*  80 */ "P", "Q", "R", "S", "T", "U", "V", "W",
    /*  88 */ "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    /*  96 */ "quoteleft", "a", "b", "c", "d", "e", "f", "g",
    /* 104 */ "h", "i", "j", "k", "l", "m", "n", "o",
    /* 112 */ "p", "q", "r", "s", "t", "u", "v", "w",
    /* 120 */ "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", ".notdef",
    /* 128 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 136 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 144 */ "dotlessi", "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent",
    /* 152 */ "dieresis", ".notdef", "ring", "cedilla", ".notdef", "hungarumlaut", "ogonek", "caron",
    /* 160 */ "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    /* 168 */ "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    /* 176 */ "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    /* 184 */ "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    /* 192 */ "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    /* 200 */ "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    /* 208 */ "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    /* 216 */ "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    /* 224 */ "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    /* 232 */ "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    /* 240 */ "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    /* 248 */ "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
};

// Greek letters take the places of the Latin ones: code 97, ASCII "a", gives "alpha", and 113,
// ASCII "q", gives "theta". Digits keep their usual codes, but 45 is "minus" and 42
// "asteriskmath". Position alone ties a name to its code, in this table as in the other two.
// Leaving one name out would still compile: each later name would move down one code and the last
// entry would become a null pointer. The number that opens a row is the code of its first name and
// helps to check an edit.
const char* const SymbolEncodingVector[256] = {
    /*   0 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*   8 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*  16 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*  24 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /*  32 */ "space", "exclam", "universal", "numbersign", "existential", "percent", "ampersand", "suchthat",
    /*  40 */ "parenleft", "parenright", "asteriskmath", "plus", "comma", "minus", "period", "slash",
    /*  48 */ "zero", "one", "two", "three", "four", "five", "six", "seven",
    /*  56 */ "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    /*  64 */ "congruent", "Alpha", "Beta", "Chi", "Delta", "Epsilon", "Phi", "Gamma",
    /*  72 */ "Eta", "Iota", "theta1", "Kappa", "Lambda", "Mu", "Nu", "Omicron",
    /*  80 */ "Pi", "Theta", "Rho", "Sigma", "Tau", "Upsilon", "sigma1", "Omega",
    /*  88 */ "Xi", "Psi", "Zeta", "bracketleft", "therefore", "bracketright", "perpendicular", "underscore",
    /*  96 */ "radicalex", "alpha", "beta", "chi", "delta", "epsilon", "phi", "gamma",
    /* 104 */ "eta", "iota", "phi1", "kappa", "lambda", "mu", "nu", "omicron",
    /* 112 */ "pi", "theta", "rho", "sigma", "tau", "upsilon", "omega1", "omega",
    /* 120 */ "xi", "psi", "zeta", "braceleft", "bar", "braceright", "similar", ".notdef",
    /* 128 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 136 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 144 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 152 */ ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef", ".notdef",
    /* 160 */ ".notdef", "Upsilon1", "minute", "lessequal", "fraction", "infinity", "florin", "club",
    /* 168 */ "diamond", "heart", "spade", "arrowboth", "arrowleft", "arrowup", "arrowright", "arrowdown",
    /* 176 */ "degree", "plusminus", "second", "greaterequal", "multiply", "proportional", "partialdiff", "bullet",
    /* 184 */ "divide", "notequal", "equivalence", "approxequal", "ellipsis", "arrowvertex", "arrowhorizex", "carriagereturn",
    /* 192 */ "aleph", "Ifraktur", "Rfraktur", "weierstrass", "circlemultiply", "circleplus", "emptyset", "intersection",
    /* 200 */ "union", "propersuperset", "reflexsuperset", "notsubset", "propersubset", "reflexsubset", "element", "notelement",
    /* 208 */ "angle", "gradient", "registerserif", "copyrightserif", "trademarkserif", "product", "radical", "dotmath",
    /* 216 */ "logicalnot", "logicaland", "logicalor", "arrowdblboth", "arrowdblleft", "arrowdblup", "arrowdblright", "arrowdbldown",
    /* 224 */ "lozenge", "angleleft", "registersans", "copyrightsans", "trademarksans", "summation", "parenlefttp", "parenleftex",
    /* 232 */ "parenleftbt", "bracketlefttp", "bracketleftex", "bracketleftbt", "bracelefttp", "braceleftmid", "braceleftbt", "braceex",
    /* 240 */ ".notdef", "angleright", "integral", "integraltp", "integralex", "integralbt", "parenrighttp", "parenrightex",
    /* 248 */ "parenrightbt", "bracketrighttp", "bracketrightex", "bracketrightbt", "bracerighttp", "bracerightmid", "bracerightbt", ".notdef",
};

// Picks a table by name, then fills a new Array from it. The Array and its Names belong to the
// interpreter's pool and go when the pool does, so the caller does not delete them. A result that
// is not null does not prove that the name was known, since an unknown name also gives an Array,
// one without elements.
Array* BuildEncodingArray(const char* name) {
  // Stays null when no name matches, which is how the code below tells an unknown encoding from a
  // known one.
  const char* const* table = nullptr;
  // The null test comes first in each branch because strcmp must not be given a null pointer; a
  // null name therefore falls through all three and counts as unknown. Case and length matter:
  // "standardencoding" or "/StandardEncoding" matches nothing.
  if (name && std::strcmp(name, "StandardEncoding") == 0) {
    table = StandardEncodingVector;
  } else if (name && std::strcmp(name, "ISOLatin1Encoding") == 0) {
    table = ISOLatin1EncodingVector;
  } else if (name && std::strcmp(name, "SymbolEncoding") == 0) {
    table = SymbolEncodingVector;
  }
  Array* array = new Array(EncodingSize);
  // Two cases end here: a failed allocation returns null, and an unknown name returns the Array
  // just made, still empty. The test has to stand before the loop, which reads through table and
  // stores into array without checking either again.
  if (!array || !table) return array;
  // Codes without a glyph are stored as well: code 0 gets a Name ".notdef", not an empty slot.
  // CheckCharString accepts that as a name like any other, so the decoder is then asked for the
  // glyph ".notdef".
  for (int32_t code = 0; code < EncodingSize; ++code) {
    // Array elements are addressed by an Int object, as in CheckCharString. This one is a local
    // that ends with each pass, so it serves only as long as Put does not keep its address.
    Int key(code);
    // For code 65 this stores "A" from the standard table and "Alpha" from the symbol table. The
    // element has to be a Name, because CheckCharString refuses other types and the code would
    // then have no glyph. A name that the table repeats gets a separate object each time.
    array->Put(&key, new Name(table[code]));
  }
  return array;
}
