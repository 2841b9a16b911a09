// The editable model file reader: one level record (header, points,
// normals, faces, tags and resolution) becomes a level's vertex table,
// faces with their properties, named selections and properties, masses,
// key-frame phases and second texture-coordinate set. Every count and
// index is checked against the data before it sizes or indexes anything.
#include "lib/Shape/shapeFile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeProcess.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/txtBank.hpp"

namespace EditableModel {

// Translates a point's flag word from the file into the clip mask used by vertices. The low six
// bits (0x3F) are set in every result, and a word with none of the used bits yields just those.
// Within each else-if chain the first match wins, so at most one value per group is taken.
uint32_t ClipFlagsOfPoint(uint32_t f) {
  if ((f & UsedPointFlags) == 0) return 0x3F;
  uint32_t clip = 0x3F;
  if (f & 0x1) clip |= 0x100;
  else if (f & 0x2) clip |= 0x200;
  else if (f & 0x4) clip |= 0x400;
  else if (f & 0x8) clip |= 0x800;
  if (f & 0x100) clip |= 0x1000;
  else if (f & 0x200) clip |= 0x2000;
  // The test order is 0x10, 0x40, 0x80, 0x20, not numeric: a word with both 0x40 and 0x20 gets
  // 0x0CB00000.
  if (f & 0x10) clip |= 0x0C800000;
  else if (f & 0x40) clip |= 0x0CB00000;
  else if (f & 0x80) clip |= 0x0CA00000;
  else if (f & 0x20) clip |= 0x0C900000;
  if (f & 0x1000) clip |= 0x4000;
  else if (f & 0x2000) clip |= 0x8000;
  // Bits 16-23 of the word move to bits 20-27, for example 0x00050000 becomes 0x00500000. They are
  // OR-ed into the same field the chain above may have filled.
  clip |= ((f >> 16) & 0xFF) << 20;
  return clip;
}

// Splits a face's flag word into a user value, laid out like bits 20-27 of the clip mask, and
// section flags. Both outputs are zeroed first, so they are defined even on the early return.
void FaceFlagsOfWord(uint32_t f, uint32_t &userValue, uint32_t &special) {
  userValue = 0;
  special = 0;
  if ((f & UsedFaceFlags) == 0) return;
  if (f & 0x1) userValue = 0x0C800000;
  else if (f & 0x2) userValue = 0x0C900000;
  else if (f & 0x4) userValue = 0x0CB00000;
  if (f & 0x8) special |= 0x40;
  if (f & 0x10) special |= 0x20;
  // Any of the top seven bits being set makes the word exceed 0x01FFFFFF, and that number then
  // replaces the value chosen above: 0x06000000 gives 3, stored as 0x00300000.
  if (f > 0x01FFFFFF) userValue = (f >> 25) << 20;
  // Bits 8-9 move to bits 26-27, so 0x300 becomes 0x0C000000. Read later keeps these bits for the
  // level when all its faces share them.
  special |= ((f >> 8) & 3) << 26;
}

// Combines a point's clip mask with the user value of the face that uses it, so one point can
// yield different vertices on different faces. A face value of zero leaves the point's own field
// alone.
uint32_t CornerClipFlags(uint32_t clip, uint32_t faceUserValue) {
  constexpr uint32_t UserField = 0x0FF00000;
  if (faceUserValue != 0) {
    uint32_t field = clip & UserField;
    // Two point values shift the face value instead of giving way to it: a point field of
    // 0x0C800000 with a face value of 0x0C900000 gives 0x0DD00000.
    uint32_t value = field == 0x0C800000 ? faceUserValue + 0x01400000
                     : field == 0x0C900000 ? faceUserValue + 0x02800000
                                           : faceUserValue;
    clip = (clip & ~UserField) | (value & UserField);
  }
  uint32_t fog = clip & 0xC000;
  // With exactly one of the two bits set, bit 0x2 is removed from the mask: 0x403F becomes 0x403D.
  if (fog == 0x4000 || fog == 0x8000) clip &= ~0x2u;
  return clip;
}

bool IsPlainPaaName(const char *name) {
  if (!name || strstr(name, "\\000")) return false;
  std::string_view text(name);
  if (stricmp(FileExtension(name), ".paa") != 0) return false;
  size_t extension = ExtensionStart(text);
  size_t base = FileNameStart(text);
  // The length test keeps the comparison inside the base name; a base of two characters, as in
  // co.paa, is never compared.
  if (extension - base >= 3 && strnicmp(name + extension - 3, "_co", 3) == 0) return false;
  return true;
}

} // namespace EditableModel

using namespace EditableModel;

// Tests just the listed vertices and returns the lowest matching index, or -1. Taking the lowest
// makes the order of candidates irrelevant: if 7 and 3 both match, the result is 3. Indices
// outside the table are skipped.
int VertexTable::FindEqualAmong(const VertexData &vertex, const int *candidates, int count, float posTolerance,
                                float normTolerance) const {
  // Coordinates are compared in packed form, so the set's range must have been initialised before
  // the first search.
  UVPair uv = _texCoord[0].Pack(vertex.u, vertex.v);
  UVPair uv2 = vertex.hasUV2 ? _texCoord[1].Pack(vertex.u2, vertex.v2) : UVPair{};
  float pos2 = posTolerance * posTolerance, norm2 = normTolerance * normTolerance;
  int best = -1;
  for (int k = 0; k < count; ++k) {
    int i = candidates[k];
    if (i >= 0 && i < _nVertex && (best < 0 || i < best) && Matches(i, vertex, uv, uv2, pos2, norm2)) best = i;
  }
  return best;
}

