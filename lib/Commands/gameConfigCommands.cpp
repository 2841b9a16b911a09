#include "lib/Commands/gameConfigCommands.hpp"

#include <algorithm>
#include <vector>

#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/missionSession.hpp"

namespace {

// The payload of a CONFIG operand; null for a value of another kind (the
// evaluator checks the types first, this only keeps a wrong call harmless).
const GameConfigValue *ConfigOperand(const GameValue &value) {
  const GameData *data = value.GetData();
  if (!data || data->GetType() != GameConfig) return nullptr;
  return &static_cast<const GameDataConfig *>(data)->GetValue();
}

GameValue EmptyConfig() { return GameValueExt(GameConfigValue{}); }

// The root class of a configuration file, its owner the file itself; the
// path is the root's name.
GameValue ConfigRoot(ParamFile &file) {
  GameConfigValue value{ParamEntryPtr(&file, &file), {}};
  value.path.Add(file.GetName().GetString());
  return GameValueExt(value);
}

// The value of the entry, reached from the left value by the entry's own
// stored name.
GameValue ConfigStep(const GameConfigValue &from, ParamEntryPtr entry) {
  GameConfigValue value{std::move(entry), from.path};
  value.path.Add(value.entry->GetName().GetString());
  return GameValueExt(value);
}

// An array still to be converted: the configuration's items and the script
// array (already sized) that takes them. Nested arrays go on a work list
// instead of a recursion, so that no nesting depth can exhaust the stack.
struct PendingArray {
  const IParamArrayValue *source;
  GameArrayType *target;
};

void ConvertArrayItem(const IParamArrayValue &item, GameValue &out, std::vector<PendingArray> &pending) {
  if (item.IsArrayValue()) {
    out = GameValue(GameArrayType());
    pending.push_back(PendingArray{&item, &out.GetArray()});
  } else if (item.IsTextValue()) {
    out = GameValue(item.GetValueInterned().GetString());
  } else {
    out = GameValue(item.GetFloat());
  }
}

} // namespace

ParamEntryPtr FindConfigMember(const ParamEntry &entry, const char *name) {
  return entry.FindEntry(name, DefaultParamVisibleTest());
}

// ---- roots ----

GameValue ConfigGetRoot(GameState *) { return ConfigRoot(Pars()); }
GameValue ConfigMissionGetRoot(GameState *) { return ConfigRoot(MissionConfig()); }
GameValue ConfigCampaignGetRoot(GameState *) { return ConfigRoot(CampaignConfig()); }

// ---- steps ----

GameValue ConfigGetEntry(GameState *, const GameValue &config, const GameValue &name) {
  const GameConfigValue *from = ConfigOperand(config);
  if (!from || !from->entry) return EmptyConfig();
  const RString text = name.GetString();
  if (text.IsEmpty()) return EmptyConfig();
  ParamEntryPtr member = FindConfigMember(*from->entry, text.Data());
  if (!member) return EmptyConfig();
  return ConfigStep(*from, std::move(member));
}

GameValue ConfigSelect(GameState *state, const GameValue &config, const GameValue &index) {
  const GameConfigValue *from = ConfigOperand(config);
  if (!from || !from->entry || !from->entry->IsClass()) return EmptyConfig();
  int32_t at = 0;
  // A number outside the rounding's range (or not a number) names no entry.
  if (!RoundScriptIndex(index.GetScalar(), at) || at < 0 || at >= from->entry->GetEntryCount()) {
    if (state) state->SetError(EvalGen);
    return EmptyConfig();
  }
  ParamEntryPtr member = from->entry->GetEntry(at);
  if (!member) return EmptyConfig();
  return ConfigStep(*from, std::move(member));
}

