// The title, cut, hint and objective commands. Title types are the names of
// the title effects (GetTitleEffectType); resource titles are found with
// FindTitleResource, object titles in "CfgTitles" of the configuration.
#include "lib/Commands/titleCommands.hpp"

#include <cmath>
#include <string>

#include "El/QStream/dataFileNames.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Commands/gameDialogCommands.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSelect.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

static_assert(DisplayMission::IDD == World::MissionDisplayIDD, "hintC looks for the display the world knows");

const EnumNameEntry ObjectiveStateNames[] = {
    {0, "ACTIVE"}, {1, "DONE"}, {2, "FAILED"}, {3, "HIDDEN"}, {-1, ""},
};

namespace {

// The title of an absent speed: the effect's default time.
constexpr float TitleDefaultSpeed = -1.0f;
// The objective states that choose the hint and that hide it.
constexpr int32_t ObjectiveDone = 1, ObjectiveHidden = 3;
// The mission variable of an objective: this prefix and its id.
constexpr const char *ObjectiveVariablePrefix = "OBJ_";

GameValue NoTitleResult() { return GameValue(); }

// A title operand read and checked.
struct TitleOperand {
  RString name;
  int type = TitleEffectUnknown;
  float speed = TitleDefaultSpeed;
};

// [name, type] or [name, type, speed]: false after DIM (expected 2) or TYPE,
// for a type outside the table, and for a speed that is not finite (its
// fades would be undefined).
bool ReadTitle(GameState *state, const GameValue &value, TitleOperand &title) {
  const GameArrayType &array = value.GetArray();
  if (array.Size() != 2 && array.Size() != 3) {
    state->SetError(EvalDim, array.Size(), 2);
    return false;
  }
  if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameString)) return false;
  if (array.Size() == 3 && !CheckType(state, array[2], GameScalar)) return false;
  title.name = array[0].GetString();
  title.type = GetTitleEffectType(array[1].GetString());
  if (array.Size() == 3) title.speed = array[2].GetScalar();
  return title.type != TitleEffectUnknown && std::isfinite(title.speed);
}

// What a title command shows.
enum class TitleKind { Text, Resource, Object };

// The effect of the operand; false when there is nothing to make it of (a
// resource or "CfgTitles" class that does not exist). A text effect may be
// null (an empty plain text): showing it clears the slot.
bool MakeTitle(TitleKind kind, const TitleOperand &title, Ref<TitleEffect> &effect) {
  switch (kind) {
  case TitleKind::Text: effect = CreateTitleEffect(title.type, title.name, title.speed); return true;
  case TitleKind::Resource:
    if (!FindTitleResource(title.name)) return false;
    effect = CreateTitleResourceEffect(title.type, title.name, title.speed);
    return true;
  case TitleKind::Object: {
    ParamEntryPtr titles = Pars().FindEntry("CfgTitles");
    ParamEntryPtr cls = titles && titles->IsClass() && !title.name.IsEmpty() ? titles->FindEntry(title.name.Data())
                                                                              : ParamEntryPtr();
    if (!cls || !cls->IsClass()) return false;
    effect = CreateTitleObject(title.type, title.name, title.speed);
    return true;
  }
  }
  return false;
}

GameValue ShowTitle(GameState *state, TitleKind kind, const GameValue &value) {
  TitleOperand title;
  Ref<TitleEffect> effect;
  if (ReadTitle(state, value, title) && GWorld && MakeTitle(kind, title, effect)) GWorld->SetTitleEffect(effect);
  return NoTitleResult();
}

GameValue PreloadTitle(GameState *state, TitleKind kind, const GameValue &value) {
  TitleOperand title;
  if (!ReadTitle(state, value, title)) return NoTitleResult();
  Ref<TitleEffect> effect;
  if (!MakeTitle(kind, title, effect) || !effect) return GameValue(true);
  return GameValue(effect->IsPreloaded());
}

// The layer of a cut: the number rounded; false for one that names no
// integer. World::SetCutEffect refuses negative layers and those beyond its
// limit.
bool ReadLayer(const GameValue &value, int32_t &layer) { return RoundScriptIndex(value.GetScalar(), layer); }

