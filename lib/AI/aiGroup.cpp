#include "El/ParamArchive/paramArchive.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/World/world.hpp"

bool AICenter::AddGroup(AIGroup *group, int id) {
  if (!group || id < 0 || id > MaxGroupId) return false;
  if (id == 0) {
    id = _groups.Size() + 1;
    if (id > MaxGroupId) return false;
  }
  if (id > _groups.Size()) _groups.Resize(id);
  _groups[id - 1] = group;
  group->SetID(id);
  group->SetCenter(this);
  return true;
}

AIGroup::AIGroup() = default;

AIGroup::~AIGroup() {
  for (int i = 0; i < _units.Size(); ++i)
    if (_units[i]) _units[i]->SetGroup(nullptr);
}

void AIGroup::SetUnit(int slot, AIBrain *unit) {
  if (slot < 0) return;
  if (slot >= _units.Size()) _units.Resize(slot + 1);
  if (AIBrain *old = _units[slot].GetRef(); old && old != unit && old->GetGroup() == this) old->SetGroup(nullptr);
  _units[slot] = unit;
  if (unit) unit->SetGroup(this);
}

LSError AIGroup::SaveRef(ParamArchive &ar) {
  AICenter *center = GetCenter();
  int32_t side = center ? center->GetSide() : 4;
  int32_t id = _id;
  PAR_CHECK(ar.Serialize("side", side, 1));
  PAR_CHECK(ar.Serialize("id", id, 1));
  return LSOK;
}

AIGroup *AIGroup::LoadRef(ParamArchive &ar) {
  // The reference's values are plain values, read as in the first pass.
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  int32_t side = -1, id = 0;
  const bool read = ar.Serialize("side", side, 1) == LSOK && ar.Serialize("id", id, 1) == LSOK;
  ar.SetPass(pass);
  if (!read || !GWorld) return nullptr;
  AICenter *center = GWorld->GetCenter(side);
  return center ? center->GetGroup(id) : nullptr;
}
