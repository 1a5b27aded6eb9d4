// The identification record of an archived clip: its texts, creation date and frame numbers,
// and optionally a generated slate frame in the frame store showing the texts and small
// copies of the clip's first and last frames. The record itself belongs to the archive
// library; generating and drawing the pictures (slateDraw.cpp) is the program's.
#pragma once

#include <cstdint>

class Slate {
 public:
  enum SlateTypes { SLATE_EMPTY = 0, SLATE_VIDEO = 2, SLATE_AUDIO = 3 };
  static constexpr int DateSize = 20;

  explicit Slate(SlateTypes type);
  ~Slate();
  Slate(const Slate&) = delete;
  Slate& operator=(const Slate&) = delete;

  void setName(const char* text);
  void setDescription(const char* text);
  void setLocation(const char* text);
  void setCreationDate(long t);
  void setFrameNbs(const int32_t* frames, int32_t n);
  // A table of n frames (none when n <= 0) for the caller to fill, in place of the old one.
  int32_t* makeFrameNbs(int32_t n);

  // Takes a free frame, writes the pixels into it and keeps it as the slate frame.
  void setSlateFrame(uint32_t* pixels);
  void genSlateFrame(int withText);
  void displayProxy(int32_t index, int16_t x, int16_t y, int16_t width, int16_t height);

  static void getDate(long t, char* text);
  static void getTimecodeDur(int hours, int minutes, int seconds, int frames, long count, char* text);

  SlateTypes getType() const { return type; }
  const char* getName() const { return name; }
  const char* getDescription() const { return description; }
  const char* getLocation() const { return location; }
  const char* getCreationDate() const { return creationDate; }
  const int32_t* getFrameNbs() const { return frameNbs; }
  int32_t getNbFrames() const { return nbFrames; }
  int32_t getSlateFrame() const { return slateFrame; }
  int32_t getProxyIndex() const { return proxyIndex; }
  void setProxyIndex(int32_t index) { proxyIndex = index; }

 private:
  SlateTypes type;
  char* name = nullptr;
  char* description = nullptr;
  char* location = nullptr;
  char creationDate[DateSize] = "";
  int32_t* frameNbs = nullptr;
  int32_t nbFrames = 0;
  int32_t slateFrame = -1;
  int32_t proxyIndex = 0;
};

// The frame transfers and the work buffer of the frames module, which the slate pictures
// use; the program points them at the frames module at start-up.
struct SlateNeighbourHooks {
  void (*ReadFrame)(int32_t frame, void* buffer) = nullptr;
  void (*WriteFrame)(int32_t frame, void* buffer) = nullptr;
  uint8_t** FrameA = nullptr;
};
extern SlateNeighbourHooks SlateNeighbours;
