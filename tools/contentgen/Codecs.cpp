// Encoders and decoders of the content generator. GIF palettes are cut by median cut per
// frame and never use a colour that a 16-bit display would mistake for the colour key;
// ZIP entries carry a fixed date; every file is written to a temporary name and renamed.
// Decoders are for the contact sheets and mirror what the game's loaders read.
#include "Codecs.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

uint8_t to8(float v) { return uint8_t(std::clamp(int(std::lround(v * 255.0f)), 0, 255)); }

struct Colour {
  uint8_t r, g, b;
};

// Median cut over a weighted 6-6-6 histogram: boxes are split at the weighted median of
// their widest channel until the palette is full. Deterministic: ties resolve by order.
struct Bucket {
  // The 18-bit 6-6-6 histogram key, which is also the map key it sits under.
  uint32_t key;
  // Number of pixels that fell in this bucket; it is at least 1 for every bucket that reaches the
  // box list.
  uint32_t count;
  // Sums of the exact 8-bit channels of those pixels. Dividing them by count gives the bucket's
  // mean colour, which is finer than the 6-bit key.
  uint64_t r, g, b;
};

// Returns at most `wanted` colours and fewer when there are fewer distinct buckets. Empty input
// gives an empty palette.
std::vector<Colour> medianCut(const std::vector<Colour>& pixels, int wanted) {
  // std::map iterates in key order, and operator[] value-initialises a new bucket to zero. Both
  // the bucket order and the counts are therefore the same from run to run.
  std::map<uint32_t, Bucket> hist;
  for (const Colour& c : pixels) {
    // Keeps the top six bits of each channel, so 0..3 share a bucket: (255, 0, 3) and (252, 2, 0)
    // land together.
    uint32_t key = uint32_t(c.r >> 2) << 12 | uint32_t(c.g >> 2) << 6 | uint32_t(c.b >> 2);
    Bucket& b = hist[key];
    b.key = key;
    b.count++;
    b.r += c.r, b.g += c.g, b.b += c.b;
  }
  std::vector<Bucket> all;
  for (auto& kv : hist) all.push_back(kv.second);
  if (all.empty()) return {};
  struct Box {
    size_t begin, end;
  };
  // Each box is a half-open range [begin, end) of `all`. Splitting reorders only the range being
  // split, so the other boxes keep their ranges.
  std::vector<Box> boxes = {{0, all.size()}};
  // Mean of channel ch (0 red, 1 green, 2 blue) over the pixels of one bucket.
  auto channel = [](const Bucket& b, int ch) {
    return ch == 0 ? double(b.r) / b.count : ch == 1 ? double(b.g) / b.count : double(b.b) / b.count;
  };
  while (int(boxes.size()) < wanted) {
    // Pick the box with the largest range x weight that can still be split.
    int best = -1;
    double bestScore = 0;
    int bestCh = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      // A single bucket cannot be split, so such boxes drop out of the search.
      if (boxes[i].end - boxes[i].begin < 2) continue;
      double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1, -1, -1};
      uint64_t weight = 0;
      for (size_t k = boxes[i].begin; k < boxes[i].end; ++k) {
        for (int ch = 0; ch < 3; ++ch) lo[ch] = std::min(lo[ch], channel(all[k], ch)), hi[ch] = std::max(hi[ch], channel(all[k], ch));
        weight += all[k].count;
      }
      int ch = 0;
      for (int c = 1; c < 3; ++c)
        if (hi[c] - lo[c] > hi[ch] - lo[ch]) ch = c;
      // Range on the widest channel, weighted by the square root of the pixel count. A wide but
      // rare box can still beat a narrow crowded one: range 100 over 4 pixels scores 200, while
      // range 10 over 100 pixels scores 100.
      double score = (hi[ch] - lo[ch]) * std::sqrt(double(weight));
      if (score > bestScore) bestScore = score, best = int(i), bestCh = ch;
    }
    // No box has two buckets left, so the loop ends early with fewer colours than wanted.
    if (best < 0) break;
    Box box = boxes[size_t(best)];
    // A stable sort keeps the key order of equal means, which makes the split point deterministic.
    std::stable_sort(all.begin() + long(box.begin), all.begin() + long(box.end),
                     [&](const Bucket& a, const Bucket& b) { return channel(a, bestCh) < channel(b, bestCh); });
    uint64_t total = 0, run = 0;
    for (size_t k = box.begin; k < box.end; ++k) total += all[k].count;
    // The split is at least begin + 1 and at most end - 1, so both halves keep a bucket. With
    // counts 5, 1, 1, 1 the total is 8 and the run reaches 5 (5 x 2 >= 8) at the first bucket,
    // giving split = begin + 1.
    size_t split = box.begin + 1;
    for (size_t k = box.begin; k < box.end - 1; ++k) {
      run += all[k].count;
      split = k + 1;
      if (run * 2 >= total) break;
    }
    // The first half replaces the old box in place and the second half is appended.
    boxes[size_t(best)] = {box.begin, split};
    boxes.push_back({split, box.end});
  }
  std::vector<Colour> palette;
  for (const Box& box : boxes) {
    uint64_t r = 0, g = 0, b = 0, n = 0;
    // Averages the pixel-weighted sums. n is never zero because every box holds at least one
    // bucket.
    for (size_t k = box.begin; k < box.end; ++k) r += all[k].r, g += all[k].g, b += all[k].b, n += all[k].count;
    palette.push_back({uint8_t(r / n), uint8_t(g / n), uint8_t(b / n)});
  }
  return palette;
}

