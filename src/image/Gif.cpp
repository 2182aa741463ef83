// The GIF decoder: blocks, colour tables, graphic control extensions and LZW frames,
// decoded straight into Images. Reads four code bytes at a time from a padded copy of
// the frame's data; stops at the end of the data; refuses frames whose tables overflow,
// whose codes are undefined or whose sizes would need absurd memory.
#include "image/Gif.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "image/ImageFile.h"
#include "image/ImageMessages.h"
#include "image/MemoryReader.h"

namespace {

// The bytes that open a block of the file, and the label of a graphic control extension.
constexpr int kExtensionIntroducer = 0x21;
constexpr int kImageSeparator = 0x2C;
constexpr int kTrailer = 0x3B;
constexpr int kGraphicControlLabel = 0xF9;
// Colour tables hold up to 256 entries; a frame's pixels index them with one byte.
constexpr int kPaletteEntries = 256;

// What a frame leaves for the next one of an animation. The other numbers (0, and 3,
// "restore previous", which no picture of the game uses) start the next frame black.
enum class Disposal {
  KeepFrame = 1,          // the next frame starts from this one
  RestoreBackground = 2,  // the next frame starts filled with the background colour
};

struct GraphicControl {
  int32_t disposal = 0;    // the number as stored (see Disposal)
  bool transparent = false;
  int32_t delay = 0;       // hundredths of a second
  int32_t transparentIndex = 0;
};

inline int32_t u16(const uint8_t* p) { return int32_t(p[0] | (p[1] << 8)); }

// Reads a colour table of 2^(bits+1) entries into 0x00RRGGBB; missing bytes read as 0.
int32_t readTable(MemoryReader& reader, int32_t bits, uint32_t* table) {
  int32_t entries = 1 << (bits + 1);
  uint8_t rgb[kPaletteEntries * 3] = {};
  reader.read(rgb, 1, size_t(entries) * 3);
  for (int32_t i = 0; i < entries; ++i)
    table[i] = (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
  for (int32_t i = entries; i < kPaletteEntries; ++i) table[i] = 0;
  return entries;
}

// Skips data sub-blocks up to the zero length (or the end of the data).
void skipSubBlocks(MemoryReader& reader) {
  for (;;) {
    int length = reader.getByte();
    if (length <= 0) return;
    reader.seek(length, 1);
  }
}

class LzwDecoder {
 public:
  // Decodes into image at (left, top) with the frame size; palette holds 256 native
  // pixels. False on a table or stack overflow or an undefined code.
  bool decode(const uint8_t* data, size_t bytes, int32_t minCodeSize, Image& image, int32_t left, int32_t top,
              int32_t width, int32_t height, bool interlaced, const uint32_t* palette) {
    if (image.bitsPerPixel() == 16)
      return run<uint16_t>(data, bytes, minCodeSize, image, left, top, width, height, interlaced, palette);
    return run<uint32_t>(data, bytes, minCodeSize, image, left, top, width, height, interlaced, palette);
  }

 private:
  template <class Pixel>
  bool run(const uint8_t* data, size_t bytes, int32_t minCodeSize, Image& image, int32_t left, int32_t top,
           int32_t width, int32_t height, bool interlaced, const uint32_t* palette) {
    const int32_t clear = 1 << minCodeSize;
    const int32_t end = clear + 1;
    const int32_t firstFree = clear + 2;
    int32_t codeSize = minCodeSize + 1;
    int32_t nextFree = firstFree;
    int32_t previous = clear;
    uint64_t bitPosition = 0;
    const uint64_t bitLimit = uint64_t(bytes) * 8;
    int64_t missing = int64_t(width) * height;

    // Pixel placement state: the frame row being filled (null when it lies below the
    // image) and how many of its columns lie inside the image.
    static const int32_t kPassStart[4] = {0, 4, 2, 1};
    static const int32_t kPassStep[4] = {8, 8, 4, 2};
    int32_t pass = 0, row = 0, column = 0;
    const int32_t visible = left < image.width() ? std::min(width, image.width() - left) : 0;
    auto rowPixels = [&](int32_t r) -> Pixel* {
      const int32_t y = top + r;
      if (visible <= 0 || y >= image.height()) return nullptr;
      return reinterpret_cast<Pixel*>(image.pixelAddress(left, y));
    };
    Pixel* line = rowPixels(0);

    auto nextRow = [&] {
      column = 0;
      if (!interlaced) {
        ++row;
      } else {
        row += kPassStep[pass];
        while (row >= height && pass + 1 < int32_t(std::size(kPassStart))) {
          ++pass;
          row = kPassStart[pass];
        }
      }
      line = rowPixels(row);
    };
    auto put = [&](uint8_t index) {
      if (line != nullptr && column < visible) line[column] = Pixel(palette[index]);
      if (++column >= width) nextRow();
    };

    while (missing > 0) {
      // The data is over before its end code: what was decoded stays.
      if (bitPosition + uint64_t(codeSize) > bitLimit) break;
      const uint8_t* p = data + (bitPosition >> 3);
      uint32_t word = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
      int32_t code = int32_t((word >> (bitPosition & 7)) & ((1u << codeSize) - 1));
      bitPosition += uint64_t(codeSize);

      if (code == end) break;
      if (code == clear) {
        codeSize = minCodeSize + 1;
        nextFree = firstFree;
        previous = clear;
        continue;
      }
      int32_t current;
      bool reserved = false;
      if (code < nextFree) {
        current = code;
      } else {
        // Only the next code may be used before it is defined, and never right after
        // a clear code.
        if (code > nextFree || previous == clear) return false;
        current = previous;
        reserved = true;
      }
      // Every code's string length and first index are kept, so the usual string (one
      // that lands inside the current row) is written straight into place from its last
      // pixel back, without going through the stack.
      const int32_t length = current < firstFree ? 1 : length_[current];
      const uint8_t first = current < firstFree ? uint8_t(current) : first_[current];
      if (previous != clear) {
        prefix_[nextFree] = uint16_t(previous);
        suffix_[nextFree] = first;
        length_[nextFree] = uint16_t((previous < firstFree ? 1 : length_[previous]) + 1);
        first_[nextFree] = previous < firstFree ? uint8_t(previous) : first_[previous];
        ++nextFree;
        if (nextFree > 4096) return false;
        if (nextFree >= (1 << codeSize) && codeSize < 12) ++codeSize;
      }
      const int32_t total = length + (reserved ? 1 : 0);
      if (line != nullptr && total <= missing && column + total <= visible) {
        Pixel* const out = line + column;
        if (reserved) out[length] = Pixel(palette[first]);
        for (int32_t k = length - 1; k > 0; --k) {
          out[k] = Pixel(palette[suffix_[current]]);
          current = prefix_[current];
        }
        out[0] = Pixel(palette[uint8_t(current)]);
        column += total;
        missing -= total;
        if (column >= width) nextRow();
      } else {
        // Across rows or the image's edge: in order, pixel by pixel.
        int32_t depth = 0;
        while (current >= firstFree) {
          stack_[depth++] = suffix_[current];
          current = prefix_[current];
        }
        stack_[depth++] = uint8_t(current);
        while (depth > 0 && missing > 0) {
          put(stack_[--depth]);
          --missing;
        }
        if (reserved && missing > 0) {
          put(first);
          --missing;
        }
      }
      previous = code;
    }
    return true;
  }

  uint16_t prefix_[4097] = {};
  uint8_t suffix_[4097] = {};
  uint16_t length_[4097] = {};  // string length of each defined code
  uint8_t first_[4097] = {};    // its first index
  uint8_t stack_[4097] = {};
};

struct GifState {
  os::WStringView path;
  bool deviceDepth = false;
  Image* target = nullptr;     // the first frame only, decoded into it
  GifFrames* frames = nullptr;  // or every frame, appended
  int32_t screenWidth = 0, screenHeight = 0, background = 0;
  uint32_t globalPalette[kPaletteEntries] = {};
  bool pending = false;
  GraphicControl control;
  int32_t previousDisposal = 0;
  int decoded = 0;
  int64_t pixelBudget = kGifMaxPixels;  // frames of the array, all told
  bool stop = false;
};

void reportCorrupt() { showImageMessage(u"Image File Corrupt", u"Error"); }

// Decodes one frame after its separator byte.
void decodeFrame(MemoryReader& reader, GifState& st) {
  uint8_t d[9] = {};
  reader.read(d, 1, 9);
  int32_t left = u16(d), top = u16(d + 2), width = u16(d + 4), height = u16(d + 6);
  uint8_t packed = d[8];
  uint32_t localPalette[kPaletteEntries];
  const uint32_t* colours = st.globalPalette;
  if (packed & 0x80) {
    readTable(reader, packed & 7, localPalette);
    colours = localPalette;
  }
  if (!st.pending) st.control = GraphicControl();
  st.pending = false;
  const GraphicControl control = st.control;

  int minCodeSize = reader.getByte();
  // Frames the game cannot hold, or a code size LZW cannot use, are corrupt.
  bool sane = st.screenWidth > 0 && st.screenHeight > 0 && st.screenWidth <= kGifMaxSide &&
              st.screenHeight <= kGifMaxSide && width <= kGifMaxSide && height <= kGifMaxSide && minCodeSize >= 1 &&
              minCodeSize <= 11;
  if (!sane) {
    if (minCodeSize >= 0) skipSubBlocks(reader);
    if (st.target) st.target->destroy();
    reportCorrupt();
    return;
  }

  // A tiny file may declare a huge screen and many frames: the frame array has a budget.
  if (!st.target) {
    int64_t need = int64_t(st.screenWidth) * st.screenHeight;
    if (need > st.pixelBudget) {
      skipSubBlocks(reader);
      reportCorrupt();
      st.stop = true;
      return;
    }
    st.pixelBudget -= need;
  }

  std::unique_ptr<Image> owned;
  Image* frame = st.target;
  if (frame) {
    frame->create(st.screenWidth, st.screenHeight, st.deviceDepth);
  } else {
    owned.reset(new Image(st.screenWidth, st.screenHeight, st.deviceDepth));
    frame = owned.get();
  }
  if (!frame->valid()) {
    skipSubBlocks(reader);
    reportCorrupt();
    return;
  }
  frame->setTransparentColour(-1);
  frame->setFrameDelay(0.0f);
  if (!st.target && !st.frames->empty()) {
    const Image& previousFrame = *st.frames->back();
    if (st.previousDisposal == int32_t(Disposal::KeepFrame)) {
      Image::copyTo(previousFrame, *frame, 0, 0, -1, -1, -1, -1, true);
    } else if (st.previousDisposal == int32_t(Disposal::RestoreBackground)) {
      int32_t index = control.transparent ? control.transparentIndex : st.background;
      frame->fill(st.globalPalette[index & 0xFF], 0, 0, -1, -1, true);
    }
  }
  st.previousDisposal = control.disposal;
  frame->setFrameDelay(float(control.delay) * 0.01f);
  if (control.transparent) frame->setTransparentColour(int32_t(colours[control.transparentIndex & 0xFF]));

  // Gather the data sub-blocks back to back, with four bytes of padding for the
  // four-byte code reads.
  size_t start = reader.tell();
  size_t total = 0;
  for (;;) {
    int length = reader.getByte();
    if (length <= 0) break;
    total += size_t(length);
    reader.seek(length, 1);
  }
  reader.seek(long(start), 0);
  std::vector<uint8_t> data(total + 4, 0);
  size_t filled = 0;
  for (;;) {
    int length = reader.getByte();
    if (length <= 0) break;
    filled += reader.read(data.data() + filled, 1, size_t(length));
  }

  uint32_t native[kPaletteEntries];
  for (int i = 0; i < kPaletteEntries; ++i) native[i] = frame->toNative(colours[i]);
  std::unique_ptr<LzwDecoder> lzw(new LzwDecoder);
  bool ok = lzw->decode(data.data(), filled, minCodeSize, *frame, left, top, width, height, (packed & 0x40) != 0,
                        native);
  if (!ok) {
    if (st.target) st.target->destroy();
    reportCorrupt();
    return;
  }
  ++st.decoded;
  if (owned) st.frames->push_back(std::move(owned));
}

// Decodes into target (its first frame) or into frames (every frame), whichever is given.
int decodeGif(const uint8_t* data, size_t size, os::WStringView path, bool deviceDepth, Image* target,
              GifFrames* frames) {
  MemoryReader reader(data, size);
  std::unique_ptr<GifState> st(new GifState);
  st->path = path;
  st->deviceDepth = deviceDepth;
  st->target = target;
  st->frames = frames;

  uint8_t header[6] = {};
  reader.read(header, 1, 6);
  if (std::memcmp(header, "GIF", 3) != 0) {
    os::WString p(path);
    showImageMessage(os::format(u"Error: %s is not a valid image.", p.c_str()), u"Error");
  }
  uint8_t screen[7] = {};
  reader.read(screen, 1, 7);
  st->screenWidth = u16(screen);
  st->screenHeight = u16(screen + 2);
  st->background = screen[5];
  if (screen[4] & 0x80) {
    readTable(reader, screen[4] & 7, st->globalPalette);
  } else {
    for (uint32_t i = 0; i < uint32_t(kPaletteEntries); ++i) st->globalPalette[i] = (i << 16) | (i << 8) | i;
  }

  for (;;) {
    if ((target && st->decoded >= 1) || st->stop) break;
    int block = reader.getByte();
    if (block < 0 || block == kTrailer) break;
    if (block == kExtensionIntroducer) {
      int label = reader.getByte();
      if (label == kGraphicControlLabel) {
        uint8_t g[6] = {};
        reader.read(g, 1, 6);
        st->control.disposal = (g[1] >> 2) & 7;
        st->control.transparent = (g[1] & 1) != 0;
        st->control.delay = u16(g + 2);
        st->control.transparentIndex = g[4];
        st->pending = true;
      } else if (label >= 0) {
        skipSubBlocks(reader);
      }
    } else if (block == kImageSeparator) {
      decodeFrame(reader, *st);
    }
  }
  if (st->decoded == 0) showImageMessage(u"Premature End Of Image File", u"Error");
  return st->decoded;
}

bool loadGif(const os::WString& path, bool deviceDepth, Image* target, GifFrames* frames) {
  std::vector<uint8_t> data;
  if (!readImageFile(path, data)) {
    if (target) target->destroy();
    return false;
  }
  decodeGif(data.data(), data.size(), path, deviceDepth, target, frames);
  return true;
}

}  // namespace

bool loadGifFirstFrame(const os::WString& path, bool deviceDepth, Image& target) {
  return loadGif(path, deviceDepth, &target, nullptr);
}

bool loadGifFrames(const os::WString& path, bool deviceDepth, GifFrames& frames) {
  return loadGif(path, deviceDepth, nullptr, &frames);
}

int decodeGifFirstFrame(const uint8_t* data, size_t size, os::WStringView path, bool deviceDepth, Image& target) {
  return decodeGif(data, size, path, deviceDepth, &target, nullptr);
}

int decodeGifFrames(const uint8_t* data, size_t size, os::WStringView path, bool deviceDepth, GifFrames& frames) {
  return decodeGif(data, size, path, deviceDepth, nullptr, &frames);
}
