// Vectors, orientations and transforms in the archive of object state.
#include "El/ParamArchive/paramArchiveMath.hpp"

#include <cmath>
#include <cstdio>

namespace {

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

namespace {

// Loads the components of a vector or colour from its array entry: the
// stored elements, in order, set the first components; components past a
// short entry keep their values. A missing or empty entry gives LSNoEntry
// without a record; a stored element that is not finite fails the load and
// changes nothing.
template <int N>
LSError LoadComponents(ParamArchive &ar, const char *name, float (&components)[N], const char *kind) {
  AutoArray<float> items;
  if (LSError result = ar.SerializeArray(name, items, ar.GetArVersion()); result != LSOK) return result;
  if (items.Size() == 0) return ar.NoEntryError();
  const int stored = items.Size() < N ? items.Size() : N;
  for (int i = 0; i < stored; ++i) {
    if (!std::isfinite(items[i])) {
      ar.OnError(LSStructure, name);
      LogReportLine("%s: %s is not finite", ArchiveErrorContext().Data(), kind);
      return LSStructure;
    }
  }
  for (int i = 0; i < stored; ++i) components[i] = items[i];
  return LSOK;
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
  float components[3] = {value[0], value[1], value[2]};
  if (LSError result = LoadComponents(ar, name, components, "Vector"); result != LSOK) return result;
  value = Vector3P(components[0], components[1], components[2]);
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
  if (ar.IsSaving()) {
    AutoArray<float> items;
    items.Resize(4);
    items[0] = value.r;
    items[1] = value.g;
    items[2] = value.b;
    items[3] = value.a;
    return ar.SerializeArray(name, items, minVersion);
  }
  if (ar.GetPass() != 1) return LSOK;
  float components[4] = {value.r, value.g, value.b, value.a};
  if (LSError result = LoadComponents(ar, name, components, "Color"); result != LSOK) return result;
  value = Color(components[0], components[1], components[2], components[3]);
  return LSOK;
}

namespace {

// An array of vectors or colours: a subclass with "items" and one element
// per index under the name the format prints. Loading reads in pass 1
// only; the count is outside data and must not name more elements than the
// subclass holds: the first missing one fails the load.
template <class T>
LSError TransferElementArray(ParamArchive &ar, const char *name, AutoArray<T> &value, int32_t minVersion,
                             const char *format) {
  if (ar.GetArVersion() < minVersion) return LSOK;
  if (ar.IsLoading() && ar.GetPass() != 1) return LSOK;
  ParamArchive arCls;
  if (!ar.OpenSubclass(name, arCls)) {
    ar.OnError(ar.NoEntryError(), name);
    return ar.NoEntryError();
  }
  char buffer[32];
  int32_t n = value.Size();
  PAR_CHECK_AS(arCls.Serialize("items", n, minVersion), "arCls.Serialize(\"items\", n, minVersion)");
  if (ar.IsLoading()) {
    const int entries = arCls.GetEntryCount();
    if (n < 0 || n > entries) {
      for (int i = 0; i <= entries; ++i) {
        std::snprintf(buffer, sizeof buffer, format, i);
        if (arCls.HasMember(buffer)) continue;
        arCls.OnError(ar.NoEntryError(), buffer);
        ReportFailedStatement("Serialize(arCls, buffer, value[i], minVersion)");
        return ar.NoEntryError();
      }
    }
    value.Resize(0);
    value.Resize(n);
  }
  for (int i = 0; i < n; ++i) {
    std::snprintf(buffer, sizeof buffer, format, i);
    LSError result = Serialize(arCls, buffer, value[i], minVersion);
    if (result != LSOK) {
      if (result == ar.NoEntryError()) arCls.OnError(result, buffer);
      ReportFailedStatement("Serialize(arCls, buffer, value[i], minVersion)");
      return result;
    }
  }
  ar.CloseSubclass(arCls);
  return LSOK;
}

} // namespace

LSError Serialize(ParamArchive &ar, const char *name, AutoArray<Vector3P> &value, int32_t minVersion) {
  return TransferElementArray(ar, name, value, minVersion, "vector%d");
}

LSError Serialize(ParamArchive &ar, const char *name, AutoArray<Color> &value, int32_t minVersion) {
  return TransferElementArray(ar, name, value, minVersion, "color%d");
}

LSError Serialize(ParamArchive &ar, const char *name, Color &value, int32_t minVersion, const Color &def) {
  return TransferWithDefault(ar, name, value, minVersion, def);
}