// Keeps art colours away from the key, including after 5-6-5 conversion on the device.
Colour avoidKey(Colour c) {
  // Red at 248 or more, green under 4 and blue at 248 or more all become the key after 5-6-5
  // truncation. Raising green to 8 gives a 6-bit green of 2: (250, 2, 252) becomes (250, 8, 252).
  if ((c.r >> 3) == 31 && (c.g >> 2) == 0 && (c.b >> 3) == 31) c.g = 8;
  return c;
}

// A 4 x 4 ordered-dither threshold matrix with values 0..15. The encoder centres it by subtracting
// 8.
const int bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// giflib write callback: it appends each chunk to the Bytes passed to EGifOpen as user data and
// reports the whole length as written.
int writeToBytes(GifFileType* gif, const GifByteType* data, int length) {
  Bytes* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Read position over an in-memory GIF for the giflib read callback.
struct ReadCursor {
  const Bytes* data;
  size_t pos;
};

int readFromBytes(GifFileType* gif, GifByteType* buf, int length) {
  ReadCursor* c = static_cast<ReadCursor*>(gif->UserData);
  // Never copies past the end. A short or zero return lets giflib detect truncated data.
  size_t n = std::min(size_t(length), c->data->size() - c->pos);
  std::memcpy(buf, c->data->data() + c->pos, n);
  c->pos += n;
  return int(n);
}

}  // namespace

