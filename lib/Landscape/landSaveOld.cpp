// The old binary world file (version 3): the header, the grids as plain
// compressed arrays, the heights, the textures, the model names and one flat
// list of objects with their transforms as they are. The old form has a
// single range for land squares and terrain vertices.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"

namespace LandSaveOldSource {
// Source position of the check line that opens every old-form save.
constexpr const char *File = "lib/landSave";
constexpr int NoLongerSupportedLine = 1936;
constexpr const char *NoLongerSupportedMessage = "No longer supported";
} // namespace LandSaveOldSource

namespace {

// "OPRW" read as a little-endian int32.
constexpr int32_t OldWorldMagic = 0x5752504F;
constexpr int32_t OldWorldVersion = 3;
// The major byte the old form gives every texture.
constexpr uint8_t OldTextureMajor = 1;
// Ends the object list.
constexpr int32_t OldObjectListEnd = -1;

// Geography records of the old form carry one more bit below bit 4.
int32_t OldGeographyValue(int g) { return (g & 0xF) | ((g << 1) & ~0xF); }

bool OldIsStaticKind(const Object *object) {
  return object->GetObjectType() == Object::Primary || object->GetObjectType() == Object::Network;
}

void OldWriteInt(SerializeBinStream &f, int32_t value) { f.Transfer(value); }

void OldWriteVector(SerializeBinStream &f, const Vector3P &v) {
  for (int i = 0; i < 3; ++i) {
    float value = v[i];
    f.Transfer(value);
  }
}

} // namespace

void Landscape::SerializeBinOld(SerializeBinStream &f) {
  namespace S = LandSaveOldSource;
  if (f.IsLoading()) {
    LogDebugLine("Old serialization cann't be used for loading");
    return;
  }
  // The form is kept for old readers; the reminder that it is obsolete is
  // for the engine's developers, not the user who asked for it.
  LogDeveloperLine("%s(%d) : %s", S::File, S::NoLongerSupportedLine, S::NoLongerSupportedMessage);
  // The form stores one range and sizes the heights by it: a world whose
  // terrain grid is finer than its land grid could not be read back.
  if (_terrainRange != _landRange) {
    f.SetError(LSStructure);
    return;
  }
  f.SetVersion(OldWorldVersion);
  OldWriteInt(f, OldWorldMagic);
  OldWriteInt(f, OldWorldVersion);
  for (int i = 0; i < 4; ++i) OldWriteInt(f, _landRange);

  const int range = _landRange;
  const int squares = range * range;
  AutoArray<int32_t> geography;
  AutoArray<uint8_t> environment;
  AutoArray<uint16_t> texIndex;
  geography.Resize(squares);
  environment.Resize(squares);
  texIndex.Resize(squares);
  for (int z = 0; z < range; ++z)
    for (int x = 0; x < range; ++x) {
      const int i = z * range + x;
      geography[i] = OldGeographyValue(_geography(x, z));
      environment[i] = _environment(x, z);
      texIndex[i] = _texIndex(x, z);
    }
  f.TransferBuffer(geography, true);
  f.TransferBuffer(environment, true);

  const AutoArray<Vector3P> peaks = GetMountPeaks();
  OldWriteInt(f, peaks.Size());
  for (const Vector3P &peak : peaks) OldWriteVector(f, peak);

  f.TransferBuffer(texIndex, true);
  AutoArray<int32_t> obsolete;
  obsolete.Resize(squares);
  for (int32_t &value : obsolete) value = 0;
  f.TransferBuffer(obsolete, true);
  f.TransferBuffer(_heights, true);

  OldWriteInt(f, _terrainMaterials.Size());
  for (int i = 0; i < _terrainMaterials.Size(); ++i) {
    const TexMaterial *material = _terrainMaterials[i];
    RString name(material && material->GetName().Data() ? material->GetName().Data() : "");
    f.Transfer(name);
    uint8_t major = OldTextureMajor;
    f.Transfer(major);
  }

  // Model names in order of first appearance, squares x outer, z inner.
  AutoArray<RString> names;
  std::unordered_map<std::string, int32_t> modelIndex;
  auto forEachStatic = [this](auto &&visit) {
    for (int x = 0; x < _landRange; ++x)
      for (int z = 0; z < _landRange; ++z) {
        ObjectListUsed list = UseObjects(x, z);
        for (int i = 0; i < list.Size(); ++i) {
          Object *object = list[i];
          if (OldIsStaticKind(object) && object->GetShape()) visit(object);
        }
      }
  };
  forEachStatic([&](Object *object) {
    const char *name = object->GetShape()->GetName();
    if (modelIndex.emplace(name, names.Size()).second) names.Add(RString(name));
  });
  OldWriteInt(f, names.Size());
  for (RString &name : names) f.Transfer(name);

  forEachStatic([&](Object *object) {
    OldWriteInt(f, object->GetId());
    OldWriteInt(f, modelIndex[object->GetShape()->GetName()]);
    const Matrix4P &transform = object->Transform();
    OldWriteVector(f, transform.DirectionAside());
    OldWriteVector(f, transform.DirectionUp());
    OldWriteVector(f, transform.Direction());
    OldWriteVector(f, transform.Position());
  });
  OldWriteInt(f, OldObjectListEnd);
}

int Landscape::SaveBinaryOld(QOStream &out) {
  SerializeBinStream f(&out);
  SerializeBinOld(f);
  if (f.GetError() != LSOK) return f.GetError();
  return out.GetError();
}
