// Reading back the screenshots kestrune-ctl writes (8-bit RGB, unfiltered rows).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Pixels row by row, three bytes (R, G, B) each, with no padding between rows.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // The offset is (y * width + x) * 3: x = 2, y = 1 on a width of 240 gives byte 726.
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

inline bool readRgbPng(const std::string& path, RgbPicture& picture) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  // A missing or empty file reads as an empty string and fails here.
  if (data.size() < 8 || std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) != 0) return false;
  auto be32 = [](const uint8_t* q) { return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3]; };
  size_t pos = 8;
  std::vector<uint8_t> idat;
  int width = 0, height = 0;
  // A chunk is 4 length bytes, 4 type bytes, the body and a 4-byte CRC, hence 12. The CRC is not
  // checked.
  while (pos + 12 <= data.size()) {
    const uint32_t length = be32(p + pos);
    if (pos + 12 + length > data.size()) return false;
    const std::string type(data, pos + 4, 4);
    const uint8_t* body = p + pos + 8;
    if (type == "IHDR") {
      width = int(be32(body));
      height = int(be32(body + 4));
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks, so their bodies are joined in
      // order.
      idat.insert(idat.end(), body, body + length);
    } else if (type == "IEND") {
      break;
    }
    pos += 12 + length;
  }
  if (width <= 0 || height <= 0) return false;
  // Each row carries one leading filter byte: 240 x 320 needs 320 * 721 = 230720 bytes.
  std::vector<uint8_t> raw(size_t(height) * (size_t(width) * 3 + 1));
  uLongf size = uLongf(raw.size());
  // The decompressed size must match exactly. The filter byte is never applied.
  if (uncompress(raw.data(), &size, idat.data(), uLong(idat.size())) != Z_OK || size != raw.size()) return false;
  picture.width = width;
  picture.height = height;
  picture.rgb.clear();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = raw.data() + size_t(y) * (size_t(width) * 3 + 1);
    // Skipping the filter byte copies only the row's pixels.
    picture.rgb.insert(picture.rgb.end(), row + 1, row + 1 + width * 3);
  }
  return true;
}
