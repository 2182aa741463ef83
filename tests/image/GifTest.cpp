// The GIF decoder against giflib: pictures are encoded with giflib's encoder, decoded by
// both giflib and ours, and giflib's frames composed by the game's rules (disposal 1
// keeps the previous frame, 2 starts from the background or transparent colour) must
// equal ours pixel for pixel. Also hand-made LZW streams for the dictionary limits.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <random>
#include <string>

#include "ImageTestSupport.h"
#include "image/Gif.h"

namespace {

// Palette colours are stored one per entry as 0x00RRGGBB, so makeMap and referenceFrames split
// them with shifts of 16, 8 and 0.
struct Palette {
  std::vector<uint32_t> colours;  // 0x00RRGGBB; size a power of two, 2 to 256
};

// Describes one frame for encode: its position and size on the logical screen, optional graphic
// control values, and the palette indices that giflib will compress.
struct FrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  Palette local;                 // empty: none
  bool control = false;          // write a graphic control extension
  int disposal = 0;
  int transparentIndex = -1;
  int delay = 0;
  std::vector<uint8_t> indices;  // width * height, row by row in picture order
};

// Input to encode; when raw is not empty it is used as the whole file, and frames then serve only
// for the frame count and the expected delays and transparency.
struct GifSpec {
  int width = 0, height = 0, background = 0;
  Palette global;  // empty: none
  std::vector<FrameSpec> frames;
  std::vector<uint8_t> raw;  // written by hand (giflib's encoder insists on a table)
  bool extras = false;       // a looping application extension and comments to skip
};

// Returns nullptr for an empty palette, which giflib's put calls take as "no colour table"; the
// caller frees any map it gets back.
ColorMapObject* makeMap(const Palette& p) {
  if (p.colours.empty()) return nullptr;
  std::vector<GifColorType> entries(p.colours.size());
  for (size_t i = 0; i < p.colours.size(); ++i) {
    // The byte casts keep the low 8 bits of each shift, so 0x112233 gives Red 0x11, Green 0x22 and
    // Blue 0x33.
    entries[i].Red = GifByteType(p.colours[i] >> 16);
    entries[i].Green = GifByteType(p.colours[i] >> 8);
    entries[i].Blue = GifByteType(p.colours[i]);
  }
  return GifMakeMapObject(int(p.colours.size()), entries.data());
}

// Output callback for EGifOpen: UserData is the vector given to EGifOpen, and returning the full
// length reports every byte as written.
int writeBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

std::vector<uint8_t> encode(const GifSpec& spec) {
  // Hand-made files skip giflib entirely, because the encoder cannot write a picture without any
  // colour table.
  if (!spec.raw.empty()) return spec.raw;
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeBytes, &error);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
  // void.
  EXPECT_NE(gif, nullptr);
  // Selects the 89a header, which the graphic control, application and comment extensions below
  // belong to.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = makeMap(spec.global);
  EXPECT_EQ(EGifPutScreenDesc(gif, spec.width, spec.height, 8, spec.background, global), GIF_OK);
  if (spec.extras) {
    // The NETSCAPE2.0 block followed by the sub-block {1, 0, 0} is the looping extension with a
    // loop count of zero; the decoder has to step over it.
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    const GifByteType loop[3] = {1, 0, 0};
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
  }
  for (const FrameSpec& f : spec.frames) {
    // giflib splits the 300 characters into sub-blocks of at most 255 bytes, so 255 plus 45.
    if (spec.extras) EGifPutComment(gif, std::string(300, 'k').c_str());  // two sub-blocks
    // Without control, no extension is written and the frame has no disposal, delay or
    // transparency of its own.
    if (f.control) {
      GraphicsControlBlock gcb;
      gcb.DisposalMode = f.disposal;
      gcb.UserInputFlag = false;
      gcb.DelayTime = f.delay;
      gcb.TransparentColor = f.transparentIndex;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), GIF_OK);
    }
    ColorMapObject* local = makeMap(f.local);
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local), GIF_OK);
    // giflib writes lines in the order given: interlaced pictures go pass by pass.
    std::vector<int> order;
    if (f.interlaced) {
      // Standard GIF interlacing: pass 1 takes rows 0, 8, 16…, pass 2 rows 4, 12…, pass 3 rows 2,
      // 6…, pass 4 the odd rows. For a height of 3 the order is 0, 2, 1.
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int r = start[pass]; r < f.height; r += step[pass]) order.push_back(r);
    } else {
      for (int r = 0; r < f.height; ++r) order.push_back(r);
    }
    for (int r : order) {
      // indices are kept in picture order, so row r is always taken from r * width whichever order
      // the rows are written in.
      std::vector<GifPixelType> line(f.indices.begin() + r * f.width, f.indices.begin() + (r + 1) * f.width);
      EXPECT_EQ(EGifPutLine(gif, line.data(), f.width), GIF_OK);
    }
    if (local) GifFreeMapObject(local);
  }
  // Closing writes the trailer into out and frees the handle, so the global map is freed only
  // after it.
  EGifCloseFile(gif, &error);
  if (global) GifFreeMapObject(global);
  return out;
}