namespace {

constexpr const char *ReaderSource = "lib/Shape/shapeFile";
constexpr int LineSecondSetSize = 1294;
constexpr int MaxRepairReports = 5;
constexpr int P3DMFaceBytes = 72 + 2; // body, flags and two empty names
// A 32-byte texture field, the 68-byte body and a 4-byte flag word make 104. SP3D faces have no
// flag word, which leaves 100. Read uses these sizes to judge the face count.
constexpr int SP3XFaceBytes = 104;
constexpr int SP3DFaceBytes = 100;
constexpr int FixedTextureBytes = 32;
constexpr int PropertyFieldBytes = 64;
constexpr float InvalidUV = 100000.0f;
// Beyond this limit a coordinate is reported but kept, whereas one at or beyond InvalidUV is
// replaced by zero.
constexpr float BigUV = 100.0f;
constexpr float SuspiciousUV2 = 50.0f;

struct Corner {
  int32_t point = 0, normal = 0;
  float u = 0, v = 0;
};
// One face as stored, before vertices are made. Forms without a flag word leave flags at 0, and
// material is filled only for P3DM.
struct FileFace {
  int32_t n = 0;
  Corner corners[4];
  uint32_t flags = 0;
  RString texture, material;
};

// Reads exactly n bytes; false on a short read.
bool ReadBytes(QIStream &in, void *dst, int n) { return in.Read(dst, n) == n; }
// The four bytes are copied as they stand, so the file's byte order must match the host's.
bool ReadInt(QIStream &in, int32_t &value) { return ReadBytes(in, &value, 4); }
bool ReadFloat(QIStream &in, float &value) { return ReadBytes(in, &value, 4); }

uint32_t BytesLeft(QIStream &in) {
  uint32_t size = in.DataSize(), at = in.TellG();
  // A position past the end counts as nothing left; a plain unsigned subtraction would wrap to a
  // huge number and defeat the size checks built on it.
  return at < size ? size - at : 0;
}

// Skips n bytes; false when fewer are left.
bool SkipBytes(QIStream &in, int64_t n) {
  if (n < 0 || n > int64_t(BytesLeft(in))) return false;
  in.SeekG(in.TellG() + uint32_t(n));
  return true;
}

RString LowerName(const char *text) {
  std::string lower = AsciiLowerCopy(text);
  return RString(lower.c_str());
}

// strnlen stops at the field size, so a name that fills its field without a terminating zero is
// still read correctly.
RString FixedName(const char *field, int size) { return LowerName(std::string(field, strnlen(field, size)).c_str()); }

// The limit itself is excluded: 100000 is invalid, 99999 is accepted. NaN and infinity fail the
// finite test.
bool ValidUV(float u, float v) {
  return std::isfinite(u) && std::isfinite(v) && std::fabs(u) < InvalidUV && std::fabs(v) < InvalidUV;
}

// The per-level state of one reading.
class LevelReader {
public:
  // Level, stream and masses are held by reference and must outlive the reader. The face lists
  // only grow during a reading, so a reader serves one level.
  LevelReader(Shape &level, QIStream &in, bool reverse, int version, int special, AutoArray<float> &masses,
              const LODShape *model, int levelIndex)
      : _level(level), _in(in), _reverse(reverse), _version(version), _special(special), _masses(masses),
        _model(model), _levelIndex(levelIndex) {}

  float Read();

private:
  const char *ModelName() const { return _model ? _model->GetName() : ""; }
  const char *ResolutionText() const {
    return _model && _levelIndex >= 0 && _levelIndex < _model->NLevels()
               ? LevelResolutionName(_model->Resolution(_levelIndex))
               : "";
  }
  // A report line that sets the warning mark.
  void Report(const char *format, ...) ES_PRINTF_FORMAT(2, 3) {
    va_list args;
    va_start(args, format);
    LogReportLineV(format, args);
    va_end(args);
    _level.SetLoadWarnings(true);
  }
  // A repair report inside the level's shared budget.
  void RepairReport(const char *format, ...) ES_PRINTF_FORMAT(2, 3) {
    // The mark is set before the budget is checked, so a sixth repair still flags the level
    // although it is not logged. The counter keeps running because Read tests it later.
    _level.SetLoadWarnings(true);
    if (_repairReports++ >= MaxRepairReports) return;
    va_list args;
    va_start(args, format);
    LogReportLineV(format, args);
    va_end(args);
  }
  // Drops whatever the level has gained so far. The constant false lets the reading steps return
  // this call directly.
  bool Fail() {
    ShowWarningMessage("Bad object.");
    _level.Clear();
    return false;
  }

  bool ReadHeader();
  bool ReadPoints();
  bool ReadNormals();
  bool ReadFaces();
  bool ReadFace(int index, FileFace &face);
  bool BuildFaces();
  bool AddUnusedPoints();
  bool ReadTags();
  void ReadSelection(const RString &name, int32_t size);
  bool ReadSecondSet(int32_t size);
  Texture *FaceTexture(const RString &name);
  bool TooManyVertices() {
    ShowWarningMessage("Error: %s: Too many vertices", ModelName());
    _level.SetLoadWarnings(true);
    return false;
  }

  Shape &_level;
  QIStream &_in;
  bool _reverse;
  int _version;
  // Bit 1 replaces each normal by (0,1,0). Bit 2 zeroes the first coordinate set, forces the clamp
  // flag on sections and empties the second set. Any non-zero value also skips the final vertex
  // sort.
  int _special;
  AutoArray<float> &_masses;
  const LODShape *_model;
  int _levelIndex;

