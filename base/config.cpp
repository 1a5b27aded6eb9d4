#include "base/config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/error.h"
#include "base/eval.h"
#include "base/home.h"
#include "base/library_path.h"
#include "base/resource.h"
#include "base/tools.h"

// Error for a line longer than the reader holds.
constexpr int ConfigErrorLineTooLong = 289;

char ConfigDirectory[ConfigPathSize] = {};
char ConfigDefault[ConfigPathSize] = "default";
const char ConfigExtension[] = "cfg";
char ConfigFileName[ConfigPathSize] = {};
int32_t ConfigOk = 0;

const ConfigFunction* ConfigFunctions = nullptr;

void ConfigAutoInit() {}
void ConfigGetInvent() {}

int ConfigParseCommands(const char* line, const ConfigCommand* table) {
  for (const ConfigCommand* row = table; row->handler; ++row) {
    size_t n = strlen(row->keyword);
    if (strncasecmp(line, row->keyword, n) == 0 && (line[n] == ' ' || line[n] == ',')) {
      EvalParameters(line + n, row->count);
      row->handler();
      return 1;
    }
  }
  return 0;
}

namespace {

struct FileCloser {
  FILE* f;
  ~FileCloser() { fclose(f); }
};

// Handles one stripped line; returns true while a comment stays open after it.
bool handleLine(char* line, int number, bool inComment) {
  for (;;) {
    if (inComment) {
      char* end = strstr(line, "*/");
      if (!end) return true;
      inComment = false;
      memmove(line, end + 2, strlen(end + 2) + 1);
      ToolsStripBlank(line);
    }
    if (line[0] == 0 || line[0] == '#') return false;
    if (line[0] == '/' && line[1] == '*') {
      inComment = true;
      memmove(line, line + 2, strlen(line + 2) + 1);
      continue;
    }
    break;
  }
  for (const ConfigFunction* fn = ConfigFunctions; fn && *fn; ++fn)
    if ((*fn)(line)) return false;
  if (strchr(line, '=')) {
    EvalAssign(line);
    return false;
  }
  ErrorFatal(290, number, line);
}

}  // namespace

void ConfigParse() {
  ConfigGetInvent();
  const char* env = getenv("ZELKO_CONFIG");
  std::string directory = env ? env : std::string(BaseDirectory) + "/cfg";
  bool fits = directory.size() < sizeof ConfigDirectory;
  if (fits) memcpy(ConfigDirectory, directory.c_str(), directory.size() + 1);
  // A name without a directory part is taken from ConfigDirectory, a name without an
  // extension gets ConfigExtension.
  if (fits) LibraryMakePath(ConfigDirectory, ConfigExtension, ConfigDefault, ConfigFileName);
  auto couldNotRead = [&] {
    fprintf(stderr, "CONFIG     : Warning - could not read %s\n",
            fits ? ConfigFileName : directory.c_str());
    ConfigAutoInit();
  };
  FILE* file = fits ? fopen(ConfigFileName, "r") : nullptr;
  if (!file) {
    couldNotRead();
    return;
  }
  FileCloser closer{file};
  fprintf(stderr, "CONFIG     : %s\n", ConfigFileName);

  char line[ConfigLineSize];
  int number = 0;
  bool inComment = false;
  for (int got; (got = ResourceReadLine(line, sizeof line, file)) != 0;) {
    ++number;
    if (got < 0) ErrorFatal(ConfigErrorLineTooLong, number);
    ToolsStripNewLine(line);
    ToolsStripBlank(line);
    inComment = handleLine(line, number, inComment);
  }
  // A read the system refuses (a directory opens, then fails to read) ends the loop as the
  // end of the file would: the configuration was not read.
  if (ferror(file)) {
    couldNotRead();
    return;
  }
  ConfigOk = 1;
}

int ConfigCopyArgument(char* field, size_t size, const char* value, const char* keyword, const char* what) {
  const size_t n = std::strlen(value);
  if (n >= size) {
    std::fprintf(stderr, "%s: the %s \"%.40s...\" is longer than %zu characters, ignored.\n", keyword, what, value,
                 size - 1);
    return 0;
  }
  std::memcpy(field, value, n + 1);
  return 1;
}