// Packs codes the way the decoder reads them, following its code size growth.
class CodeWriter {
 public:
  // m_ is the minimum code size; reset starts at width m_ + 1 with the first free code after clear
  // (1 << m_) and end ((1 << m_) + 1).
  explicit CodeWriter(int minCodeSize) : m_(minCodeSize) { reset(); }
  void clear() {
    // The clear code is written at the width in force before it, so put must come before reset.
    put(1 << m_);
    reset();
  }
  // Each call writes one code of one pixel. After a clear, the first code adds no dictionary
  // entry, and each later code adds one. The width grows once the next free code reaches 1 <<
  // size_, up to 12. With m_ = 2: width 3, the second literal takes the free code to 7, the third
  // to 8, and from then on codes are 4 bits wide.
  void literal(int value) {
    put(value);
    if (!first_) {
      ++nextFree_;
      if (nextFree_ >= (1 << size_) && size_ < 12) ++size_;
    }
    first_ = false;
  }
  void end() { put((1 << m_) + 1); }
  // The image data: code size byte and sub-blocks.
  std::vector<uint8_t> blocks() const {
    // The code size byte, then sub-blocks of at most 255 bytes each behind a length byte, then a
    // zero-length terminator; 600 bytes become blocks of 255, 255 and 90.
    std::vector<uint8_t> out{uint8_t(m_)};
    for (size_t i = 0; i < bytes_.size(); i += 255) {
      size_t n = std::min<size_t>(255, bytes_.size() - i);
      out.push_back(uint8_t(n));
      out.insert(out.end(), bytes_.begin() + i, bytes_.begin() + i + n);
    }
    out.push_back(0);
    return out;
  }

 private:
  void reset() {
    size_ = m_ + 1;
    nextFree_ = (1 << m_) + 2;
    first_ = true;
  }
  void put(int code) {
    // Codes are packed least significant bit first. bit_ runs across the whole stream, so a code
    // may straddle bytes, and a new byte is started at each multiple of 8.
    for (int b = 0; b < size_; ++b, ++bit_) {
      if (bit_ % 8 == 0) bytes_.push_back(0);
      if (code & (1 << b)) bytes_.back() |= uint8_t(1 << (bit_ % 8));
    }
  }
  int m_, size_ = 0, nextFree_ = 0;
  bool first_ = true;
  size_t bit_ = 0;
  std::vector<uint8_t> bytes_;
};