GameValue ConfigGetBase(GameState *, const GameValue &config) {
  const GameConfigValue *from = ConfigOperand(config);
  if (!from || !from->entry || !from->entry->IsClass()) return EmptyConfig();
  ParamClassPtr base = from->entry->GetBase();
  if (!base) return EmptyConfig();
  // The path from the tree: the base class and its outer classes up to the
  // root, read from the root down.
  std::vector<RString> names;
  for (ParamClassPtr cls = base; cls; cls = cls->GetParent()) names.push_back(cls->GetName().GetString());
  GameConfigValue value{ParamEntryPtr(base.GetPointer(), base.GetPointer()), {}};
  for (auto name = names.rbegin(); name != names.rend(); ++name) value.path.Add(*name);
  return GameValueExt(value);
}

GameValue ConfigGetName(GameState *, const GameValue &config) {
  const GameConfigValue *from = ConfigOperand(config);
  if (!from || !from->entry) return GameValue(RString(""));
  return GameValue(from->entry->GetName().GetString());
}

// ---- reading ----

GameValue ConfigGetText(GameState *, const GameValue &config) {
  const GameConfigValue *from = ConfigOperand(config);
  if (!from || !from->entry || !from->entry->IsTextValue()) return GameValue(RString());
  return GameValue(from->entry->GetValue());
}

GameValue ConfigGetNumber(GameState *, const GameValue &config) {
  const GameConfigValue *from = ConfigOperand(config);
  if (!from || !from->entry || from->entry->IsClass() || from->entry->IsArray()) return GameValue(0.0f);
  return GameValue(from->entry->GetFloat());
}

GameValue ConfigGetArray(GameState *, const GameValue &config) {
  GameValue result = GameValue(GameArrayType());
  const GameConfigValue *from = ConfigOperand(config);
  if (!from || !from->entry || !from->entry->IsArray()) return result;
  // Holds the owner locked while the items are read.
  const ParamEntryPtr entry = from->entry;
  std::vector<PendingArray> pending;
  GameArrayType &top = result.GetArray();
  const int size = entry->GetSize();
  top.Resize(size);
  for (int i = 0; i < size; ++i) ConvertArrayItem((*entry)[i], top[i], pending);
  while (!pending.empty()) {
    const PendingArray job = pending.back();
    pending.pop_back();
    const int count = job.source->GetItemCount();
    job.target->Resize(count);
    for (int i = 0; i < count; ++i) {
      const IParamArrayValue *item = (*job.source)[i];
      if (item) ConvertArrayItem(*item, (*job.target)[i], pending);
    }
  }
  return result;
}

// ---- kinds and comparisons ----

namespace {
// The entry of a CONFIG operand; null for the empty value or another kind.
const ParamEntry *ConfigEntryOf(const GameValue &config) {
  const GameConfigValue *from = ConfigOperand(config);
  return from && from->entry ? &*from->entry : nullptr;
}
} // namespace

GameValue ConfigCount(GameState *, const GameValue &config) {
  const ParamEntry *entry = ConfigEntryOf(config);
  if (!entry || !entry->IsClass()) return GameValue(0.0f);
  return GameValue(float(entry->GetEntryCount()));
}

GameValue ConfigIsClass(GameState *, const GameValue &config) {
  const ParamEntry *entry = ConfigEntryOf(config);
  return GameValue(entry && entry->IsClass());
}

GameValue ConfigIsArray(GameState *, const GameValue &config) {
  const ParamEntry *entry = ConfigEntryOf(config);
  return GameValue(entry && entry->IsArray());
}

GameValue ConfigIsNumber(GameState *, const GameValue &config) {
  const ParamEntry *entry = ConfigEntryOf(config);
  return GameValue(entry && (entry->IsFloatValue() || entry->IsIntValue()));
}

GameValue ConfigIsText(GameState *, const GameValue &config) {
  const ParamEntry *entry = ConfigEntryOf(config);
  return GameValue(entry && entry->IsTextValue());
}

GameValue ConfigCmpE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.IsEqualTo(b)); }
GameValue ConfigCmpNE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(!a.IsEqualTo(b)); }
