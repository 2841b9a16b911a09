#include "lib/AI/aiUnit.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"

namespace {
// Source positions of the unit's checks, as the system reports them.
constexpr const char *UnitSourceName = "aiUnit";
constexpr int UnitNoSubgroupLine = 9200;
constexpr int UnitNoLeaderLine = 9202;
// The spacing of a file of units whose type gives none (m).
constexpr float UnitFileSpacing = 5.0f;
} // namespace

LSError AIUnitInfo::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("name", name, 1, RString()));
  PAR_CHECK(ar.Serialize("experience", experience, 1, 0.0f));
  // Read as a number: a saved identity may come from another machine, and a
  // rank the table does not hold (an unknown name, "UNDEFINED") would index
  // past the rank tables. It loads as a private.
  int32_t rankValue = rank;
  PAR_CHECK(ar.SerializeEnum("rank", rankValue, 1, RankArchiveNames, int32_t(RankPrivate)));
  if (ar.IsLoading()) rank = rankValue >= RankPrivate && rankValue < NRanks ? Rank(rankValue) : RankPrivate;
  PAR_CHECK(ar.Serialize("face", face, 1, RString()));
  PAR_CHECK(ar.Serialize("glasses", glasses, 1, RString("None")));
  PAR_CHECK(ar.Serialize("speaker", speaker, 1, RString()));
  PAR_CHECK(ar.Serialize("pitch", pitch, 1, 1.0f));
  return LSOK;
}

AIUnit *AIUnit::CreateFromSave(ParamArchive &ar, Object *person) {
  RString type;
  if (ar.Serialize("agentType", type, 1, RString("Unit")) != LSOK) return nullptr;
  if (stricmp(type.Data(), "Unit") != 0) {
    LogReportLine("Unknown agent type: %s", type.Data());
    return nullptr;
  }
  return new AIUnit(person);
}

void AIUnit::SetFormationPosition(int position) {
  if (position < 0 || position >= FormationPositions) return;
  if (position == _formationPosition) {
    ++_formationPositionCount;
    return;
  }
  _formationPosition = position;
  _formationPositionCount = 1;
}

void AIUnit::SearchPathWith(const float *params, int count) {
  ++_pathSearches;
  _pathSearchParams.Clear();
  for (int i = 0; i < count; ++i) _pathSearchParams.Add(params[i]);
}

Vector3P AIUnit::GetFormationPosition() const {
  const Object *vehicle = GetVehicle();
  const Vector3P own = vehicle ? vehicle->GetPosition() : Vector3P(0, 0, 0);
  const AISubgroup *subgroup = GetSubgroup();
  if (!subgroup) {
    FailedCheck(UnitSourceName, UnitNoSubgroupLine, "No subgroup");
    return own;
  }
  const AIGroup *group = GetGroup();
  if (!group || !group->Leader()) FailedCheck(UnitSourceName, UnitNoLeaderLine, "No leader");
  const AIUnit *leader = subgroup->Leader();
  const Object *leaderVehicle = leader ? leader->GetVehicle() : nullptr;
  if (!leaderVehicle || leader == this) return own;
  // The place in a file behind the subgroup's leader, against the
  // subgroup's direction: the k-th of the other units stands k times the
  // spacing back (the unit's type's "formationZ", 5 m without one).
  int place = 0;
  for (int i = 0; i < subgroup->NUnits(); ++i) {
    const AIUnit *member = subgroup->GetUnit(i);
    if (!member || member == leader) continue;
    ++place;
    if (member == this) break;
  }
  const EntityAI *entity = CastToEntityAI(const_cast<Object *>(vehicle));
  const float typeSpacing = entity && entity->GetAIType() ? entity->GetAIType()->GetFormationZ() : 0.0f;
  const float spacing = std::isfinite(typeSpacing) && typeSpacing > 0.0f ? typeSpacing : UnitFileSpacing;
  Vector3P direction = subgroup->GetDirection();
  direction = Vector3P(direction.X(), 0, direction.Z());
  const float length = direction.Size();
  direction = length > 0.0f ? direction * (1.0f / length) : Vector3P(0, 0, 1);
  return leaderVehicle->GetPosition() - direction * (spacing * float(place));
}

// ---- high-command bar ----

const AIHCGroup *AIUnit::FindHCGroup(const AIGroup *group) const {
  if (!group) return nullptr;
  for (const AIHCGroup &entry : _hcGroups)
    if (entry.group.GetLink() == group) return &entry;
  return nullptr;
}

bool AIUnit::UpdateHCGroup(const AIHCGroup &entry) {
  AIGroup *group = entry.group.GetLink();
  if (!group) return false;
  for (AIHCGroup &own : _hcGroups) {
    if (own.group.GetLink() != group) continue;
    if (!entry.name.IsEmpty()) own.name = entry.name;
    own.team = entry.team;
    return true;
  }
  return false;
}