// A minimal GIF89a with no global and no local colour table: a 13-byte header, then one image
// descriptor at 0,0 covering the screen, the image data, and the 0x3B trailer. Other tests patch
// header bytes 6–7 (screen width) and bytes 13 + 5 and 13 + 6 (frame width) by these offsets.
std::vector<uint8_t> rawGif(int w, int h, const std::vector<uint8_t>& imageData) {
  std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                            0x00, 0, 0};
  std::vector<uint8_t> desc = {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0};
  f.insert(f.end(), desc.begin(), desc.end());
  f.insert(f.end(), imageData.begin(), imageData.end());
  f.push_back(0x3B);
  return f;
}

struct ReadState {
  const std::vector<uint8_t>* data;
  size_t position;
};

// Input callback for DGifOpen: it copies at most the bytes left after position and returns the
// shorter count at the end of the data.
int readBytes(GifFileType* gif, GifByteType* bytes, int length) {
  auto* st = static_cast<ReadState*>(gif->UserData);
  size_t n = std::min(size_t(length), st->data->size() - st->position);
  std::memcpy(bytes, st->data->data() + st->position, n);
  st->position += n;
  return int(n);
}

// giflib's decoding, composed into 0x00RRGGBB frames of the logical screen size by the
// game's rules.
std::vector<std::vector<uint32_t>> referenceFrames(const std::vector<uint8_t>& file) {
  ReadState st{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&st, readBytes, &error);
  EXPECT_NE(gif, nullptr);
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  int w = gif->SWidth, h = gif->SHeight;
  // 256 entries padded with black, so indices beyond a small table read as black.
  std::vector<uint32_t> global(256, 0);
  if (gif->SColorMap) {
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      global[i] = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    }
  } else {
    // With no global table, index i maps to the grey i * 0x010101, the same ramp the hand-made
    // files are checked against.
    for (uint32_t i = 0; i < 256; ++i) global[i] = i << 16 | i << 8 | i;
  }
  std::vector<std::vector<uint32_t>> frames;
  // Disposal of the previous frame, which decides what the next canvas starts from; any value
  // other than 1 or 2 starts from black.
  int previousDisposal = 0;
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& img = gif->SavedImages[k];
    GraphicsControlBlock gcb;
    // Defaults for frames that carry no control extension: no disposal and no transparency.
    gcb.DisposalMode = 0;
    gcb.TransparentColor = -1;
    DGifSavedExtensionToGCB(gif, k, &gcb);
    std::vector<uint32_t> canvas(size_t(w) * h, 0);
    if (k > 0 && previousDisposal == 1) canvas = frames.back();
    if (k > 0 && previousDisposal == 2) {
      // The colour comes from the current frame's transparent index, otherwise the screen
      // background, always in the global table. In "animated, disposal 2", frame 2 starts filled
      // with global[5] and the others with global[3].
      uint32_t fillColour = global[gcb.TransparentColor >= 0 ? gcb.TransparentColor : gif->SBackGroundColor];
      std::fill(canvas.begin(), canvas.end(), fillColour);
    }
    previousDisposal = gcb.DisposalMode;
    // A local table replaces the global one completely; its unused entries read as black.
    std::vector<uint32_t> palette = global;
    if (img.ImageDesc.ColorMap) {
      std::fill(palette.begin(), palette.end(), 0);
      for (int i = 0; i < img.ImageDesc.ColorMap->ColorCount; ++i) {
        const GifColorType& c = img.ImageDesc.ColorMap->Colors[i];
        palette[i] = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
      }
    }
    const GifImageDesc& d = img.ImageDesc;
    for (int r = 0; r < d.Height; ++r)
      for (int c = 0; c < d.Width; ++c) {
        int x = d.Left + c, y = d.Top + r;
        // Pixels past the screen are dropped, as with the frame at 12,8 of size 12×10 on a 20×15
        // screen. Transparent pixels are drawn with their palette colour as well; transparency is
        // checked only through transparentColour().
        if (x < w && y < h) canvas[size_t(y) * w + x] = palette[img.RasterBits[r * d.Width + c]];
      }
    frames.push_back(canvas);
  }
  DGifCloseFile(gif, &error);
  return frames;
}