bool encodeGif(const std::vector<Raster>& frames, const GifOptions& opt, Bytes& out, std::string& error) {
  out.clear();
  if (frames.empty()) {
    error = "no frames";
    return false;
  }
  int w = frames[0].width(), h = frames[0].height();
  int err = 0;
  // The encoder appends to out through writeToBytes, so out must stay alive until EGifCloseFile.
  GifFileType* gif = EGifOpen(&out, writeToBytes, &err);
  if (!gif) {
    error = "giflib cannot open an encoder";
    return false;
  }
  // Marks the stream as version 89a, which the graphics-control and application extensions need.
  EGifSetGifVersion(gif, true);
  // Screen with 8-bit colour resolution and no global colour table, because every frame carries
  // its own local table.
  bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, nullptr) == GIF_OK;
  if (ok && frames.size() > 1) {
    // Looping animation (the game itself decides how to loop; viewers repeat it).
    const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Loop sub-block: the id 1, then a little-endian loop count of 0, which viewers read as repeat
    // forever.
    const GifByteType loop[] = {1, 0, 0};
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK && EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
  }
  for (size_t f = 0; ok && f < frames.size(); ++f) {
    const Raster& img = frames[f];
    if (img.width() != w || img.height() != h) {
      error = "frames differ in size";
      ok = false;
      break;
    }
    std::vector<Colour> pixels;
    // One flag per pixel in row order. pixels holds only the opaque ones, so the two are walked
    // together later.
    std::vector<uint8_t> opaque(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgba& p = img.at(x, y);
        // Without the transparent option every pixel counts as opaque, whatever its alpha.
        bool solid = !opt.transparent || p.a >= 0.5f;
        opaque[size_t(y) * w + x] = solid;
        if (!solid) continue;
        // Opaque art is flattened onto black where its alpha is partial.
        float a = opt.transparent ? 1.0f : p.a;
        Colour c = avoidKey({to8(p.r * a), to8(p.g * a), to8(p.b * a)});
        if (opt.dither) {
          // An offset in -8..7, halved with truncation to -4..3 before it is added to each
          // channel. The colour is checked against the key again because the shift can move it
          // into the key's range.
          int d = bayer4[y & 3][x & 3] - 8;
          c.r = uint8_t(std::clamp(c.r + d / 2, 0, 255));
          c.g = uint8_t(std::clamp(c.g + d / 2, 0, 255));
          c.b = uint8_t(std::clamp(c.b + d / 2, 0, 255));
          c = avoidKey(c);
        }
        pixels.push_back(c);
      }
    // Art gets at most 255 slots when one index is held for the key, so the palette never exceeds
    // 256 entries.
    int slots = std::clamp(opt.colours, 2, 256) - (opt.transparent ? 1 : 0);
    std::vector<Colour> palette = medianCut(pixels, slots);
    int keyIndex = -1;
    if (opt.transparent) {
      keyIndex = int(palette.size());
      palette.push_back({255, 0, 255});
    }
    // Smallest table size that is a power of two and holds the palette, with at least 2 entries.
    // Five colours give bits = 3 and an 8-entry table whose unused entries are black.
    int bits = 1;
    while ((1 << bits) < int(palette.size())) ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    for (int i = 0; i < (1 << bits); ++i) {
      Colour c = i < int(palette.size()) ? palette[size_t(i)] : Colour{0, 0, 0};
      map->Colors[i] = {c.r, c.g, c.b};
    }
    // Caches the nearest palette index per 6-6-6 bucket (-1 means not yet searched). Later pixels
    // of the same bucket reuse the first pixel's match.
    std::vector<int16_t> lookup(1 << 18, -1);
    // The key entry is left out of the search, so an opaque pixel never maps to the transparent
    // index.
    int artCount = int(palette.size()) - (keyIndex >= 0 ? 1 : 0);
    std::vector<GifByteType> indices(size_t(w) * h);
    size_t next = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
      if (!opaque[i]) {
        indices[i] = GifByteType(keyIndex);
        continue;
      }
      Colour c = pixels[next++];
      uint32_t key = uint32_t(c.r >> 2) << 12 | uint32_t(c.g >> 2) << 6 | uint32_t(c.b >> 2);
      if (lookup[key] < 0) {
        int best = 0;
        long bestD = 1L << 40;
        for (int k = 0; k < artCount; ++k) {
          long dr = c.r - palette[size_t(k)].r, dg = c.g - palette[size_t(k)].g, db = c.b - palette[size_t(k)].b;
          // Squared distance weighted 3 : 4 : 2 for red, green and blue, so green differences
          // count most.
          long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
          if (d < bestD) bestD = d, best = k;
        }
        lookup[key] = int16_t(best);
      }
      indices[i] = GifByteType(lookup[key]);
    }
    GraphicsControlBlock gcb;
    // Frames are left in place, so each full-size frame replaces the one before it.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    // Frames without a listed delay get 0 hundredths.
    gcb.DelayTime = f < opt.delaysCs.size() ? opt.delaysCs[f] : 0;
    gcb.TransparentColor = keyIndex >= 0 ? keyIndex : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    size_t len = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, w, h, false, map) == GIF_OK;
    // Writes one row at a time and stops at the first failure.
    for (int y = 0; ok && y < h; ++y) ok = EGifPutLine(gif, &indices[size_t(y) * w], w) == GIF_OK;
    GifFreeMapObject(map);
  }
  // Closing flushes and frees the encoder even after an earlier failure. A close error also fails
  // the call.
  if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
  // A message set earlier, such as a frame size mismatch, is kept in place of giflib's.
  if (!ok && error.empty()) error = std::string("giflib: ") + GifErrorString(err);
  return ok;
}

