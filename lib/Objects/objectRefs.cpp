// Object references across saves and unloaded land squares, debug names and
// the persistence class the world file stores for each static object.
#include <cstdio>
#include <cstring>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/World/world.hpp"

namespace {

// The file name of a model path: after the last backslash, or after a
// leading drive letter and colon.
const char *ObjectModelFileName(const char *path) {
  const char *name = FileNamePart(path);
  if (name == path && path[0] != 0 && path[1] == ':') name = path + 2;
  return name;
}

} // namespace

RString Object::GetDebugName() const {
  if (!_shape) return RString("<no shape>");
  const char *name = ObjectModelFileName(_shape->GetName());
  char buffer[1024];
  if (_id < 0)
    std::snprintf(buffer, sizeof buffer, "NOID %s", name);
  else
    std::snprintf(buffer, sizeof buffer, "%d: %s", _id, name);
  return RString(buffer);
}

RString GetShapeName(const Object *object) {
  const LODShape *shape = object ? object->GetShape() : nullptr;
  return shape ? RString(shape->GetName()) : RString("");
}

LSError Object::SaveRef(ParamArchive &ar) {
  ObjectId id = _objId;
  if (id.IsNull()) id = ObjectId::Vehicle(_id);
  PAR_CHECK(id.Serialize(ar, "oid", 1, ObjectId()));
  return LSOK;
}

SoftLink<Object> Object::LoadRefLink(ParamArchive &ar, LSError &result) {
  ObjectId id;
  result = id.Serialize(ar, "oid", 1, ObjectId());
  if (result != LSOK || id.IsNull()) return SoftLink<Object>();
  if (id.IsObject()) return SoftLink<Object>(id);
  return GWorld ? GWorld->FindObject(id) : SoftLink<Object>();
}

Object *Object::LoadRef(ParamArchive &ar) {
  // The identity is a plain value, which the archive reads in pass 1 only;
  // references are resolved again in later passes, so it is read as there.
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  LSError result = LSOK;
  SoftLink<Object> link = LoadRefLink(ar, result);
  ar.SetPass(pass);
  return link.GetLink();
}

SoftLink<Object> LoadStaticObjectRef(ParamArchive &ar) {
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  LSError result = LSOK;
  SoftLink<Object> link = Object::LoadRefLink(ar, result);
  ar.SetPass(pass);
  return link;
}

int Object::GetPersistenceClass() const {
  if (IsKindOf(EntityClassToken)) return 4;
  if (!_shape || _shape->_className.GetLength() == 0) return 0;
  const ObjectModuleNames &n = ObjectNames();
  const char *cls = _shape->_className.Data();
  auto is = [cls](const RStringB &name) { return std::strcmp(cls, name.Data()) == 0; };
  if (is(n.house)) return 16;
  if (is(n.forest)) return 8;
  if (is(n.road)) {
    FailedCheck(ObjectSource::File, ObjectSource::LateRoadLine, ObjectSource::LateRoadMessage);
    return 0;
  }
  if (is(n.bushSoft) || is(n.bushHard) || is(n.treeSoft) || is(n.treeHard)) return 0;
  LogReportLine("Persistant: reason %s (%s)", cls, _shape->GetName());
  return 3;
}

Object *ObjectIdPolicy::GetObjectFromId(const ObjectId &id) { return ::GetObjectFromId(id); }