Palette randomPalette(std::mt19937& rng, int size) {
  Palette p;
  for (int i = 0; i < size; ++i) p.colours.push_back(rng() & 0xFFFFFF);
  return p;
}

// colours bounds every index, so it must not exceed the size of the palette the frame will use.
FrameSpec randomFrame(std::mt19937& rng, int left, int top, int w, int h, int colours) {
  FrameSpec f;
  f.left = left, f.top = top, f.width = w, f.height = h;
  f.indices.resize(size_t(w) * h);
  // Runs of equal indices, so the dictionary holds long strings too.
  for (size_t i = 0; i < f.indices.size();) {
    uint8_t v = uint8_t(rng() % colours);
    // Runs of 1 to 6 pixels.
    size_t run = 1 + rng() % 6;
    for (size_t k = 0; k < run && i < f.indices.size(); ++k) f.indices[i++] = v;
  }
  return f;
}

// The loaders take backslash paths, so host separators are turned into backslashes.
std::string gamePath(const std::string& host) {
  std::string p = host;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// All the differential cases, built once.
std::vector<std::pair<std::string, GifSpec>> differentialCases() {
  // A fixed seed keeps every case the same from run to run; the cases draw from one generator in
  // turn, so reordering them changes their data.
  std::mt19937 rng(20240611);
  std::vector<std::pair<std::string, GifSpec>> cases;
  {
    GifSpec s;
    // A height of 13 gives passes of uneven length (2, 2, 3 and 6 rows).
    s.width = 16, s.height = 13;
    s.global = randomPalette(rng, 16);
    FrameSpec f = randomFrame(rng, 0, 0, 16, 13, 16);
    f.interlaced = true;
    s.frames.push_back(f);
    cases.emplace_back("interlaced", s);
  }
  {
    GifSpec s;
    s.width = 1, s.height = 3;
    s.global = Palette{{0x000000, 0xFF0000, 0x00FF00, 0x0000FF}};
    FrameSpec f;
    f.width = 1, f.height = 3, f.interlaced = true, f.indices = {1, 2, 3};
    s.frames.push_back(f);
    cases.emplace_back("interlaced 1x3", s);
  }
  for (int disposal : {1, 2}) {
    GifSpec s;
    s.width = 20, s.height = 15, s.background = 3;
    s.global = randomPalette(rng, 8);
    s.frames.push_back(randomFrame(rng, 0, 0, 20, 15, 8));
    s.frames.push_back(randomFrame(rng, 4, 3, 9, 7, 8));
    s.frames.push_back(randomFrame(rng, 12, 8, 12, 10, 8));  // reaches past the screen
    s.frames.push_back(randomFrame(rng, 2, 2, 5, 5, 8));
    // Delays of 0, 5, 10 and 15 hundredths, which the test reads back as 0, 0.05, 0.1 and 0.15
    // seconds.
    for (size_t k = 0; k < s.frames.size(); ++k) {
      s.frames[k].control = true;
      s.frames[k].disposal = disposal;
      s.frames[k].delay = int(k) * 5;
    }
    s.frames[2].transparentIndex = 5;
    s.frames[3].interlaced = true;
    // Only the disposal 1 file carries the looping extension and comments, so both extension paths
    // are covered against the same kind of frames.
    s.extras = disposal == 1;
    cases.emplace_back(disposal == 1 ? "animated, disposal 1" : "animated, disposal 2", s);
  }
  {
    GifSpec s;  // no global table: each frame brings its own
    s.width = 10, s.height = 10;
    FrameSpec a = randomFrame(rng, 0, 0, 10, 10, 4);
    a.local = randomPalette(rng, 4);
    FrameSpec b = randomFrame(rng, 3, 3, 4, 4, 32);
    b.local = randomPalette(rng, 32);
    // Index 7 lies in b's 32-entry local table, so the expected transparent colour comes from that
    // table.
    b.control = true, b.disposal = 1, b.transparentIndex = 7;
    a.control = true, a.disposal = 1;
    s.frames = {a, b};
    cases.emplace_back("local tables only", s);
  }
  {
    GifSpec s;  // no table at all: the grey ramp
    s.width = 16, s.height = 16;
    FrameSpec f;
    f.width = 16, f.height = 16;
    CodeWriter w(8);
    w.clear();
    // 256 single-pixel codes from 255 down to 0, so pixel x,y should be the grey 255 − (16y + x).
    // The frame spec has no indices, because raw replaces the encoding.
    for (int i = 0; i < 256; ++i) w.literal(255 - i);
    w.end();
    s.frames.push_back(f);
    s.raw = rawGif(16, 16, w.blocks());
    cases.emplace_back("grey ramp", s);
  }
  {
    GifSpec s;  // many distinct strings: code sizes up to 12 and clear codes
    s.width = 96, s.height = 80;
    s.global = randomPalette(rng, 256);
    FrameSpec f;
    f.width = 96, f.height = 80;
    for (int i = 0; i < 96 * 80; ++i) f.indices.push_back(uint8_t(rng()));
    s.frames.push_back(f);
    FrameSpec g = randomFrame(rng, 0, 0, 96, 80, 3);  // few colours: long strings
    s.frames.push_back(g);
    cases.emplace_back("large, 256 colours", s);
  }
  {
    GifSpec s;  // a small table: indices beyond it read as black
    s.width = 4, s.height = 1;
    s.global = Palette{{0xFFFFFF, 0x808080}};
    FrameSpec f;
    f.width = 4, f.height = 1, f.indices = {0, 1, 0, 1};
    // g copies f and then gets its own four colours, so index 3 is found only in the local table.
    FrameSpec g = f;
    g.local = Palette{{0x112233, 0x445566, 0x778899, 0xAABBCC}};
    g.indices = {3, 2, 1, 0};
    s.frames = {f, g};
    cases.emplace_back("small tables", s);
  }
  return cases;
}

// Reduces 0xRRGGBB to 5-6-5 bits and widens it back without refilling the low bits; 0xFF8040
// becomes 0xF88040 and 0xFFFFFF becomes 0xF8FCF8. This is what a 16-bit image returns from
// getPixel.
uint32_t to16(uint32_t c) {
  uint32_t v = ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F);
  return (v >> 11) << 3 << 16 | ((v >> 5) & 63) << 2 << 8 | (v & 31) << 3;
}

}  // namespace

