// Image-file import and export as start-up and the error reports use them.
#pragma once

constexpr int ImageFileNameSize = 1024;
extern char ImageFileName[ImageFileNameSize];  // the file being read or written

void AppleInit();
void AppleUnInit();
void ImageInit();
void ImageUnInit();
void ImageSetErrorHandler();
