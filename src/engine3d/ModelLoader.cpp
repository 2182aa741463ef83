// The 3DS chunk walker. Entered chunks are tracked on a stack with their end positions, so
// a chunk's children are clipped to it and state that belongs to a chunk (the current mesh,
// the current material) ends with it.
#include "engine3d/ModelLoader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine3d/MaterialTexture.h"
#include "engine3d/ModelHost.h"
#include "platform/Types.h"

// Reading stops at the terminator, at end, or at the end of the data, whichever comes first, so
// the position lands just past the string or at end. Bytes beyond limit - 1 are consumed but not
// kept; with the default limit of 30, at most 29 characters are returned.
os::WString ModelStream::readString(size_t end, size_t limit) {
  if (end > size_) end = size_;
  std::string bytes;
  while (position_ < end) {
    uint8_t c = data_[position_++];
    if (c == 0) break;
    if (bytes.size() + 1 < limit) bytes += char(c);
  }
  return os::fromCp1252(bytes);
}

namespace {

// These are the two-byte ids found in chunk headers. Any id not listed here is passed over by
// seeking to the end of its chunk.
enum ChunkId : uint16_t {
  kChunkMain = 0x4D4D,
  kChunkEditor = 0x3D3D,
  kChunkNamedObject = 0x4000,
  kChunkTriangleMesh = 0x4100,
  kChunkVertexList = 0x4110,
  kChunkFaceList = 0x4120,
  kChunkFaceMaterial = 0x4130,
  kChunkTextureCoords = 0x4140,
  kChunkMaterialBlock = 0xAFFF,
  kChunkMaterialName = 0xA000,
  kChunkDiffuse = 0xA020,
  kChunkSelfIllumination = 0xA080,
  kChunkShininess = 0xA040,
  kChunkShininessStrength = 0xA041,
  kChunkTransparency = 0xA050,
  kChunkTwoSided = 0xA081,
  kChunkWire = 0xA085,
  kChunkShading = 0xA100,
  kChunkTextureMap = 0xA200,
  kChunkOpacityMap = 0xA210,
  kChunkReflectionMap = 0xA220,
  kChunkColourFloat = 0x0010,
  kChunkColour24 = 0x0011,
  kChunkPercentInt = 0x0030,
  kChunkPercentFloat = 0x0031,
};

// A header is a 16-bit id followed by a 32-bit length, and that length counts the header itself.
constexpr size_t kHeaderSize = 6;

// An entered chunk whose children are still being read. Its end has already been clipped to its
// parent's end.
struct OpenChunk {
  uint16_t id;
  size_t end;
};

// Makes one pass over a stream. run() reads the main chunk, then repeatedly reads a header inside
// the innermost open chunk and dispatches it to handle(). State such as mesh_ and material_
// belongs to the open chunk that set it up and is cleared when that chunk closes.
class Parser {
 public:
  Parser(ModelStream& stream, TextureSource* textures, os::WStringView textureFolder)
      : in_(stream), textures_(textures), folder_(textureFolder) {}

  std::unique_ptr<Group3D> run(float radius, const char16_t* wanted, const char16_t* unwanted);

 private:
  // Reads a chunk header no further than limit; its end is clipped to limit.
  bool readHeader(size_t limit, uint16_t& id, size_t& end);
  void closeChunksEndingBefore(size_t position);
  void handle(uint16_t id, size_t end);
  void enter(uint16_t id, size_t end) { open_.push_back(OpenChunk{id, end}); }

  void readVertices(size_t end);
  void readFaces(size_t end);
  void readFaceMaterial(size_t end);
  void readTextureCoordinates(size_t end);
  uint32_t readColour(size_t end);
  int readPercentage(size_t end);
  MaterialTexture* readMap(size_t end);
  void finish();