TEST(Gif, DecodesLikeGiflibInBothDepths) {
  for (auto& [name, spec] : differentialCases()) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> file = encode(spec);
    auto expected = referenceFrames(file);
    ASSERT_EQ(expected.size(), spec.frames.size());
    // device selects the 16-bit depth; both depths must match giflib after to16.
    for (bool device : {false, true}) {
      MessageRecorder messages;
      GifFrames frames;
      int decoded = decodeGifFrames(file.data(), file.size(), u"test.gif", device, frames);
      EXPECT_EQ(messages.count(), 0u);
      ASSERT_EQ(decoded, int(expected.size()));
      ASSERT_EQ(frames.size(), expected.size());
      for (size_t k = 0; k < frames.size(); ++k) {
        const Image& img = *frames[k];
        ASSERT_EQ(img.width(), spec.width);
        ASSERT_EQ(img.height(), spec.height);
        EXPECT_EQ(img.bitsPerPixel(), device ? 16 : 32);
        // Control extension delays are in hundredths of a second; the image reports seconds.
        EXPECT_FLOAT_EQ(img.frameDelay(), spec.frames[k].delay * 0.01f);
        int t = spec.frames[k].transparentIndex;
        if (t >= 0) {
          // The transparent colour is looked up in the frame's own table when it has one. It is
          // compared at full 24 bits even in the 16-bit depth.
          const Palette& p = spec.frames[k].local.colours.empty() ? spec.global : spec.frames[k].local;
          EXPECT_EQ(img.transparentColour(), int32_t(p.colours[t]));
        } else {
          EXPECT_EQ(img.transparentColour(), -1);
        }
        for (int y = 0; y < spec.height; ++y)
          for (int x = 0; x < spec.width; ++x) {
            uint32_t want = expected[k][size_t(y) * spec.width + x];
            ASSERT_EQ(img.getPixel(x, y), device ? to16(want) : want) << "frame " << k << " at " << x << "," << y;
          }
      }
    }
  }
}

