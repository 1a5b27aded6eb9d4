/* The name under which a plug-in keeps its controls in the host's setup directory: the last
 * part of the record's setup path (the host's setup services take a plain file name). */
#ifndef ZELKO_BRIVOS_SETUP_NAME_H
#define ZELKO_BRIVOS_SETUP_NAME_H

#include <string.h>

#include "pluginhost/brivo.h"

static inline const char* BrivoSetupName(const BrivoInfoStruct* info) {
  const char* slash = strrchr(info->SetupPath, '/');
  return slash ? slash + 1 : info->SetupPath;
}

#endif
