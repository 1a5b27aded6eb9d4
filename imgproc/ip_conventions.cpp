/*
 * Turns a pixel size into bytes and a channel into its byte offset, with red in the pixel's last
 * byte.
 */
#include "imgproc/ip.h"

uint8_t* IP_Buffer = nullptr;

int IpPixelBytes(int16_t pixelSize) {
  switch (pixelSize) {
    case 8: return 1;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

int IpChannelByte(int16_t channel, int bytes) {
  int byte;
  switch (channel) {
    case IP_RED: byte = bytes - 1; break;
    case IP_GREEN: byte = bytes - 2; break;
    case IP_BLUE: byte = bytes - 3; break;
    case IP_ALPHA: return bytes == 4 ? 0 : -1;
    default: return -1;
  }
  // At 1 byte red gives 0, while green (-1) and blue (-2) both return -1, meaning no such channel.
  return byte >= 0 ? byte : -1;
}
