/* The raw state file some plug-ins keep their control values in: the leading field of chosen
 * control records one after the other, big-endian, with no header: 4 bytes for an Int, Float,
 * Pup or Colour value, 1 byte for a Boolean value. The file is read whole into a local record
 * and the values are stored only when every field was read and every Int or Float value named
 * with its control lies in that control's range, so a short or damaged file keeps the
 * compiled-in values. */
#ifndef ZELKO_BRIVOS_STATE_H
#define ZELKO_BRIVOS_STATE_H

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "pluginhost/brivo.h"

#define BRIVO_STATE_MAX 64

typedef struct BrivoStateField {
  void* value;                       /* the control record's leading field */
  int size;                          /* 1 or 4 */
  const BrivoIntControl* ranged;     /* an Int control whose value must lie in its range, or null */
  const BrivoFloatControl* rangedF;  /* a Float control likewise (no number lies in none) */
} BrivoStateField;

/* A field taken as it is, and the value of an Int or a Float control kept to its range. */
#define BRIVO_STATE(field, size) {&(field), (size), NULL, NULL}
#define BRIVO_STATE_INT(control) {&(control).value, 4, &(control), NULL}
#define BRIVO_STATE_FLOAT(control) {&(control).value, 4, NULL, &(control)}

static uint32_t BrivoStateWord(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

/* 1 when the field's value, as the file holds it, may be stored. */
static int BrivoStateInRange(const BrivoStateField* field, const uint8_t* p) {
  if (field->size != 4) return 1;
  const uint32_t word = BrivoStateWord(p);
  if (field->ranged) {
    int32_t v;
    memcpy(&v, &word, 4);
    return v >= field->ranged->minimum && v <= field->ranged->maximum;
  }
  if (field->rangedF) {
    float v;
    memcpy(&v, &word, 4);
    return v >= field->rangedF->minimum && v <= field->rangedF->maximum;
  }
  return 1;
}

static int BrivoStateBytes(const BrivoStateField* fields, int count) {
  int total = 0;
  for (int i = 0; i < count; ++i) total += fields[i].size;
  return total;
}

/* 1 when the file held every field and the values were stored; 0 otherwise. */
static int BrivoStateRead(const char* path, const BrivoStateField* fields, int count) {
  uint8_t bytes[BRIVO_STATE_MAX];
  const int total = BrivoStateBytes(fields, count);
  if (total > BRIVO_STATE_MAX) return 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int got = 0;
  while (got < total) {
    const ssize_t n = read(fd, bytes + got, (size_t)(total - got));
    if (n <= 0) break;
    got += (int)n;
  }
  close(fd);
  if (got < total) return 0;
  const uint8_t* p = bytes;
  for (int i = 0; i < count; p += fields[i].size, ++i)
    if (!BrivoStateInRange(&fields[i], p)) return 0;
  p = bytes;
  for (int i = 0; i < count; ++i) {
    if (fields[i].size == 1) {
      *(uint8_t*)fields[i].value = p[0];
    } else {
      const uint32_t word = BrivoStateWord(p);
      memcpy(fields[i].value, &word, 4);
    }
    p += fields[i].size;
  }
  return 1;
}

/* Writes the fields beside the file and renames them over it once all are on the disk: a
 * file that cannot be written whole leaves the old one as it was. */
static void BrivoStateWrite(const char* path, const BrivoStateField* fields, int count) {
  uint8_t bytes[BRIVO_STATE_MAX];
  const int total = BrivoStateBytes(fields, count);
  if (total > BRIVO_STATE_MAX) return;
  uint8_t* p = bytes;
  for (int i = 0; i < count; ++i) {
    if (fields[i].size == 1) {
      p[0] = *(const uint8_t*)fields[i].value;
    } else {
      uint32_t word;
      memcpy(&word, fields[i].value, 4);
      p[0] = (uint8_t)(word >> 24), p[1] = (uint8_t)(word >> 16), p[2] = (uint8_t)(word >> 8), p[3] = (uint8_t)word;
    }
    p += fields[i].size;
  }
  char temporary[4096];
  if (snprintf(temporary, sizeof temporary, "%s.new", path) >= (int)sizeof temporary) return;
  unlink(temporary);
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  int put = 0;
  while (put < total) {
    const ssize_t n = write(fd, bytes + put, (size_t)(total - put));
    if (n <= 0) break;
    put += (int)n;
  }
  const int synced = put == total && fsync(fd) == 0;
  if (close(fd) != 0 || !synced || rename(temporary, path) != 0) unlink(temporary);
}

#endif