GameValue ShowCut(GameState *state, TitleKind kind, int32_t layer, const GameValue &value) {
  TitleOperand title;
  Ref<TitleEffect> effect;
  if (ReadTitle(state, value, title) && GWorld && MakeTitle(kind, title, effect)) GWorld->SetCutEffect(layer, effect);
  return NoTitleResult();
}

GameValue ShowCutOnLayer(GameState *state, TitleKind kind, const GameValue &layerValue, const GameValue &value) {
  int32_t layer = 0;
  if (!ReadLayer(layerValue, layer)) return NoTitleResult();
  return ShowCut(state, kind, layer, value);
}

InGameUI *HintUI() { return GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr; }

bool CadetHintsShown() { return Glob().config.GetDifficultySettings().showCadetHints; }

// A TEXT value as its structured text, a STRING as plain text.
GameValue Hint(const GameValue &text, bool sound) {
  InGameUI *ui = HintUI();
  if (!ui) return NoTitleResult();
  if (text.GetType() == GameText) ui->ShowHint(GetTextStructured(text).GetRef(), sound);
  else ui->ShowHint(text.GetString(), sound);
  return NoTitleResult();
}

} // namespace

// ---- titles ----

GameValue GameTitleText(GameState *state, const GameValue &title) { return ShowTitle(state, TitleKind::Text, title); }
GameValue GameTitleRsc(GameState *state, const GameValue &title) {
  return ShowTitle(state, TitleKind::Resource, title);
}
GameValue GameTitleObj(GameState *state, const GameValue &title) { return ShowTitle(state, TitleKind::Object, title); }

GameValue GamePreloadTitleRsc(GameState *state, const GameValue &title) {
  return PreloadTitle(state, TitleKind::Resource, title);
}
GameValue GamePreloadTitleObj(GameState *state, const GameValue &title) {
  return PreloadTitle(state, TitleKind::Object, title);
}

// ---- cuts ----

GameValue CutText(GameState *state, const GameValue &title) { return ShowCut(state, TitleKind::Text, 0, title); }
GameValue CutText(GameState *state, const GameValue &layer, const GameValue &title) {
  return ShowCutOnLayer(state, TitleKind::Text, layer, title);
}
GameValue CutRsc(GameState *state, const GameValue &title) { return ShowCut(state, TitleKind::Resource, 0, title); }
GameValue CutRsc(GameState *state, const GameValue &layer, const GameValue &title) {
  return ShowCutOnLayer(state, TitleKind::Resource, layer, title);
}
GameValue CutObj(GameState *state, const GameValue &title) { return ShowCut(state, TitleKind::Object, 0, title); }
GameValue CutObj(GameState *state, const GameValue &layer, const GameValue &title) {
  return ShowCutOnLayer(state, TitleKind::Object, layer, title);
}

// ---- hints ----

GameValue ShowHint(GameState *, const GameValue &text) { return Hint(text, true); }
GameValue ShowHintSilent(GameState *, const GameValue &text) { return Hint(text, false); }
GameValue ShowHintCadet(GameState *, const GameValue &text) {
  return CadetHintsShown() ? Hint(text, true) : NoTitleResult();
}

GameValue ShowHintC(GameState *, const GameValue &text) {
  if (auto *mission = dynamic_cast<DisplayMission *>(GWorld ? GWorld->FindMissionDisplay() : nullptr))
    mission->ShowHintC(text.GetString());
  return NoTitleResult();
}

GameValue ShowHintC(GameState *state, const GameValue &title, const GameValue &texts) {
  // Each entry holds its node by a counted reference: a TEXT value given
  // twice is one node held twice.
  RefArray<INode> list;
  if (texts.GetType() == GameArray) {
    for (const GameValue &item : texts.GetArray()) {
      if (item.GetType() != GameString && item.GetType() != GameText) {
        if (state) state->TypeError(GameString | GameText, item.GetType());
        return NoTitleResult();
      }
      if (Ref<INode> node = GetTextStructured(item)) list.Add(node);
    }
  } else if (Ref<INode> node = GetTextStructured(texts)) {
    list.Add(node);
  }
  Display *top = GetTopmostDisplay();
  if (top && top->GetIDD() == DisplayMission::IDD) top->SetChild(new DisplayHintCEx(title.GetString(), list));
  return NoTitleResult();
}