TEST(Gif, InterlacedOneByThreePlacesRowsInPassOrder) {
  GifSpec s;
  s.width = 1, s.height = 3;
  s.global = Palette{{0x000000, 0xFF0000, 0x00FF00, 0x0000FF}};
  FrameSpec f;
  f.width = 1, f.height = 3, f.interlaced = true, f.indices = {1, 2, 3};
  s.frames.push_back(f);
  std::vector<uint8_t> file = encode(s);
  Image target;
  // The return value is the number of frames decoded, here 1.
  ASSERT_EQ(decodeGifFirstFrame(file.data(), file.size(), u"x.gif", false, target), 1);
  // The file carries rows 0, 2, 1 in that order; they land on rows 0, 1, 2.
  EXPECT_EQ(target.getPixel(0, 0), 0xFF0000u);
  EXPECT_EQ(target.getPixel(0, 1), 0x00FF00u);
  EXPECT_EQ(target.getPixel(0, 2), 0x0000FFu);
}

TEST(Gif, FirstFrameOnlyOfTwentyDecodesOneIntoTheTarget) {
  std::mt19937 rng(7);
  GifSpec s;
  s.width = 12, s.height = 9;
  s.global = randomPalette(rng, 16);
  for (int k = 0; k < 20; ++k) s.frames.push_back(randomFrame(rng, 0, 0, 12, 9, 16));
  s.frames[0].control = true;
  s.frames[0].transparentIndex = 2;
  s.frames[0].delay = 7;
  std::vector<uint8_t> file = encode(s);
  auto expected = referenceFrames(file);

  TempFolder folder;
  // The file is written to disk so that the load-by-path functions can be checked as well as the
  // in-memory decoder.
  std::string path = folder.write("movie.gif", file);
  MessageRecorder messages;
  Image target;
  GifFrames frames;
  ASSERT_TRUE(loadGifFirstFrame(os::fromUtf8(gamePath(path)), false, target));
  EXPECT_TRUE(frames.empty());
  ASSERT_TRUE(target.valid());
  // Frame 0 has no local table, so index 2 is looked up in the global palette.
  EXPECT_EQ(target.transparentColour(), int32_t(s.global.colours[2]));
  EXPECT_FLOAT_EQ(target.frameDelay(), 0.07f);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(target.getPixel(x, y), expected[0][y * 12 + x]);
  EXPECT_EQ(messages.count(), 0u);

  GifFrames all;
  ASSERT_TRUE(loadGifFrames(os::fromUtf8(gamePath(path)), true, all));
  EXPECT_EQ(all.size(), 20u);

  // The Image constructor takes the first frame as well.
  Image byPath(os::fromUtf8(gamePath(path)), true);
  ASSERT_TRUE(byPath.valid());
  EXPECT_EQ(byPath.bitsPerPixel(), 16);
  EXPECT_EQ(byPath.getPixel(5, 5), to16(expected[0][5 * 12 + 5]));
}