  uint32_t _levelStart = 0;
  // The magic found by ReadHeader; it decides whether points carry flags, how long a face record
  // is and where its names stand.
  uint32_t _form = 0;
  int32_t _nPoints = 0, _nNormals = 0, _nFaces = 0;
  int _repairReports = 0;
  std::vector<Vector3P> _points, _normals;
  std::vector<uint32_t> _pointClip;
  std::vector<bool> _pointHidden;
  std::vector<FileFace> _fileFaces;
  // Per first-pass face, its vertices in file order; per level face (pass
  // copies included), the file face it came from.
  std::vector<std::vector<int>> _faceVertices;
  std::vector<int> _fileFaceOfFace;
  // Runs parallel to _faceProps and _fileFaceOfFace. The first _nFaces entries match the file's
  // faces one to one; copies for further material passes follow them.
  std::vector<Poly> _faces;
  std::vector<SectionProperties> _faceProps;
  AutoArray<Ref<Texture>> _textures;
  // ReadSelection returns nothing, so it signals a stream failure here; the tag loop stops on it
  // and Read then refuses the level.
  bool _failed = false;
};

// Tries the 28-byte header first and falls back to the 16-byte SP3D one. It leaves the stream at
// the first point record and the three counts unchecked; Read must check them before anything is
// sized.
bool LevelReader::ReadHeader() {
  _levelStart = _in.TellG();
  char header[28] = {};
  bool read = ReadBytes(_in, header, 28);
  uint32_t magic;
  memcpy(&magic, header, 4);
  if (read && (magic == MagicSP3X || magic == MagicP3DM)) {
    int32_t headerSize, levelVersion;
    memcpy(&headerSize, header + 4, 4);
    memcpy(&levelVersion, header + 8, 4);
    memcpy(&_nPoints, header + 12, 4);
    memcpy(&_nNormals, header + 16, 4);
    memcpy(&_nFaces, header + 20, 4);
    if (magic == MagicP3DM && levelVersion != LevelVersion) Report("Unsupported version %x", levelVersion);
    _form = magic;
    if (headerSize < 0 || uint32_t(headerSize) > _in.DataSize() - _levelStart) return Fail();
    // The stored size counts from the start of the level, so a header longer than the 28 bytes
    // read here is stepped over whole.
    _in.SeekG(_levelStart + uint32_t(headerSize));
    return true;
  }
  // The first attempt may have consumed up to 28 bytes, or failed because the level is shorter
  // than that, so the older form is read again from the level's start.
  _in.SeekG(_levelStart);
  char small[16] = {};
  read = ReadBytes(_in, small, 16);
  memcpy(&magic, small, 4);
  if (!read || magic != MagicSP3D) {
    char text[5] = {};
    // The fifth byte stays zero and terminates the text. If even 16 bytes were missing, the bytes
    // from the first attempt are shown instead.
    memcpy(text, read ? small : header, 4);
    ShowWarningMessage("Bad file format (%s).", text);
    return false;
  }
  _form = MagicSP3D;
  memcpy(&_nPoints, small + 4, 4);
  memcpy(&_nNormals, small + 8, 4);
  memcpy(&_nFaces, small + 12, 4);
  return true;
}

// Fills three lists indexed by point number. SP3D points have no flag word, so theirs stays 0 and
// gives the plain 0x3F mask.
bool LevelReader::ReadPoints() {
  bool flags = _form != MagicSP3D;
  _points.resize(size_t(_nPoints));
  _pointClip.assign(size_t(_nPoints), 0x3F);
  _pointHidden.assign(size_t(_nPoints), false);
  for (int i = 0; i < _nPoints; ++i) {
    float xyz[3];
    uint32_t word = 0;
    if (!ReadBytes(_in, xyz, 12) || (flags && !ReadBytes(_in, &word, 4))) return false;
    if (word & InvalidPointFlags) {
      RepairReport("Point %d: Invalid point flags %x.", i, word);
      // One invalid bit discards the whole word, including a hidden mark.
      word = 0;
    }
    Vector3P p(xyz[0], xyz[1], xyz[2]);
    // Negating X and Z is a half turn about Y, so (1,2,3) becomes (-1,2,-3). It is a rotation, not
    // a mirror, so winding is unaffected. Normals and key-frame positions get the same turn and
    // stay consistent with the points.
    if (_reverse) p = Vector3P(-p.X(), p.Y(), -p.Z());
    _points[size_t(i)] = p;
    _pointClip[size_t(i)] = ClipFlagsOfPoint(word);
    _pointHidden[size_t(i)] = (word & HiddenPoint) != 0;
  }
  return true;
}

bool LevelReader::ReadNormals() {
  _normals.resize(size_t(_nNormals));
  for (int i = 0; i < _nNormals; ++i) {
    float xyz[3];
    if (!ReadBytes(_in, xyz, 12)) return false;
    Vector3P n(xyz[0], xyz[1], xyz[2]);
    if (_reverse) n = Vector3P(-n.X(), n.Y(), -n.Z());
    // The normal is replaced after its bytes are read, so the stream still advances to the face
    // records.
    if (_special & 1) n = Vector3P(0, 1, 0);
    _normals[size_t(i)] = n;
  }
  return true;
}

// Reads one face record and checks its indices, so later steps can index points and normals
// without testing again. The texture comes before the body as a fixed field in SP3X and SP3D; in
// P3DM both names follow the flags as strings.
bool LevelReader::ReadFace(int index, FileFace &face) {
  char texture[FixedTextureBytes];
  if (_form != MagicP3DM && !ReadBytes(_in, texture, FixedTextureBytes)) return false;
  // One corner count, then four corners of four words each. Triangles store the fourth corner too,
  // but just the first n corners are checked. Corner 2, for example, occupies words 9 to 12.
  int32_t body[17];
  if (!ReadBytes(_in, body, 68)) return false;
  face.n = body[0];
  // A corner count or index outside its table would read or index past
  // the tables: the level is refused like a stream failure.
  if (face.n < 3 || face.n > 4) return false;
  for (int c = 0; c < 4; ++c) {
    Corner &corner = face.corners[c];
    corner.point = body[1 + 4 * c];
    corner.normal = body[2 + 4 * c];
    // The coordinates are floats lying in an integer array; memcpy takes their bits without a
    // numeric conversion.
    memcpy(&corner.u, &body[3 + 4 * c], 4);
    memcpy(&corner.v, &body[4 + 4 * c], 4);
    if (c < face.n && (corner.point < 0 || corner.point >= _nPoints || corner.normal < 0 ||
                       corner.normal >= _nNormals))
      return false;
  }
  if (_form != MagicSP3D && !ReadBytes(_in, &face.flags, 4)) return false;
  if (_form == MagicP3DM) {
    RString name;
    if (!ReadString(_in, name)) return false;
    face.texture = LowerName(name.Data() ? name.Data() : "");
    if (!ReadString(_in, name)) return false;
    face.material = LowerName(name.Data() ? name.Data() : "");
  } else {
    face.texture = FixedName(texture, FixedTextureBytes);
  }
  if (face.flags & InvalidFaceFlags) {
    RepairReport("Face %d, Invalid face flags %x", index, face.flags);
    face.flags = 0;
  }
  // Limits the report to one per face; every invalid corner is still zeroed.
  bool reported = false;
  for (int c = 0; c < face.n; ++c) {
    Corner &corner = face.corners[c];
    if (_special & 2) corner.u = corner.v = 0;
    if (!ValidUV(corner.u, corner.v)) {
      if (!reported)
        RepairReport("Face %d, point %d, face points %d,%d,%d - invalid uv %g,%g", index, c, face.corners[0].point,
                     face.corners[1].point, face.corners[2].point, double(corner.u), double(corner.v));
      reported = true;
      corner.u = corner.v = 0;
    } else if (std::fabs(corner.u) > BigUV || std::fabs(corner.v) > BigUV) {
      Report("Warning: UV coordinate on point %d is too big UV(%f, %f) - the UV compression may produce inaccurate "
             "results",
             corner.point, double(corner.u), double(corner.v));
    }
  }
  return true;
}

bool LevelReader::ReadFaces() {
  _fileFaces.resize(size_t(_nFaces));
  for (int f = 0; f < _nFaces; ++f)
    if (!ReadFace(f, _fileFaces[size_t(f)])) return false;
  return true;
}

// Finds or loads a texture and lists it once in the level. The returned pointer stays valid
// because _textures holds a reference; null means the name gave no texture.
Texture *LevelReader::FaceTexture(const RString &name) {
  for (int i = 0; i < _textures.Size(); ++i)
    if (_textures[i] && strcmp(_textures[i]->GetName().Data(), name.Data()) == 0) return _textures[i];
  TextureByName loaded(name.Data());
  if (!loaded.texture) return nullptr;
  // A second look by pointer is needed because a texture's own name can differ from the requested
  // one, and the name search above then misses it.
  for (int i = 0; i < _textures.Size(); ++i)
    if (_textures[i] == loaded.texture) return loaded.texture;
  _textures.Add(loaded.texture);
  _level.Textures().Add(loaded.texture);
  return loaded.texture;
}

// Turns file faces into polygons, section properties and vertices. Corners of one point share a
// vertex when they match within the weld tolerances; otherwise the point gets several. Nothing
// enters the level's face list yet, as the second coordinate set may still change the vertices.
bool LevelReader::BuildFaces() {
  // The range of the first texture-coordinate set.
  float minU = 0, minV = 0, maxU = 1, maxV = 1;
  bool any = false;
  for (const FileFace &face : _fileFaces)
    for (int c = 0; c < face.n; ++c) {
      const Corner &k = face.corners[c];
      if (!any) {
        // The first corner replaces the 0 to 1 default, so coordinates of 0.25 and 3 give a range
        // of exactly 0.25 to 3.
        minU = maxU = k.u;
        minV = maxV = k.v;
        any = true;
      }
      minU = std::min(minU, k.u), maxU = std::max(maxU, k.u);
      minV = std::min(minV, k.v), maxV = std::max(maxV, k.v);
    }
  if (!any || minU > maxU || minV > maxV) minU = minV = 0, maxU = maxV = 1;
  _level.TexCoord(0).Init(minU, minV, maxU, maxV);

  AutoArray<int16_t> &vertexToPoint = _level.VertexToPoint();
  AutoArray<int16_t> &pointToVertex = _level.PointToVertex();
  pointToVertex.Realloc(_nPoints);
  pointToVertex.Resize(_nPoints);
  // -1 marks a point no face has used; AddUnusedPoints looks for it.
  for (int i = 0; i < _nPoints; ++i) pointToVertex[i] = -1;
  bool hasDefault = false;
  std::vector<std::vector<int>> verticesOfPoint(static_cast<size_t>(_nPoints));
  for (int f = 0; f < _nFaces; ++f) {
    const FileFace &face = _fileFaces[size_t(f)];
    SectionProperties props;
    Texture *texture = nullptr;
    // The default texture stands in only when both names are empty. A face with a material but no
    // texture keeps a null texture.
    if (face.texture.GetLength() == 0 && face.material.GetLength() == 0) {
      texture = GetDefaultTexture();
      if (texture && !hasDefault) {
        _level.Textures().Add(Ref<Texture>(texture));
        hasDefault = true;
      }
    } else if (face.texture.GetLength() > 0) {
      texture = FaceTexture(face.texture);
    }
    props.SetTexture(texture);
    uint32_t userValue, special;
    FaceFlagsOfWord(face.flags, userValue, special);

    Poly poly;
    poly.SetN(face.n);
    // Kept in file order, while the polygon is reversed below. ReadSecondSet relies on this, since
    // its pairs are also stored in file order.
    std::vector<int> vertices(size_t(face.n));
    // The smallest user field over the corners. It is non-zero only when each corner has one:
    // fields 200, 0 and 200 give 0 and no report.
    uint32_t minUser = ~0u;
    bool normalReported = false, allHidden = true;
    for (int c = 0; c < face.n; ++c) {
      const Corner &k = face.corners[c];
      uint32_t clip = CornerClipFlags(_pointClip[size_t(k.point)], userValue);
      minUser = std::min(minUser, (clip >> 20) & 0xFF);
      Vector3P n = _normals[size_t(k.normal)];
      bool finite = std::isfinite(n.X()) && std::isfinite(n.Y()) && std::isfinite(n.Z());
      // A non-finite component, or one of magnitude 1.5 or more, causes the normal to be replaced
      // by (0,1,0).
      if (!finite || std::fabs(n.X()) >= 1.5f || std::fabs(n.Y()) >= 1.5f || std::fabs(n.Z()) >= 1.5f) {
        if (!normalReported)
          RepairReport("Face %d, point %d, face points %d,%d,%d - invalid normal %g,%g,%g", f, c,
                       face.corners[0].point, face.corners[1].point, face.corners[2].point, double(n.X()),
                       double(n.Y()), double(n.Z()));
        normalReported = true;
        n = Vector3P(0, 1, 0);
      } else if (n.SquareSize() < 0.01f) {
        // The limit is on the squared length, so it means shorter than 0.1: a length of 0.05
        // squares to 0.0025. Such a normal is reported but used unchanged.
        if (!normalReported)
          RepairReport("Warning: %s:%s Face %d, point %d, face points %d,%d,%d - very small normal %g,%g,%g",
                       ModelName(), ResolutionText(), f, c, face.corners[0].point, face.corners[1].point,
                       face.corners[2].point, double(n.X()), double(n.Y()), double(n.Z()));
        normalReported = true;
      }
      VertexData data;
      data.pos = _points[size_t(k.point)];
      data.norm = n;
      data.clip = clip;
      data.u = k.u;
      data.v = k.v;
      // Only vertices made from the same point can merge: they are searched
      // here, and a new vertex is placed by the point map without a search
      // of the whole table (the same vertex a full search would give).
      std::vector<int> &candidates = verticesOfPoint[size_t(k.point)];
      int vertex = _level.FindEqualAmong(data, candidates.data(), int(candidates.size()), VertexMergeParams::WeldPositionTolerance,
                                         VertexMergeParams::WeldNormalTolerance);
      if (vertex < 0) {
        VertexMergeParams merge;
        merge.vertexToPoint = &vertexToPoint;
        merge.point = k.point;
        vertex = _level.AddVertex(data, merge);
        // Vertex numbers are stored in 16-bit tables, so the limit is checked before the casts
        // below.
        if (vertex < 0 || vertex >= MaxLevelVertices) return TooManyVertices();
        candidates.push_back(vertex);
      }
      // A point split into several vertices maps to the last one used; the reverse table,
      // vertexToPoint, covers all of them.
      pointToVertex[k.point] = int16_t(vertex);
      vertices[size_t(c)] = vertex;
      poly.Set(c, vertex);
      if ((_pointClip[size_t(k.point)] & 0xF00) == 0x100) special |= 0x12;
      allHidden = allHidden && _pointHidden[size_t(k.point)];
    }
    if (face.material.GetLength() > 0 && GetDataNameFunctions().AcceptFileName(face.material.Data()))
      props.SetMaterial(GTexMaterialBank().New(face.material.Data()));
    if (minUser != 0)
      Report("Old style material flags used - %d (with texture %s)", int(minUser),
             texture ? texture->GetName().Data() : "<null>");
    ReverseFace(poly);
    TexMaterial *material = props.GetMaterial();
    // A material that works through a shader decides alone: the texture's alpha and transparency
    // flags are then not consulted.
    if (material && material->IsThroughShader()) {
      special |= 0x200;
    } else if (texture) {
      if (texture->IsAlpha()) special |= 0x20100;
      if (texture->IsTransparent()) special |= 0x200;
      if (IsPlainPaaName(texture->GetName().Data())) special |= 0x20000;
    }
    // A single visible corner is enough to keep the face from being marked hidden.
    if (allHidden) special |= SectionFlags::IsHidden;
    if (_special & 2) special = (special & ~0xC000u) | SectionFlags::ClampDefault;
    props.SetSpecial(special);
    _faces.push_back(poly);
    _faceProps.push_back(props);
    _fileFaceOfFace.push_back(f);
    _faceVertices.push_back(std::move(vertices));
  }
  // Further passes of multi-pass materials: a chain that comes back to a
  // material already in it ends there.
  for (int f = 0; f < _nFaces; ++f) {
    // The loop runs over the original faces only, so copies appended below are not expanded again.
    // A material A whose next pass is B, which leads back to A, adds one copy for B.
    TexMaterial *first = _faceProps[size_t(f)].GetMaterial();
    if (!first) continue;
    std::vector<TexMaterial *> chain{first};
    for (TexMaterial *next = first->GetNextPass(); next; next = next->GetNextPass()) {
      if (std::find(chain.begin(), chain.end(), next) != chain.end()) break;
      chain.push_back(next);
      SectionProperties props = _faceProps[size_t(f)];
      props.SetMaterial(next);
      _faces.push_back(_faces[size_t(f)]);
      _faceProps.push_back(props);
      _fileFaceOfFace.push_back(f);
    }
    if (chain.size() > 2)
      Report("More than 2-pass material used - %s (%d passes)", first->GetName().Data(), int(chain.size()));
  }
  return true;
}

// Gives each point without a face a vertex of its own, so that selections and key frames can still
// refer to it. It must follow BuildFaces, which sets up the point table and its -1 marks.
bool LevelReader::AddUnusedPoints() {
  AutoArray<int16_t> &pointToVertex = _level.PointToVertex();
  for (int p = 0; p < _nPoints; ++p) {
    if (pointToVertex[p] >= 0) continue;
    VertexData data;
    data.pos = _points[size_t(p)];
    data.clip = _pointClip[size_t(p)];
    VertexMergeParams merge;
    merge.vertexToPoint = &_level.VertexToPoint();
    merge.point = p;
    int vertex = _level.AddVertex(data, merge);
    if (vertex < 0 || vertex >= MaxLevelVertices) return TooManyVertices();
    pointToVertex[p] = int16_t(vertex);
  }
  return true;
}

// The data holds one byte per point, then one per face: 5 points and 2 faces need exactly 7 bytes.
// A wrong size is reported and skipped, and names starting with '-' or '.' are skipped silently.
void LevelReader::ReadSelection(const RString &name, int32_t size) {
  int64_t expected = int64_t(_nPoints) + _nFaces;
  const char *text = name.Data() ? name.Data() : "";
  bool skipped = text[0] == '-' || text[0] == '.';
  if (size != expected) {
    Report("Invalid named selection %s", text);
    _failed = !SkipBytes(_in, size);
    return;
  }
  if (skipped) {
    _failed = !SkipBytes(_in, size);
    return;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!ReadBytes(_in, bytes.data(), size)) {
    _failed = true;
    return;
  }
  std::vector<short> vertices;
  std::vector<uint8_t> weights;
  const AutoArray<int16_t> &vertexToPoint = _level.VertexToPoint();
  // Weights are stored per point, so all vertices made from a point receive its byte.
  for (int v = 0; v < _level.NVertex() && v < vertexToPoint.Size(); ++v) {
    int p = vertexToPoint[v];
    if (p < 0 || p >= _nPoints || bytes[size_t(p)] == 0) continue;
    vertices.push_back(short(v));
    // The scale is inverted: byte 1 becomes weight 255 and byte 255 becomes 1. Zero means not
    // selected and was skipped above, so the result cannot wrap to 0.
    weights.push_back(uint8_t(256 - bytes[size_t(p)]));
  }
  std::vector<short> faces;
  // Pass copies look up the byte of the face they came from, so a selection covers every pass.
  for (size_t i = 0; i < _fileFaceOfFace.size(); ++i)
    if (bytes[size_t(_nPoints + _fileFaceOfFace[i])] != 0) faces.push_back(short(i));
  // Names are kept lower-case, as every lookup of a selection expects.
  NamedSelection selection(LowerName(text));
  selection.Vertices().Set(vertices.data(), weights.data(), int(vertices.size()));
  selection.Faces().Set(faces.data(), nullptr, int(faces.size()));
  _level.AddNamedSel(selection);
}

// Reads one pair per face corner, gives each vertex one pair, then splits vertices whose corners
// disagree. The caller has already consumed the 4-byte set index.
bool LevelReader::ReadSecondSet(int32_t size) {
  int32_t corners = 0;
  for (const FileFace &face : _fileFaces) corners += face.n;
  // Index plus 8 bytes per corner: one quad and one triangle have 7 corners and need 60 bytes.
  // Longer data is accepted and the surplus skipped.
  int64_t needed = 4 + int64_t(corners) * 8;
  if (size < needed) {
    // Shorter than the pairs it must hold: skipped by its size.
    _level.SetLoadWarnings(true);
    return SkipBytes(_in, size - 4);
  }
  if (size != needed) FailedAssertion(ReaderSource, LineSecondSetSize, "readBytes == tagSize");
  if (_special & 2) Report("Warning: special LOD contains 2nd UV set.");
  int n = _level.NVertex();
  std::vector<std::vector<std::pair<float, float>>> pairs(_fileFaces.size());
  // Vertices that no face uses keep (0,0). Where corners share a vertex, the last one read sets
  // its pair.
  std::vector<std::pair<float, float>> perVertex(size_t(n), {0.0f, 0.0f});
  for (size_t f = 0; f < _fileFaces.size(); ++f) {
    const FileFace &face = _fileFaces[f];
    pairs[f].resize(size_t(face.n));
    for (int c = 0; c < face.n; ++c) {
      float uv[2];
      if (!ReadBytes(_in, uv, 8)) return false;
      if (!ValidUV(uv[0], uv[1])) {
        RepairReport("Face %d, face points %d,%d,%d - invalid uv(2) %g,%g", int(f), face.corners[0].point,
                     face.corners[1].point, face.corners[2].point, double(uv[0]), double(uv[1]));
        uv[0] = uv[1] = 0;
      }
      pairs[f][size_t(c)] = {uv[0], uv[1]};
      perVertex[size_t(_faceVertices[f][size_t(c)])] = {uv[0], uv[1]};
    }
  }
  if (!SkipBytes(_in, size - needed)) return false;
  float minU = 0, minV = 0, maxU = 0, maxV = 0;
  for (int v = 0; v < n; ++v) {
    auto [u, w] = perVertex[size_t(v)];
    if (v == 0) minU = maxU = u, minV = maxV = w;
    minU = std::min(minU, u), maxU = std::max(maxU, u);
    minV = std::min(minV, w), maxV = std::max(maxV, w);
  }
  UVCompression &set = _level.TexCoord(1);
  set.Init(minU, minV, maxU, maxV);
  set.Pairs().Clear();
  set.Pairs().Resize(n);
  for (int v = 0; v < n; ++v) set.SetUV(v, perVertex[size_t(v)].first, perVertex[size_t(v)].second);
  // Corners whose pair differs from their vertex's get a vertex of their own.
  for (size_t f = 0; f < _fileFaces.size(); ++f) {
    for (int c = 0; c < _fileFaces[f].n; ++c) {
      int vertex = _faceVertices[f][size_t(c)];
      auto [u, w] = pairs[f][size_t(c)];
      // The comparison is on packed values, so a difference too small to survive packing does not
      // split a vertex.
      if (set.Pack(u, w) == set.Pairs()[vertex]) continue;
      VertexData data;
      data.pos = _level.Pos(vertex);
      data.norm = _level.Normal(vertex);
      data.clip = _level.Clip(vertex);
      data.u = _level.U(vertex);
      data.v = _level.V(vertex);
      data.hasUV2 = true;
      data.u2 = u;
      data.v2 = w;
      VertexMergeParams merge;
      merge.posTolerance = VertexMergeParams::WeldPositionTolerance;
      merge.normTolerance = VertexMergeParams::WeldNormalTolerance;
      int old = _level.NVertex();
      int found = _level.AddVertex(data, merge);
      if (found < 0 || found >= MaxLevelVertices) return TooManyVertices();
      // An index equal to the old vertex count means a vertex was added rather than an existing
      // one reused; the side tables grow only in that case.
      if (found == old) {
        AutoArray<int16_t> &map = _level.VertexToPoint();
        while (map.Size() <= found) map.Add(-1);
        // The new vertex belongs to the same point as the one it was split from.
        map[found] = map[vertex];
        // Key-frame phases read before the set follow the new vertex.
        for (int k = 0; k < _level.NPhases(); ++k) {
          AutoArray<Vector3P> &positions = _level.Phases()[k].positions;
          // The explicit copy matters: Add may move the array, and a reference to one of its own
          // elements would then dangle.
          if (positions.Size() == found) positions.Add(Vector3P(positions[vertex]));
        }
      }
      _faceVertices[f][size_t(c)] = found;
      // Every face made of this file face (pass copies too) follows.
      Poly original;
      // The polygon is rebuilt from the file-order list and reversed again, giving the same
      // winding as in BuildFaces.
      original.SetN(_fileFaces[f].n);
      for (int k = 0; k < _fileFaces[f].n; ++k) original.Set(k, _faceVertices[f][size_t(k)]);
      ReverseFace(original);
      for (size_t i = 0; i < _fileFaceOfFace.size(); ++i)
        if (_fileFaceOfFace[i] == int(f)) _faces[i] = original;
    }
  }
  if (minU < -SuspiciousUV2 || minV < -SuspiciousUV2 || maxU > SuspiciousUV2 || maxV > SuspiciousUV2) {
    RString stack;
    ReportStack().Join(stack);
    LogReportLine("ReportStack: %s", stack.Data() ? stack.Data() : "");
    LogReportLine("Warning: Suspicious values in the UV set 1 (minU=%f, minV=%f, maxU=%f, maxV=%f). The UV set may "
                  "appear broken because of the compression.",
                  double(minU), double(minV), double(maxU), double(maxV));
  }
  // The pairs are dropped after the full read, so the stream position and the vertex splits are
  // the same as for an ordinary level.
  if (_special & 2) _level.TexCoord(1).Pairs().Clear();
  return true;
}

// Handles a tag by its name: names without a leading '#' are selections, and unknown '#' names are
// skipped by size. Vertices must already exist for every point, since selections and phases are
// spread over them.
bool LevelReader::ReadTags() {
  uint32_t tagg = 0;
  if (!ReadBytes(_in, &tagg, 4)) {
    ShowWarningMessage("Error loading tag");
    _level.SetLoadWarnings(true);
    return false;
  }
  if (tagg != MagicTAGG) {
    ShowWarningMessage("Bad format");
    _level.SetLoadWarnings(true);
    return false;
  }
  for (;;) {
    RString name;
    int32_t size = 0;
    if (!ReadTagName(_in, name, size)) break;
    const char *text = name.Data() ? name.Data() : "";
    // A size that the remaining bytes cannot hold ends the list, so no handler allocates more than
    // the stream contains.
    if (size < 0 || uint32_t(size) > BytesLeft(_in)) break;
    uint32_t end = _in.TellG() + uint32_t(size);
    if (stricmp(text, "#EndOfFile#") == 0) {
      // The stream is left just behind the end tag, where Read expects the resolution.
      _in.SeekG(end);
      break;
    }
    if (text[0] != '#') {
      ReadSelection(name, size);
    } else if (stricmp(text, "#Mass#") == 0) {
      if (_version == 0) {
        LogDebugLine("%s: Old mass no longer supported", ModelName());
      } else if (int64_t(size) < int64_t(_nPoints) * 4) {
        _level.SetLoadWarnings(true);
      } else {
        _masses.Realloc(_nPoints);
        _masses.Resize(_nPoints);
        for (int p = 0; p < _nPoints; ++p)
          if (!ReadFloat(_in, _masses[p])) break;
      }
    } else if (stricmp(text, "#Animation#") == 0) {
      if (int64_t(size) < 4 + int64_t(_nPoints) * 12) {
        _level.SetLoadWarnings(true);
      } else {
        AnimationPhase phase;
        ReadFloat(_in, phase.time);
        std::vector<Vector3P> positions(static_cast<size_t>(_nPoints));
        for (int p = 0; p < _nPoints; ++p) {
          float xyz[3] = {};
          ReadBytes(_in, xyz, 12);
          positions[size_t(p)] = _reverse ? Vector3P(-xyz[0], xyz[1], -xyz[2]) : Vector3P(xyz[0], xyz[1], xyz[2]);
        }
        const AutoArray<int16_t> &vertexToPoint = _level.VertexToPoint();
        phase.positions.Realloc(_level.NVertex());
        for (int v = 0; v < _level.NVertex(); ++v) {
          // Stored positions are per point and expanded to vertices here; a vertex without a valid
          // point keeps its position from the level.
          int p = v < vertexToPoint.Size() ? vertexToPoint[v] : -1;
          phase.positions.Add(p >= 0 && p < _nPoints ? positions[size_t(p)] : _level.Pos(v));
        }
        _level.AddPhase(phase);
      }
    } else if (stricmp(text, "#UVSet#") == 0) {
      int32_t index = 0;
      if (size < 4) {
        // Only set 1 is read. Higher numbers are reported, while set 0 is passed over without a
        // message.
        _level.SetLoadWarnings(true);
      } else if (ReadInt(_in, index) && index == 1) {
        if (!ReadSecondSet(size)) break;
      } else if (index > 1) {
        LogReportLine("Warning: Unsupported UVSet %d", index);
      }
    } else if (stricmp(text, "#Property#") == 0) {
      if (size < 2 * PropertyFieldBytes) {
        _level.SetLoadWarnings(true);
      } else {
        char fields[2 * PropertyFieldBytes];
        ReadBytes(_in, fields, sizeof fields);
        RString key = FixedName(fields, PropertyFieldBytes);
        RString value = FixedName(fields + PropertyFieldBytes, PropertyFieldBytes);
        _level.SetNamedProperty(key.Data() ? key.Data() : "", value.Data() ? value.Data() : "");
      }
    } else if (stricmp(text, "#MaterialIndex#") == 0) {
      if (size < 16) {
        _level.SetLoadWarnings(true);
      } else {
        static const char *const names[4] = {"__ambient", "__diffuse", "__specular", "__emissive"};
        for (const char *key : names) {
          uint32_t value = 0;
          ReadBytes(_in, &value, 4);
          // Eight hex digits and the terminator fit easily: a value of 255 is stored as 000000ff.
          char hex[16];
          snprintf(hex, sizeof hex, "%08x", value);
          _level.SetNamedProperty(key, hex);
        }
      }
    }
    if (_failed) break;
    // Moving to the computed end makes each tag independent of how much of it its handler read.
    _in.SeekG(end);
  }
  return true;
}

// Runs the whole reading and returns the level's resolution, or -1 on failure. Records are first
// read into the reader's own lists, then vertices are built, then tags applied, and faces are
// added last.
float LevelReader::Read() {
  _level.ClearFaces();
  _level.SetLoadWarnings(false);
  if (!ReadHeader()) return -1;
  // Every record has a fixed least size: counts that the bytes left cannot
  // hold are refused before anything is sized.
  int64_t pointBytes = _form == MagicSP3D ? 12 : 16;
  int64_t faceBytes = _form == MagicP3DM ? P3DMFaceBytes : _form == MagicSP3X ? SP3XFaceBytes : SP3DFaceBytes;
  // Negative counts are refused first, as they would lower the sum. The products are 64-bit and
  // cannot overflow: an SP3X level with 8 points, 6 normals and 12 faces needs 128 + 72 + 1248 =
  // 1448 bytes.
  if (_nPoints < 0 || _nNormals < 0 || _nFaces < 0 ||
      int64_t(_nPoints) * pointBytes + int64_t(_nNormals) * 12 + int64_t(_nFaces) * faceBytes >
          int64_t(BytesLeft(_in)))
    return Fail(), -1;
  if (!ReadPoints() || !ReadNormals() || !ReadFaces()) return Fail(), -1;
  _level.Clear();
  // Repairs made while reading the records are counted in the reader, so the mark can be set again
  // after the level is cleared.
  _level.SetLoadWarnings(_repairReports > 0 || _level.HasLoadWarnings());
  if (!BuildFaces()) return -1;
  if (!AddUnusedPoints()) return -1;

  if (!ReadTags()) return -1;
  if (_failed) return Fail(), -1;
  // Faces enter the level once the second set has settled their vertices.
  uint32_t orFlags = 0, andFlags = ~0u;
  for (size_t i = 0; i < _faces.size(); ++i) {
    _level.AddFace(_faces[i], _faceProps[i]);
    orFlags |= _faceProps[i].Special();
    andFlags &= _faceProps[i].Special();
  }
  // Without faces the AND would still hold all ones and wrongly claim flags shared by every face.
  if (_faces.empty()) andFlags = 0;
  // The first mask takes flags that at least one face has, the second those that all faces have.
  // With two faces, 0x200 on one is enough, but 0x20 must be on both.
  _level.SetSpecial((orFlags & 0x10302) | (andFlags & 0x0C000020));
  if (_level.NPhases() > 0) {
    const RString &keyframe = _level.GetNamedProperty("keyframe");
    // A missing property and one that reads as 0 are treated alike; the phases are kept in both
    // cases.
    if (!keyframe.Data() || atof(keyframe.Data()) == 0) Report("Key frame animation, no 'keyframe' property");
  }
  if (_special == 0) _level.SortVertices();
  _level.RecalculateFaceFlags();
  _level.CalculateMinMax();
  _level.Compact();
  float resolution = 0;
  // A missing resolution is read as 0 and does not fail the level, which keeps it distinct from
  // the -1 used for failure.
  if (!ReadFloat(_in, resolution)) resolution = 0;
  return resolution;
}

} // namespace

// Fills this level from the stream's current position through a reader used once. Masses go to the
// caller's array, which is left untouched if no usable mass tag appears; model may be null and
// serves only for messages.
float Shape::LoadEditableLevel(QIStream &in, bool reverse, int version, int specialFlags, AutoArray<float> &masses,
                               const LODShape *model, int level) {
  LevelReader reader(*this, in, reverse, version, specialFlags, masses, model, level);
  return reader.Read();
}
