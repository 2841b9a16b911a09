// Vectors, orientations and transforms in the archive of object state.
#include "El/ParamArchive/paramArchiveMath.hpp"

#include <cmath>

namespace {

// A loaded component must be a number: anything else would spread through
// every computation that uses the value.
bool ArchiveFinite(const Vector3P &v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Reads or writes the vectors of an orientation's or a transform's
// subclass; on loading, the values are stored only when all were read.
LSError TransferFrame(ParamArchive &ar, const char *name, Matrix3P &orientation, Vector3P *position,
                      int32_t minVersion) {
  if (ar.GetArVersion() < minVersion) return LSOK;
  if (ar.IsLoading() && ar.GetPass() != 1) return LSOK;
  ParamArchive arSubcls;
  if (!ar.OpenSubclass(name, arSubcls)) {
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  Vector3P pos = position ? *position : VZero;
  Vector3P dir = orientation.Direction(), up = orientation.DirectionUp(), aside = orientation.DirectionAside();
  if (position) PAR_CHECK_AS(Serialize(arSubcls, "pos", pos, minVersion), "Serialize(arSubcls, \"pos\", pos, minVersion)");
  PAR_CHECK_AS(Serialize(arSubcls, "dir", dir, minVersion), "Serialize(arSubcls, \"dir\", dir, minVersion)");
  PAR_CHECK_AS(Serialize(arSubcls, "up", up, minVersion), "Serialize(arSubcls, \"up\", up, minVersion)");
  PAR_CHECK_AS(Serialize(arSubcls, "aside", aside, minVersion), "Serialize(arSubcls, \"aside\", aside, minVersion)");
  ar.CloseSubclass(arSubcls);
  if (ar.IsLoading()) {
    orientation.SetDirection(dir);
    orientation.SetDirectionUp(up);
    orientation.SetDirectionAside(aside);
    if (position) *position = pos;
  }
  return LSOK;
}

// The form with a default: a value equal to the default is not written, and
// a missing key (or an archive older than minVersion) loads the default.
template <class T>
LSError TransferWithDefault(ParamArchive &ar, const char *name, T &value, int32_t minVersion, const T &def) {
  if (ar.GetArVersion() < minVersion) {
    if (ar.IsLoading() && ar.GetPass() == 1) value = def;
    return LSOK;
  }
  if (ar.IsSaving() && value == def) return LSOK;
  if (ar.IsLoading() && ar.GetPass() == 1 && !ar.HasMember(name)) {
    value = def;
    return LSOK;
  }
  return Serialize(ar, name, value, minVersion);
}

} // namespace

LSError Serialize(ParamArchive &ar, const char *name, Vector3P &value, int32_t minVersion) {
  if (ar.GetArVersion() < minVersion) return LSOK;
  if (ar.IsSaving()) {
    AutoArray<float> items;
    items.Resize(3);
    for (int i = 0; i < 3; ++i) items[i] = value[i];
    return ar.SerializeArray(name, items, minVersion);
  }
  if (ar.GetPass() != 1) return LSOK;
  AutoArray<float> items;
  if (LSError result = ar.SerializeArray(name, items, minVersion); result != LSOK) return result;
  if (items.Size() < 3) {
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  const Vector3P loaded(items[0], items[1], items[2]);
  if (!ArchiveFinite(loaded)) {
    ar.OnError(LSStructure, name);
    LogReportLine("%s: Vector is not finite", ArchiveErrorContext().Data());
    return LSStructure;
  }
  value = loaded;
  return LSOK;
}

LSError Serialize(ParamArchive &ar, const char *name, Vector3P &value, int32_t minVersion, const Vector3P &def) {
  return TransferWithDefault(ar, name, value, minVersion, def);
}

LSError Serialize(ParamArchive &ar, const char *name, Matrix3P &value, int32_t minVersion) {
  return TransferFrame(ar, name, value, nullptr, minVersion);
}

LSError Serialize(ParamArchive &ar, const char *name, Matrix3P &value, int32_t minVersion, const Matrix3P &def) {
  return TransferWithDefault(ar, name, value, minVersion, def);
}

LSError Serialize(ParamArchive &ar, const char *name, Matrix4P &value, int32_t minVersion) {
  Matrix3P orientation = value.Orientation();
  Vector3P position = value.Position();
  LSError result = TransferFrame(ar, name, orientation, &position, minVersion);
  if (result == LSOK && ar.IsLoading()) {
    value.SetOrientation(orientation);
    value.SetPosition(position);
  }
  return result;
}

LSError Serialize(ParamArchive &ar, const char *name, Color &value, int32_t minVersion) {
  if (ar.GetArVersion() < minVersion) return LSOK;
  AutoArray<float> items;
  if (ar.IsSaving()) {
    items.Resize(4);
    items[0] = value.r;
    items[1] = value.g;
    items[2] = value.b;
    items[3] = value.a;
    return ar.SerializeArray(name, items, minVersion);
  }
  if (ar.GetPass() != 1) return LSOK;
  if (LSError result = ar.SerializeArray(name, items, minVersion); result != LSOK) return result;
  if (items.Size() < 4) {
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  const Color loaded(items[0], items[1], items[2], items[3]);
  if (!std::isfinite(loaded.r) || !std::isfinite(loaded.g) || !std::isfinite(loaded.b) || !std::isfinite(loaded.a)) {
    ar.OnError(LSStructure, name);
    LogReportLine("%s: Color is not finite", ArchiveErrorContext().Data());
    return LSStructure;
  }
  value = loaded;
  return LSOK;
}

LSError Serialize(ParamArchive &ar, const char *name, Color &value, int32_t minVersion, const Color &def) {
  return TransferWithDefault(ar, name, value, minVersion, def);
}