  ModelStream& in_;
  TextureSource* textures_;
  os::WString folder_;
  // Built up during run() and handed to the caller at the end. Meshes and materials are added as
  // their chunks appear.
  std::unique_ptr<Group3D> model_;
  std::vector<OpenChunk> open_;
  os::WString objectName_;
  // Points at a mesh owned by model_. It is null outside a triangle-mesh chunk, which is what
  // keeps list chunks from being read outside a mesh.
  Mesh* mesh_ = nullptr;
  std::shared_ptr<Material> material_;
  // Only the first name chunk of a block registers the material, so a repeated name chunk does not
  // add it twice.
  bool materialAdded_ = false;
  // Meshes whose vertex list hit the limit. finish() removes them once parsing is over, when mesh_
  // no longer points at any of them.
  std::vector<Mesh*> oversized_;
};

// Fails when fewer than six bytes remain before limit, when the data ends, or when the stated
// length is shorter than a header. Example: with start 100 and limit 150, a length of 80 gives end
// 150 (clipped) and a length of 20 gives end 120.
bool Parser::readHeader(size_t limit, uint16_t& id, size_t& end) {
  size_t start = in_.position();
  // Comparing before subtracting avoids unsigned wraparound when the position is already past
  // limit.
  if (limit < start || limit - start < kHeaderSize) return false;
  uint32_t length = 0;
  if (!in_.readU16(id) || !in_.readU32(length)) return false;
  if (length < kHeaderSize) return false;  // a chunk cannot be shorter than its header
  end = (length > limit - start) ? limit : start + length;
  return true;
}

// Nested chunks often end at the same byte, so several can close in one call. Closing a mesh or
// material block clears the state it set up.
void Parser::closeChunksEndingBefore(size_t position) {
  while (!open_.empty() && position >= open_.back().end) {
    uint16_t id = open_.back().id;
    open_.pop_back();
    if (id == kChunkTriangleMesh) mesh_ = nullptr;
    if (id == kChunkMaterialBlock) {
      material_.reset();
      materialAdded_ = false;
    }
  }
}

// Each vertex takes 12 bytes (three floats), and the count is trusted only as far as the chunk has
// room. Example: a count of 1000 with 6000 bytes left reads 500 vertices.
void Parser::readVertices(size_t end) {
  uint16_t count = 0;
  if (!in_.readU16(count)) return;
  size_t available = (end - in_.position()) / 12;
  size_t n = count < available ? count : available;
  // The exact room: a track's vertices are hundreds of kilobytes, and growing by
  // doubling would keep up to half of that unused for the whole race.
  mesh_->vertices.reserve(std::min(mesh_->vertices.size() + n, size_t(kMaxMeshVertices)));
  for (size_t i = 0; i < n; ++i) {
    float x = 0, y = 0, z = 0;
    in_.readFloat(x);
    in_.readFloat(y);
    in_.readFloat(z);
    // The remaining vertices go unread; handle() then seeks to the chunk's end.
    if (mesh_->vertices.size() >= size_t(kMaxMeshVertices)) {
      // Face indices are signed 16-bit: such a mesh cannot be drawn and is dropped.
      oversized_.push_back(mesh_);
      return;
    }
    // Texture coordinates start at 0 and are filled in by a later coordinate chunk.
    mesh_->addVertex(-x, z, -y, 0, 0);
  }
}

// Each face is 8 bytes: three vertex indices and a flags word that is read and discarded. finish()
// removes faces whose indices the mesh does not have.
void Parser::readFaces(size_t end) {
  uint16_t count = 0;
  if (!in_.readU16(count)) return;
  size_t available = (end - in_.position()) / 8;
  size_t n = count < available ? count : available;
  mesh_->faces.reserve(mesh_->faces.size() + n);
  for (size_t i = 0; i < n; ++i) {
    uint16_t a = 0, b = 0, c = 0, flags = 0;
    in_.readU16(a);
    in_.readU16(b);
    in_.readU16(c);
    in_.readU16(flags);
    mesh_->addFace(a, b, c);
  }
}

// Only the name is read; handle() skips the rest of the chunk. The material therefore applies to
// the whole mesh, and with several such chunks the last one stays.
void Parser::readFaceMaterial(size_t end) {
  os::WString name = in_.readString(end);
  mesh_->material = model_->findMaterial(name);
}

// Coordinates pair with vertices by position, so no more are applied than the mesh has vertices.
// The v value is stored as 1 - v, so 0.25 becomes 0.75.
void Parser::readTextureCoordinates(size_t end) {
  uint16_t count = 0;
  if (!in_.readU16(count)) return;
  size_t available = (end - in_.position()) / 8;
  size_t n = count < available ? count : available;
  if (n > mesh_->vertices.size()) n = mesh_->vertices.size();
  for (size_t i = 0; i < n; ++i) {
    float u = 0, v = 0;
    in_.readFloat(u);
    in_.readFloat(v);
    mesh_->vertices[i].u = toFixed(u);
    mesh_->vertices[i].v = toFixed(1.0f - v);
  }
}

// The colour is held in one sub-chunk. Bytes are packed as 0xRRGGBB, and floats are scaled to
// 0..255 and rounded; for example (1, 0.5, 0) gives 255, 128, 0, which is 0xFF8000. Any other
// sub-chunk id, or too few bytes, gives 0.
uint32_t Parser::readColour(size_t end) {
  uint16_t id;
  size_t subEnd;
  if (!readHeader(end, id, subEnd)) return 0;
  if (id == kChunkColour24 && subEnd - in_.position() >= 3) {
    uint8_t r = 0, g = 0, b = 0;
    in_.readU8(r);
    in_.readU8(g);
    in_.readU8(b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
  }
  if (id == kChunkColourFloat && subEnd - in_.position() >= 12) {
    float c[3] = {0, 0, 0};
    for (float& k : c) in_.readFloat(k);
    uint32_t rgb = 0;
    for (float k : c) rgb = (rgb << 8) | (uint32_t(truncToInt(double(k * 255.0f + 0.5f))) & 0xFF);
    return rgb;
  }
  return 0;
}

// The result is on a 0..255 scale. The integer form is a percent, so 50 gives 50 * 255 / 100 =
// 127. The float form is a fraction, so 0.5 gives 127 after truncation.
int Parser::readPercentage(size_t end) {
  uint16_t id;
  size_t subEnd;
  if (!readHeader(end, id, subEnd)) return 0;
  if (id == kChunkPercentInt && subEnd - in_.position() >= 2) {
    uint16_t p = 0;
    in_.readU16(p);
    return int(p) * 255 / 100;
  }
  if (id == kChunkPercentFloat && subEnd - in_.position() >= 4) {
    float f = 0;
    in_.readFloat(f);
    return truncToInt(double(f * 255.0f));
  }
  return 0;
}

// The first sub-chunk is skipped whatever it is, and the second is taken as the file name. The
// texture is acquired relative to the model's folder; without a source or a name the result is
// null.
MaterialTexture* Parser::readMap(size_t end) {
  uint16_t id;
  size_t subEnd;
  if (!readHeader(end, id, subEnd)) return nullptr;  // the strength percentage: ignored
  in_.seek(subEnd);
  if (!readHeader(end, id, subEnd)) return nullptr;  // the map name, whatever its id
  os::WString name = in_.readString(subEnd);
  if (textures_ == nullptr || name.empty()) return nullptr;
  return textures_->acquire(folder_, name);
}

// Container chunks are entered, so the loop reads their children next. Leaf chunks are read and
// then passed over to their end.
void Parser::handle(uint16_t id, size_t end) {
  switch (id) {
    case kChunkMain:
    case kChunkEditor:
      enter(id, end);
      return;
    case kChunkNamedObject:
      objectName_ = in_.readString(end);
      // This clearing means nothing read under a new object can attach to the previous object's
      // mesh.
      mesh_ = nullptr;
      enter(id, end);
      return;
    case kChunkTriangleMesh:
      // The mesh takes the name of the last named object read.
      mesh_ = model_->addMesh(objectName_);
      enter(id, end);
      return;
    case kChunkVertexList:
      if (mesh_) readVertices(end);
      break;
    case kChunkFaceList:
      if (mesh_) {
        readFaces(end);
        enter(id, end);  // the material groups and smoothing groups follow inside
        return;
      }
      break;
    case kChunkFaceMaterial:
      if (mesh_) readFaceMaterial(end);
      break;
    case kChunkTextureCoords:
      if (mesh_) readTextureCoordinates(end);
      break;
    // Each block gets a fresh material, which joins the model only when its name chunk is seen.
    case kChunkMaterialBlock:
      material_ = std::make_shared<Material>();
      materialAdded_ = false;
      enter(id, end);
      return;
    case kChunkShininess:
      enter(id, end);  // its percentage is then passed over as an unknown chunk
      return;
    default:
      break;
  }
  // Material sub-chunks take effect only while a block is open, because material_ is reset when
  // the block closes.
  if (material_) {
    switch (id) {
      case kChunkMaterialName: {
        os::WString name = in_.readString(end);
        if (!materialAdded_) {
          model_->addMaterial(name, material_);
          materialAdded_ = true;
        }
        break;
      }
      case kChunkDiffuse: material_->colour = readColour(end); break;
      case kChunkSelfIllumination: material_->selfIllumination = readColour(end); break;
      case kChunkShininessStrength: material_->specularLevel = readPercentage(end); break;
      case kChunkTransparency: material_->transparency = readPercentage(end); break;
      case kChunkTwoSided: material_->twoSided = 1; break;
      case kChunkWire: material_->wire = 1; break;
      case kChunkShading: {
        uint16_t shading = 0;
        // Only a shading value of 1 marks the material flat; other values leave the flag as it
        // was.
        if (end - in_.position() >= 2 && in_.readU16(shading) && shading == 1) material_->flat = 1;
        break;
      }
      case kChunkTextureMap: material_->texture = readMap(end); break;
      case kChunkOpacityMap: material_->alphaTexture = readMap(end); break;
      case kChunkReflectionMap: material_->reflectionMap = readMap(end); break;
      default: break;
    }
  }
  // Landing on the chunk's end means a reader that stopped early, or trailing data, cannot shift
  // the next header. seek() clamps this to the data's size.
  in_.seek(end);
}

// Runs after the whole file has been read, when every mesh and material exists.
void Parser::finish() {
  // Drop meshes that cannot be indexed, and faces that name vertices the mesh lacks.
  for (Mesh* mesh : oversized_) {
    for (size_t i = 0; i < model_->meshes.size(); ++i) {
      if (model_->meshes[i].get() == mesh) {
        model_->meshes.erase(model_->meshes.begin() + long(i));
        break;
      }
    }
  }
  for (auto& mesh : model_->meshes) {
    std::vector<MeshFace>& faces = mesh->faces;
    size_t kept = 0;
    for (size_t i = 0; i < faces.size(); ++i)
      if (mesh->faceIsValid(faces[i])) faces[kept++] = faces[i];
    faces.resize(kept);
  }
  // The mismatch message is shown once for each mismatched material and does not stop the load.
  // applyColourKey() runs for every material.
  for (size_t i = model_->materials.size(); i-- > 0;) {
    Material& material = *model_->materials[i];
    if (material.texture && material.alphaTexture &&
        (material.texture->width() != material.alphaTexture->width() ||
         material.texture->height() != material.alphaTexture->height())) {
      showModelMessage(u"The alpha channel texture does not match original texture in deminsion.", u"Error",
                       os::MB_OK | os::MB_ICONINFORMATION);
    }
    material.applyColourKey();
  }
}

// Returns null only when the first header is not the main chunk. A file damaged later still yields
// what was read before the damage.
std::unique_ptr<Group3D> Parser::run(float radius, const char16_t* wanted, const char16_t* unwanted) {
  uint16_t id = 0;
  size_t end = 0;
  if (!readHeader(in_.size(), id, end) || id != kChunkMain) {
    showModelMessage(u"Error: this is not a valid 3DS file.", u"Error", os::MB_OK | os::MB_ICONEXCLAMATION);
    return nullptr;
  }
  model_.reset(new Group3D());
  // The main chunk sits at the bottom of the stack, and the loop ends when it closes.
  enter(id, end);
  for (;;) {
    closeChunksEndingBefore(in_.position());
    if (open_.empty()) break;
    size_t limit = open_.back().end;
    size_t start = in_.position();
    // Fewer than six bytes cannot hold a header. Skipping them lets the next pass close this
    // chunk.
    if (limit - start < kHeaderSize) {
      in_.seek(limit);  // a few stray bytes at the end of a chunk
      continue;
    }
    if (!readHeader(limit, id, end) || id == 0) break;  // damaged or finished
    handle(id, end);
    if (in_.position() <= start) break;  // cannot happen with valid lengths; never loop
  }
  finish();
  // Dropped meshes and faces are already gone at this point, so they take no part in normalizing.
  model_->normalize(radius, wanted, unwanted);
  return std::move(model_);
}

}  // namespace

std::unique_ptr<Group3D> parseModel(ModelStream& stream, float radius, const char16_t* wanted,
                                    const char16_t* unwanted, TextureSource* textures,
                                    os::WStringView textureFolder) {
  Parser parser(stream, textures, textureFolder);
  return parser.run(radius, wanted, unwanted);
}

// The path is the page folder, a backslash, then the name, and any subfolder in the name is moved
// into the folder so that textures are looked up beside the model. Example: folder "pages" and
// name "\cars\red.3ds" give folder "pages\cars\" and path "pages\cars\red.3ds".
std::unique_ptr<Group3D> loadModelFile(os::WStringView pageFolder, os::WStringView fileName, float radius,
                                       TextureSource* textures, const char16_t* wanted, const char16_t* unwanted) {
  os::WString folder(pageFolder);
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  os::WStringView name = fileName;
  if (!name.empty() && name.front() == u'\\') name.remove_prefix(1);
  size_t slash = name.rfind(u'\\');
  if (slash != os::WStringView::npos) {
    folder += os::WString(name.substr(0, slash + 1));
    name.remove_prefix(slash + 1);
  }
  os::WString path = folder + os::WString(name);
  std::vector<uint8_t> data;
  // The read goes through the replaceable reader in ModelHost. On failure the full path is
  // reported and nothing is parsed.
  if (!readModelFile(path, data)) {
    os::WString text = u"Error: can not find the 3DS file '" + path + u"'";
    showModelMessage(text, u"Error", os::MB_OK | os::MB_ICONEXCLAMATION);
    return nullptr;
  }
  ModelStream stream(data.data(), data.size());
  return parseModel(stream, radius, wanted, unwanted, textures, folder);
}