bool decodeGif(const Bytes& data, std::vector<DecodedFrame>& frames, std::string& error) {
  frames.clear();
  ReadCursor cur{&data, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&cur, readFromBytes, &err);
  if (!gif) {
    error = std::string("giflib: ") + GifErrorString(err);
    return false;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    error = std::string("giflib: ") + GifErrorString(gif->Error);
    DGifCloseFile(gif, &err);
    return false;
  }
  // One canvas accumulates across frames. Each pushed frame is a copy of it, so a frame shows
  // earlier frames wherever it is transparent.
  Raster canvas(gif->SWidth, gif->SHeight);
  for (int i = 0; i < gif->ImageCount; ++i) {
    SavedImage& si = gif->SavedImages[i];
    GraphicsControlBlock gcb{};
    // Set before reading so a frame without a control block reads as opaque with zero delay.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &gcb);
    // A frame's local table wins over the global one.
    ColorMapObject* map = si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : gif->SColorMap;
    if (!map) {
      error = "frame without colour table";
      DGifCloseFile(gif, &err);
      return false;
    }
    const GifImageDesc& d = si.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        int idx = si.RasterBits[size_t(y) * d.Width + x];
        int cx = d.Left + x, cy = d.Top + y;
        if (!canvas.inside(cx, cy)) continue;
        // Transparent pixels clear the canvas only on the first frame. Later frames leave the
        // pixel beneath untouched.
        if (idx == gcb.TransparentColor) {
          if (i == 0) canvas.at(cx, cy) = {};
          continue;
        }
        // An index beyond the colour table decodes as opaque black.
        GifColorType c = idx < map->ColorCount ? map->Colors[idx] : GifColorType{0, 0, 0};
        canvas.at(cx, cy) = {c.Red / 255.0f, c.Green / 255.0f, c.Blue / 255.0f, 1.0f};
      }
    frames.push_back({canvas, gcb.DelayTime});
    // Restoring to background clears the whole canvas, not just the frame's rectangle, before the
    // next frame draws.
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) canvas.fill({});
  }
  DGifCloseFile(gif, &err);
  if (frames.empty()) {
    error = "no frames";
    return false;
  }
  return true;
}

namespace {
// Extends libjpeg's error manager with a jump target and a buffer for the formatted message. The
// manager must be the first member for the cast in jpegErrorExit to work.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};
// Replaces libjpeg's default exit. It keeps the message and jumps back to the setjmp in the
// calling codec, which then destroys the codec and reports the failure.
void jpegErrorExit(j_common_ptr cinfo) {
  JpegError* e = reinterpret_cast<JpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, e->message);
  longjmp(e->jump, 1);
}
}  // namespace