GameValue ShowTaskHint(GameState *state, const GameValue &hint) {
  const GameArrayType &fields = hint.GetArray();
  if (fields.Size() < 1 || fields.Size() > 3) return NoTitleResult();
  RString icon;
  if (fields.Size() > 2 && CheckType(state, fields[2], GameString)) {
    const RString name = fields[2].GetString();
    ParamEntryPtr entry = Pars() >> "CfgDiary" >> "TaskIcons" >> (name.Data() ? name.Data() : "");
    const RString file = entry->GetValue();
    if (!file.IsEmpty()) icon = NormalizeTextureName(file);
  }
  // Without a colour the hint takes opaque white, the interface's default
  // for texts.
  PackedColor color(0xFFFFFFFFu);
  if (fields.Size() > 1 && fields[1].GetType() == GameArray && fields[1].GetArray().Size() > 0)
    GetValueColor(state, fields[1], color);
  if (fields[0].GetType() != GameString) return NoTitleResult();
  if (InGameUI *ui = HintUI()) ui->ShowTaskHint(fields[0].GetString(), color, icon);
  return NoTitleResult();
}

GameValue AchievementUnlock(GameState *, const GameValue &name) {
  const RString className = name.GetString();
  ParamEntryPtr achievements = Pars() >> "CfgAchievements";
  ParamEntryPtr achievement = achievements->FindEntry(className.Data() ? className.Data() : "");
  if (!achievement || !achievement->IsClass()) return GameValue(false);
  Display *top = GetTopmostDisplay();
  if (!top || top->GetIDD() != DisplayMission::IDD) return GameValue(false);
  auto text = [&](const char *entry) {
    const RString value = (achievement >> entry)->GetValue();
    return std::string(value.Data() ? value.Data() : "");
  };
  const std::string title = "Achievement unlocked: " + text("name");
  const std::string content = text("description") + " <br/> <img image=\"" + text("picture") + "\" align=\"center\"/>";
  RefArray<INode> texts;
  texts.Realloc(32);
  texts.Add(Ref<INode>(CreateTextStructured(nullptr, RString(content.c_str()))));
  top->SetChild(new DisplayHintCEx(RString(title.c_str()), texts));
  return GameValue(true);
}

// ---- objectives ----

GameValue SetObjectiveStatus(GameState *state, const GameValue &id, const GameValue &status) {
  GameDataNamespace *mission = GWorld ? GWorld->GetMissionNamespace() : nullptr;
  if (!mission) return NoTitleResult();
  RString name = RString(ObjectiveVariablePrefix) + id.GetString();
  // Script names are kept in lower case.
  name.Lower();
  const RString statusName = status.GetString();
  int32_t wanted = GetEnumValue(ObjectiveStateNames, statusName.Data() ? statusName.Data() : "");
  if (wanted == EnumValueNotFound) wanted = 0;
  GameValue current;
  (void)mission->VarGet(name.Data(), current);
  int32_t now = 0;
  // A value that names no state (not a number) differs from every state.
  if (!RoundScriptIndex(current.GetScalar(), now)) now = -1;
  if (now == wanted) return NoTitleResult();
  if (CadetHintsShown() && wanted != ObjectiveHidden) {
    if (InGameUI *ui = HintUI())
      ui->ShowHint(LocalizeStringByName(wanted == ObjectiveDone ? "STR_OBJECTIVE_DONE" : "STR_OBJECTIVE_UPDATED"),
                   true);
  }
  mission->VarSet(name.Data(), GameValue(float(wanted)));
  if (DisplayMap *map = GetWorldMapDisplay()) {
    GameVarSpace locals;
    state->BeginContext(&locals);
    map->UpdateObjectives();
    state->EndContext();
  }
  return NoTitleResult();
}