TEST(Gif, FullDictionaryWithoutClearIsCorrupt) {
  // 3838 new entries fill the table to 4096; the next one overflows it.
  for (int literals : {3838 + 1, 3838 + 2}) {
    CodeWriter w(8);
    w.clear();
    for (int i = 0; i < literals; ++i) w.literal(i % 251);
    w.end();
    std::vector<uint8_t> file = rawGif(64, 64, w.blocks());
    MessageRecorder messages;
    GifFrames frames;
    int decoded = decodeGifFrames(file.data(), file.size(), u"full.gif", false, frames);
    if (literals == 3839) {
      // The 64×64 picture gets only 3839 pixels before the end code, and that still counts as a
      // decoded frame with no message.
      EXPECT_EQ(decoded, 1) << "a table of exactly 4096 entries is fine";
      EXPECT_EQ(messages.count(), 0u);
      EXPECT_EQ(frames[0]->getPixel(10, 0), 10u * 0x010101u);  // grey ramp
    } else {
      EXPECT_EQ(decoded, 0);
      EXPECT_TRUE(messages.has("Image File Corrupt", "Error"));
      EXPECT_TRUE(messages.has("Premature End Of Image File", "Error"));
      EXPECT_TRUE(frames.empty());
    }
  }
  // With a clear code before the table is full the same amount decodes.
  CodeWriter w(8);
  w.clear();
  for (int i = 0; i < 3000; ++i) w.literal(i % 200);
  w.clear();
  for (int i = 0; i < 1096; ++i) w.literal(7);
  w.end();
  std::vector<uint8_t> file = rawGif(64, 64, w.blocks());
  MessageRecorder messages;
  GifFrames frames;
  ASSERT_EQ(decodeGifFrames(file.data(), file.size(), u"ok.gif", false, frames), 1);
  EXPECT_EQ(messages.count(), 0u);
  // Pixel 2999 is at x 55, y 46 and holds 2999 % 200 = 199.
  EXPECT_EQ(frames[0]->getPixel(2999 % 64, 2999 / 64), uint32_t(2999 % 200) * 0x010101u);
  EXPECT_EQ(frames[0]->getPixel(63, 63), 7u * 0x010101u);
}

