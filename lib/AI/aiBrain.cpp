#include "lib/AI/aiBrain.hpp"

#include <vector>

namespace {

// The groups and target records that exist, for finding the one a saved
// reference names. Main thread only, as every link.
std::vector<AIGroup *> &LiveGroups() {
  static std::vector<AIGroup *> groups;
  return groups;
}

std::vector<Target *> &LiveTargets() {
  static std::vector<Target *> targets;
  return targets;
}

template <class T> void ForgetLiveItem(std::vector<T *> &list, T *item) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == item) {
      list.erase(it);
      return;
    }
  }
}

// Reads a plain value of a reference in any pass (the archive reads plain
// values in pass 1 only; references are resolved in later passes).
int32_t ReadRefValue(ParamArchive &ar, const char *name, int32_t def) {
  int32_t value = def;
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  const LSError result = ar.Serialize(name, value, 1, def);
  ar.SetPass(pass);
  return result == LSOK ? value : def;
}

constexpr int32_t RefNoSide = 4;

} // namespace

// ---- groups ----

AIGroup::AIGroup() { LiveGroups().push_back(this); }

AIGroup::~AIGroup() {
  ForgetLiveItem(LiveGroups(), this);
  for (int i = 0; i < _units.Size(); ++i) _units[i]->SetGroup(nullptr);
}

RString AIGroup::GetDebugName() const { return _name.IsEmpty() ? SoftLinkAddressName(this) : _name; }

LSError AIGroup::SaveRef(ParamArchive &ar) {
  int32_t side = _center ? _center->GetSide() : RefNoSide;
  int32_t id = _id;
  PAR_CHECK(ar.Serialize("side", side, 1));
  PAR_CHECK(ar.Serialize("idGroup", id, 1));
  return LSOK;
}

AIGroup *AIGroup::LoadRef(ParamArchive &ar) {
  const int32_t side = ReadRefValue(ar, "side", RefNoSide);
  const int32_t id = ReadRefValue(ar, "idGroup", 0);
  if (id == 0) return nullptr;
  for (AIGroup *group : LiveGroups()) {
    const int32_t groupSide = group->_center ? group->_center->GetSide() : RefNoSide;
    if (groupSide == side && group->_id == id) return group;
  }
  return nullptr;
}

// ---- target records ----

Target::Target(Object *object) : _object(object) { LiveTargets().push_back(this); }

Target::~Target() { ForgetLiveItem(LiveTargets(), this); }

RString Target::GetDebugName() const {
  const Object *object = GetObject();
  return object ? object->GetDebugName() : SoftLinkAddressName(this);
}

LSError Target::SaveRef(ParamArchive &ar) {
  Object *object = GetObject();
  if (!object) return LSOK;
  PAR_CHECK(object->SaveRef(ar));
  return LSOK;
}

Target *Target::LoadRef(ParamArchive &ar) {
  Object *object = Object::LoadRef(ar);
  if (!object) return nullptr;
  for (Target *target : LiveTargets()) {
    if (target->GetObject() == object) return target;
  }
  return nullptr;
}