bool encodeJpeg(const Raster& img, int quality, Bytes& out, std::string& error) {
  jpeg_compress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = jpegErrorExit;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // setjmp returns nonzero when jpegErrorExit jumps back here after a libjpeg error.
  if (setjmp(jerr.jump)) {
    error = std::string("libjpeg: ") + jerr.message;
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // libjpeg allocates and grows mem itself. It is released with free on both the success and the
  // error path.
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = JDIMENSION(img.width());
  cinfo.image_height = JDIMENSION(img.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(size_t(img.width()) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = int(cinfo.next_scanline);
    for (int x = 0; x < img.width(); ++x) {
      const Rgba& p = img.at(x, y);
      // Alpha is multiplied in, which flattens the image onto black because JPEG has no alpha.
      row[size_t(x) * 3] = to8(p.r * p.a);
      row[size_t(x) * 3 + 1] = to8(p.g * p.a);
      row[size_t(x) * 3 + 2] = to8(p.b * p.a);
    }
    JSAMPROW rp = row.data();
    jpeg_write_scanlines(&cinfo, &rp, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Copies the finished stream out before the libjpeg buffer is freed.
  out.assign(mem, mem + size);
  free(mem);
  return true;
}

bool decodeJpeg(const Bytes& data, Raster& image, std::string& error) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = jpegErrorExit;
  if (setjmp(jerr.jump)) {
    error = std::string("libjpeg: ") + jerr.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data.data()), (unsigned long)data.size());
  jpeg_read_header(&cinfo, TRUE);
  // Requesting RGB output makes greyscale files expand to three components, which the x * 3
  // indexing below relies on.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  // Decoded pixels are always opaque.
  image = Raster(int(cinfo.output_width), int(cinfo.output_height));
  std::vector<JSAMPLE> row(size_t(cinfo.output_width) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    int y = int(cinfo.output_scanline);
    JSAMPROW rp = row.data();
    jpeg_read_scanlines(&cinfo, &rp, 1);
    for (int x = 0; x < image.width(); ++x)
      image.at(x, y) = {row[size_t(x) * 3] / 255.0f, row[size_t(x) * 3 + 1] / 255.0f, row[size_t(x) * 3 + 2] / 255.0f, 1};
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

namespace {
void put32be(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
// Writes a chunk as big-endian length, type, body, then CRC-32 over the type and body only.
void pngChunk(Bytes& out, const char* type, const Bytes& body) {
  put32be(out, uint32_t(body.size()));
  Bytes crcPart(type, type + 4);
  crcPart.insert(crcPart.end(), body.begin(), body.end());
  out.insert(out.end(), crcPart.begin(), crcPart.end());
  put32be(out, uint32_t(crc32(0, crcPart.data(), uInt(crcPart.size()))));
}
}  // namespace

Bytes encodePng(const Raster& img, bool alpha) {
  // The fixed PNG signature.
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  put32be(ihdr, uint32_t(img.width()));
  put32be(ihdr, uint32_t(img.height()));
  // IHDR holds bit depth 8, colour type 6 or 2, then compression, filter and interlace methods 0.
  ihdr.insert(ihdr.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});  // 8-bit RGB or RGBA
  pngChunk(out, "IHDR", ihdr);
  Bytes raw;
  for (int y = 0; y < img.height(); ++y) {
    // Each scanline starts with filter type 0 (none).
    raw.push_back(0);
    for (int x = 0; x < img.width(); ++x) {
      const Rgba& p = img.at(x, y);
      if (alpha) {  // straight alpha, as PNG stores it
        raw.insert(raw.end(), {to8(p.r), to8(p.g), to8(p.b), to8(p.a)});
        continue;
      }
      raw.push_back(to8(p.r * p.a));
      raw.push_back(to8(p.g * p.a));
      raw.push_back(to8(p.b * p.a));
    }
  }
  // Sized to zlib's worst case. Shrinking to the returned size leaves a single zlib stream, which
  // is the form IDAT stores.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes z(size);
  compress2(z.data(), &size, raw.data(), uLong(raw.size()), 6);
  z.resize(size);
  pngChunk(out, "IDAT", z);
  pngChunk(out, "IEND", {});
  return out;
}

Bytes encodeWav8(const std::vector<float>& samples, int rate) {
  Bytes b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  uint32_t n = uint32_t(samples.size());
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after this field, including the pad byte of an odd-length data
  // chunk.
  put(36 + n + (n & 1), 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);             // PCM
  put(1, 2);             // mono
  put(uint32_t(rate), 4);
  put(uint32_t(rate), 4);  // bytes per second
  put(1, 2);             // block align
  put(8, 2);             // bits
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(n, 4);
  // Unsigned samples centred on 128: -1 gives 1, 0 gives 128 and 1 gives 255.
  for (float s : samples) b.push_back(uint8_t(std::clamp(int(std::lround(128 + s * 127)), 0, 255)));
  if (n & 1) b.push_back(128);  // RIFF chunks are word aligned
  return b;
}

Bytes encodeWav16(const std::vector<float>& samples, int rate) {
  Bytes b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  // Data length in bytes. Two bytes per sample keeps it even, so no pad byte is needed.
  const uint32_t n = uint32_t(samples.size()) * 2;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put(36 + n, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);                   // PCM
  put(1, 2);                   // mono
  put(uint32_t(rate), 4);
  put(uint32_t(rate) * 2, 4);  // bytes per second
  put(2, 2);                   // block align
  put(16, 2);                  // bits
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(n, 4);
  // Clamped to ±32767 so -1 and 1 are symmetric. The casts keep the two's-complement low 16 bits,
  // which put writes little-endian: -1 becomes 0x8001.
  for (float s : samples) put(uint32_t(uint16_t(int16_t(std::clamp(int(std::lround(s * 32767)), -32767, 32767)))), 2);
  return b;
}

bool writeFileAtomic(const std::string& path, const Bytes& data, std::string& error) {
  std::error_code ec;
  // Errors are ignored here. A missing folder shows up when the temporary file fails to open.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string tmp = path + ".tmp";
  {
    // The inner scope closes and flushes the stream before the rename.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) {
      error = "cannot write " + tmp;
      return false;
    }
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!f) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  // The target is replaced only after the whole temporary file was written, so a failed write
  // leaves the old file intact.
  fs::rename(tmp, path, ec);
  if (ec) {
    error = "cannot rename " + tmp + ": " + ec.message();
    return false;
  }
  return true;
}

bool readFile(const std::string& path, Bytes& data) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  // Reads the whole file. An empty file succeeds with empty data.
  data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

bool writeZip(const std::string& path, const std::vector<std::pair<std::string, const Bytes*>>& entries,
              std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string tmp = path + ".tmp";
  // Clears a leftover temporary archive before creating a new one.
  fs::remove(tmp, ec);
  zipFile zf = zipOpen64(tmp.c_str(), APPEND_STATUS_CREATE);
  if (!zf) {
    error = "cannot create " + tmp;
    return false;
  }
  bool ok = true;
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    // A fixed date keeps archives byte-identical from build to build.
    info.tmz_date.tm_year = 2026;
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;
    // With dosDate at zero, minizip builds the entry time from tmz_date.
    info.dosDate = 0;
    // Each entry is deflated at level 9. The loop stops at the first entry that fails to open,
    // write or close.
    if (zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) != ZIP_OK ||
        zipWriteInFileInZip(zf, data->data(), unsigned(data->size())) != ZIP_OK || zipCloseFileInZip(zf) != ZIP_OK) {
      error = "cannot add " + name + " to " + tmp;
      ok = false;
      break;
    }
  }
  // The archive is closed even after a failed entry. The first error message is kept.
  if (zipClose(zf, nullptr) != ZIP_OK && ok) {
    error = "cannot close " + tmp;
    ok = false;
  }
  // On failure the temporary file is removed and the existing target is left untouched.
  if (!ok) {
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    error = "cannot rename " + tmp + ": " + ec.message();
    return false;
  }
  return true;
}
