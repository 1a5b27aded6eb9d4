// The reader of edit decision lists written by linear edit controllers: a list of events
// (main line and layered transitions) with their reels, channels, effects, timecodes, speeds
// and comments, sorted in record and source order and walked in four traversal modes.
//
// Texts read from a file are held in growing strings and the sort keys in a growing table,
// so no line, field or number of events of an outside file can overflow them. Lines the
// reader cannot use (motion or audio lines without an event to apply to, events with fewer
// than four timecodes) are reported through poWarning with their line number and skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/timecode.h"

struct EdlComment {
  std::string text;
  EdlComment* next = nullptr;
};

struct Source {
  std::string name;
  Source* next = nullptr;
};

struct Event {
  explicit Event(int32_t i) : index(i) {}
  void insert_comment(EdlComment* node);

  int32_t index;
  int32_t recordRank = -1;
  int32_t sourceRank = -1;
  int32_t layer = 1;
  int32_t number = 0;
  Source* reel = nullptr;
  std::string channels;
  std::string effectType;
  bool hasEffectParam = false;
  std::string effectParam;
  Timecode sourceIn, sourceOut, recordIn, recordOut;
  float speed = 1.0f;
  EdlComment* comments = nullptr;
  Event* nextLayer = nullptr;
  Event* previous = nullptr;
  Event* next = nullptr;
  int32_t clipId = 0;
};

class EDL {
 public:
  EDL();
  ~EDL();
  EDL(const EDL&) = delete;
  EDL& operator=(const EDL&) = delete;

  // 1 when the file cannot be opened, else 0.
  int parse(const char* file);
  void parse_line(char* line);
  void set_title(const char* text);
  FrameCodeModes set_fcm(const char* text);
  FrameCodeModes set_fcm(FrameCodeModes mode);
  void detect_fcm();
  Source* set_reel(const char* name);
  void set_channels(const char* field);
  Event* new_event();
  void insert_comment(const char* text);
  void ChangeSpeed(float framesPerSecond, const char* reel);
  float get_speed() const;
  void set_speed(float speed);
  long get_effect_length() const;
  long get_effect_layer_length() const;
  int multi_layered() const;
  int next_multi_layered() const;

  void goto_top_event(int mode);
  void goto_next_event(int mode);
  void goto_previous_event(int mode);
  int end_of_list_event() const { return current == nullptr; }
  int beginning_of_list_event() const { return current && current == events; }
  void goto_page(int page, int pageSize);

  void goto_top_comment() { commentCursor = comments; }
  void goto_next_comment() { if (commentCursor) commentCursor = commentCursor->next; }
  int end_of_list_comment() const { return commentCursor == nullptr; }
  const char* comment() const { return commentCursor ? commentCursor->text.c_str() : nullptr; }

  void show_events();
  void show_comments(int which);
  void sort();

  std::string title;
  Event* events = nullptr;
  EdlComment* comments = nullptr;
  Source* reels = nullptr;
  Event* current = nullptr;
  EdlComment* commentCursor = nullptr;
  FrameCodeModes fcm = FCM_30;
  int32_t sortMode = 0;
  int32_t eventCount = 0;

 private:
  void parse_event(const std::vector<std::string>& fields);
  void warn(const char* what) const;
  Event* byRank(bool record, int32_t rank) const;

  std::vector<std::unique_ptr<Event>> allEvents_;
  std::vector<std::unique_ptr<EdlComment>> allComments_;
  std::vector<std::unique_ptr<Source>> allSources_;
  std::vector<Event*> byRecordRank_, bySourceRank_;
  EdlComment* headerTail_ = nullptr;
  int line_ = 0;
};

// Utilities of the reader: 1 and the position after the prefix when `text` begins with it.
int strstart(const char* text, const char* prefix, const char** rest);
int StringCompare(const void* a, const void* b);