void AIUnit::AddHCGroup(const AIHCGroup &entry) {
  for (int i = _hcGroups.Size() - 1; i >= 0; --i)
    if (!_hcGroups[i].group.GetLink()) _hcGroups.Delete(i);
  AIGroup *group = entry.group.GetLink();
  if (!group || UpdateHCGroup(entry)) return;
  // A group has one high commander at most.
  if (group->GetHCCommander()) return;
  int position = 0;
  while (position < _hcGroups.Size() && _hcGroups[position].number <= position) ++position;
  AIHCGroup added = entry;
  added.number = position;
  _hcGroups.Insert(position, added);
  group->SetHCCommander(this);
}

void AIUnit::RemoveHCGroup(AIGroup *group) {
  if (!group) return;
  for (int i = 0; i < _hcGroups.Size(); ++i) {
    if (_hcGroups[i].group.GetLink() != group) continue;
    group->SetHCCommander(nullptr);
    _hcGroups.Delete(i);
    return;
  }
}

void AIUnit::ClearHCGroups() {
  for (AIHCGroup &entry : _hcGroups)
    if (AIGroup *group = entry.group.GetLink()) group->SetHCCommander(nullptr);
  _hcGroups.Clear();
}

void AIUnit::SetIdentity(const AIUnitInfo &identity) {
  Person *person = CastToPerson(GetPerson());
  if (!person) return;
  // Who the person is; the career (experience, rank) stays the person's.
  AIUnitInfo &info = person->GetInfo();
  info.name = identity.name;
  info.face = identity.face;
  info.glasses = identity.glasses;
  info.speaker = identity.speaker;
  info.pitch = identity.pitch;
}

void AIUnit::RemoveFromGroup() {
  if (!IsAILocal()) {
    const Object *person = GetPerson();
    LogReportLine("Non-local unit %s removed from group", person ? person->GetDebugName().Data() : "");
  }
  // The group's slot may hold the last reference to this unit.
  Ref<AIBrain> keep(this);
  if (AIGroup *group = GetGroup()) group->RemoveUnit(this);
  else if (AISubgroup *subgroup = GetSubgroup()) subgroup->RemoveUnit(this);
  SetSubgroup(nullptr);
  SetGroup(nullptr);
  SetUnitNumber(0);
}

bool JoinSubgroupFunc::operator()(Person *person) {
  if (!_subgroup || !person) return false;
  AIBrain *brain = person->GetBrain();
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  if (unit && unit->GetGroup() == _subgroup->GetGroup() && unit->GetSubgroup() != _subgroup) _subgroup->AddUnit(unit);
  return false;
}

namespace {
int GGroupLeaderElections = 0;

} // namespace

AIBrain *ElectGroupLeader::operator()(AIGroup *group) const {
  if (!group) return nullptr;
  ++GGroupLeaderElections;
  AIBrain *best = group->LeaderCandidate(nullptr);
  if (best) group->SetLeader(best);
  return best;
}

int ElectGroupLeader::Elections() { return GGroupLeaderElections; }

float GetRankExperience(int rank) {
  if (rank < 0) return 0.0f;
  if (rank > RankColonel) return std::numeric_limits<float>::max();
  ParamEntryPtr config = Pars().FindEntry("CfgExperience");
  if (!config || !config->IsClass()) return 0.0f;
  ParamEntryPtr ranks = config->FindEntry("ranks");
  if (!ranks || !ranks->IsArray() || rank >= ranks->GetSize()) return 0.0f;
  return (*ranks)[rank].GetFloat();
}

namespace {
float GExperienceLimit = -FLT_MAX;
} // namespace

float GetExperienceLimit() { return GExperienceLimit; }
void SetExperienceLimit(float limit) { GExperienceLimit = limit; }

void LoadExperienceLimit() {
  ParamEntryPtr config = Pars().FindEntry("CfgExperience");
  if (!config || !config->IsClass()) return;
  ParamEntryPtr limit = config->FindEntry("renegadeLimit");
  if (limit && !limit->IsClass() && !limit->IsArray()) GExperienceLimit = limit->GetFloat();
}

bool AIUnit::PeriodicTest(float period, float share) const {
  // In double, so that the phase keeps its precision late in a mission.
  const double phase = std::fmod(double(Glob().time) * 0.001, double(period));
  return phase < double(share) * double(period);
}

void AIUnit::SendAnswer(int answer) {
  AISubgroup *subgroup = GetSubgroup();
  AIGroup *group = GetGroup();
  if (!subgroup || !group) return;
  // Alone in a group of this machine there is no one to tell: the
  // subgroup takes the answer at once.
  if (group->IsLocal() && group->CountUnits() == 1) subgroup->ReceiveAnswer(this, answer);
  else group->GetOrderChannel()->Transmit(new RadioMessageUnitAnswer(this, subgroup, answer));
}
