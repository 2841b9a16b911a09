#include "lib/AI/aiBrain.hpp"

#include <vector>

namespace {

// The target records that exist, for finding the one a saved reference
// names. Main thread only, as every link.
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

} // namespace

// ---- groups ----

RString AIGroup::GetDebugName() const { return _name.IsEmpty() ? SoftLinkAddressName(this) : _name; }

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