TEST(Gif, FailuresShowTheirMessages) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<std::pair<std::string, std::string>> messages;
    int frames;
  };
  // Minimum code size 2 and the single literal 1: a 1×1 picture whose pixel is the grey 0x010101.
  CodeWriter good(2);
  good.clear();
  good.literal(1);
  good.end();
  std::vector<uint8_t> valid = rawGif(1, 1, good.blocks());
  std::vector<uint8_t> notGif = valid;
  notGif[0] = 'J';
  std::vector<uint8_t> huge = rawGif(1, 1, good.blocks());
  huge[6] = 0x01, huge[7] = 0x30;  // logical screen 12289 wide
  // A screen twice as wide as the largest picture the game uses: a hostile file could
  // otherwise cost hundreds of megabytes from a few bytes.
  std::vector<uint8_t> wide = rawGif(1, 1, good.blocks());
  wide[6] = uint8_t((kGifMaxSide * 2) & 0xFF), wide[7] = uint8_t((kGifMaxSide * 2) >> 8);
  std::vector<uint8_t> bigFrame = rawGif(1, 1, good.blocks());
  // The image descriptor starts after the 13-byte header, and its width is at offsets 5 and 6.
  bigFrame[13 + 5] = 0xFF, bigFrame[13 + 6] = 0xFF;  // frame 65535 wide
  CodeWriter undefined(2);
  undefined.clear();
  undefined.literal(1);
  undefined.literal(7);  // past the next free code (6)
  undefined.end();
  Case cases[] = {
      {"valid", valid, {}, 1},
      {"not a GIF", notGif, {{"Error: bad.gif is not a valid image.", "Error"}}, 1},
      {"no frame", std::vector<uint8_t>(valid.begin(), valid.begin() + 13),
       {{"Premature End Of Image File", "Error"}}, 0},
      {"empty", {}, {{"Error: bad.gif is not a valid image.", "Error"}, {"Premature End Of Image File", "Error"}}, 0},
      {"screen too large", huge, {{"Image File Corrupt", "Error"}, {"Premature End Of Image File", "Error"}}, 0},
      {"screen beyond what the game shows", wide,
       {{"Image File Corrupt", "Error"}, {"Premature End Of Image File", "Error"}}, 0},
      {"frame too large", bigFrame, {{"Image File Corrupt", "Error"}, {"Premature End Of Image File", "Error"}}, 0},
      {"undefined code", rawGif(4, 1, undefined.blocks()),
       {{"Image File Corrupt", "Error"}, {"Premature End Of Image File", "Error"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecorder messages;
    GifFrames frames;
    EXPECT_EQ(decodeGifFrames(c.file.data(), c.file.size(), u"bad.gif", false, frames), c.frames);
    // The whole message list is compared, so order and repeats matter as well as content.
    EXPECT_EQ(MessageRecorder::messages(), c.messages);
    EXPECT_EQ(int(frames.size()), c.frames);
  }
  // In first-frame mode a corrupt frame leaves the target without bitmap.
  Image target(3, 3, false);
  MessageRecorder messages;
  decodeGifFirstFrame(huge.data(), huge.size(), u"bad.gif", false, target);
  EXPECT_FALSE(target.valid());
}

TEST(Gif, AnimationsHaveAPixelBudget) {
  // Screens of half the budget: two frames fill it, the third is refused once and
  // decoding stops there.
  static_assert(kGifMaxPixels % (2 * kGifMaxSide) == 0, "two frames fill the budget exactly");
  // The screen is kGifMaxSide wide and this tall, so each screen-sized frame uses half the budget.
  // The budget counts the screen size of each frame, not its 1×1 rectangle.
  const int height = int(kGifMaxPixels / 2 / kGifMaxSide);
  CodeWriter w(2);
  w.clear();
  w.literal(1);
  w.end();
  std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', uint8_t(kGifMaxSide & 0xFF), uint8_t(kGifMaxSide >> 8),
                               uint8_t(height & 0xFF), uint8_t(height >> 8), 0x00, 0, 0};
  for (int k = 0; k < 4; ++k) {
    // A 1×1 frame at 0,0 with no local table, not interlaced, repeated four times with the same
    // one-pixel data.
    std::vector<uint8_t> desc = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    file.insert(file.end(), desc.begin(), desc.end());
    std::vector<uint8_t> data = w.blocks();
    file.insert(file.end(), data.begin(), data.end());
  }
  file.push_back(0x3B);
  MessageRecorder messages;
  GifFrames frames;
  // The two frames decoded before the refusal are kept and counted. The single message shows the
  // fourth frame is never reached.
  EXPECT_EQ(decodeGifFrames(file.data(), file.size(), u"big.gif", true, frames), 2);
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(MessageRecorder::messages(),
            (std::vector<std::pair<std::string, std::string>>{{"Image File Corrupt", "Error"}}));
  EXPECT_EQ(frames[1]->width(), kGifMaxSide);
  EXPECT_EQ(frames[1]->height(), height);
}

TEST(Gif, MissingFileAndUnsupportedExtension) {
  MessageRecorder messages;
  GifFrames frames;
  // The ".." is resolved before the message is built, which is why it names \no\such\pic.gif; this
  // failure is reported under "Exception", not "Error".
  EXPECT_FALSE(loadGifFrames(u"\\no\\such\\dir\\..\\pic.gif", false, frames));
  EXPECT_TRUE(messages.has("Error: can not find the image '\\no\\such\\pic.gif'.", "Exception"));
  messages.clear();
  // Loading by path goes by the extension, and .png is refused with its own message rather than
  // opened.
  Image png(u"title.png", true);
  EXPECT_FALSE(png.valid());
  EXPECT_TRUE(messages.has("Error: title.png is not a supported image.", "Error"));
}
