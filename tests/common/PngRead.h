// Reading back the screenshots the game and kestrune-ctl write: 8-bit RGB PNG without
// interlace, every row unfiltered, as the platform's PNG writer makes them. Every
// chunk's CRC is checked; anything else (another colour type, a filtered row, a
// truncated file) is refused rather than read wrongly. Test programs link zlib.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows top first
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
  // The pixel as 0xRRGGBB, for comparing pictures.
  uint32_t rgbAt(int x, int y) const {
    const uint8_t* p = at(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

inline bool readRgbPng(const std::string& path, RgbPicture& picture) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() < 8 || std::memcmp(p, signature, 8) != 0) return false;
  auto be32 = [](const uint8_t* q) { return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3]; };
  size_t pos = 8;
  std::vector<uint8_t> idat;
  int width = 0, height = 0;
  bool sawEnd = false;
  while (pos + 12 <= data.size() && !sawEnd) {
    const uint32_t length = be32(p + pos);
    if (pos + 12 + length > data.size()) return false;
    if (crc32(0, p + pos + 4, length + 4) != be32(p + pos + 8 + length)) return false;
    const std::string type(data, pos + 4, 4);
    const uint8_t* body = p + pos + 8;
    if (type == "IHDR") {
      if (length < 13) return false;
      width = int(be32(body));
      height = int(be32(body + 4));
      if (body[8] != 8 || body[9] != 2 || body[12] != 0) return false;  // 8-bit RGB, no interlace
    } else if (type == "IDAT") {
      idat.insert(idat.end(), body, body + length);
    } else if (type == "IEND") {
      sawEnd = true;
    }
    pos += 12 + length;
  }
  if (!sawEnd || width <= 0 || height <= 0) return false;
  const size_t stride = size_t(width) * 3 + 1;
  std::vector<uint8_t> raw(size_t(height) * stride);
  uLongf size = uLongf(raw.size());
  if (uncompress(raw.data(), &size, idat.data(), uLong(idat.size())) != Z_OK || size != raw.size()) return false;
  picture.width = width;
  picture.height = height;
  picture.rgb.clear();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = raw.data() + size_t(y) * stride;
    if (row[0] != 0) return false;  // our writer never filters
    picture.rgb.insert(picture.rgb.end(), row + 1, row + 1 + size_t(width) * 3);
  }
  return true;
}
