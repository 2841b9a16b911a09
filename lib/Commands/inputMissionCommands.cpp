// The input, briefing and mission flow commands. Key names come from the
// key naming of the interface (keyNames.hpp), bindings and action values
// from the global input, the mission's end from the world's end table.
#include "lib/Commands/inputMissionCommands.hpp"

#include <iterator>
#include <string>

#include "El/Enum/enumNames.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/world.hpp"

namespace {

// The centres whose groups finishMissionInit starts, in this order; the
// logic centre's units are prepared after theirs.
constexpr int FinishInitSides[] = {TEast, TWest, TGuerrila, TCivilian};

// ---- keys ----

// No limit on the number of keys.
constexpr int32_t AllKeys = -1;

// A key operand read: the action's index and the greatest number of keys.
// False after DIM (expected 2) or TYPE, and for a limit that names no
// number of keys.
bool ReadActionKeysOperand(GameState *state, const GameValue &operand, int32_t &action, int32_t &maxKeys) {
  RString name;
  maxKeys = AllKeys;
  if (operand.GetType() == GameArray) {
    const GameArrayType &array = operand.GetArray();
    if (array.Size() != 2) {
      state->SetError(EvalDim, array.Size(), 2);
      return false;
    }
    if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameScalar)) return false;
    name = array[0].GetString();
    if (!RoundScriptIndex(array[1].GetScalar(), maxKeys)) return false;
    if (maxKeys < 0) maxKeys = 0;
  } else {
    name = operand.GetString();
  }
  action = FindUserAction(name.Data() ? name.Data() : "");
  return true;
}

std::string QuotedKeyName(int32_t code) {
  const RString name = FormatKeyName(code);
  return std::string("\"") + (name.Data() ? name.Data() : "") + "\"";
}

// ---- briefing ----

GameValue SetBriefingSound(World::BriefingSound page, const GameValue &statement) {
  if (GWorld) GWorld->_briefingSounds[page] = statement.GetString();
  return GameValue();
}

// ---- mission end ----

// The end the operand names, other than "CONTINUE"; false for none.
bool ReadMissionEnd(const GameValue &end, int &value) {
  if (end.GetType() != GameString) return false;
  const RString name = end.GetString();
  const int32_t found = GetEnumValue(World::EndMissionNames(), name.Data());
  if (found == EnumValueNotFound || found == 0) return false;
  value = found;
  return true;
}

// The array of a two- or three-element operand; null after DIM (expected
// 3).
const GameArrayType *ReadStartOperand(GameState *state, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 2 && array.Size() != 3) {
    state->SetError(EvalDim, array.Size(), 3);
    return nullptr;
  }
  return &array;
}

// The mission path of a script's text: without its leading backslash, else
// under the missions folder. False for a text that would lead out of it.
bool MissionPathOf(const RString &text, RString &path) {
  const char *chars = text.Data() ? text.Data() : "";
  if (chars[0] == '\\') {
    path = RString(chars + 1);
    return World::IsAcceptedFileName(path, false);
  }
  if (!World::IsAcceptedFileName(text, false)) return false;
  path = RString((std::string(SingleMissionsFolder().Data()) + chars).c_str());
  return true;
}

InGameUI *CommandingUI() { return GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr; }

} // namespace

// ---- keys and user actions ----

GameValue GetKeyName(GameState *, const GameValue &code) {
  int32_t key = 0;
  if (!RoundScriptIndex(code.GetScalar(), key)) return GameValue(RString(""));
  return GameValue(RString(QuotedKeyName(key).c_str()));
}

GameValue GetActionKeys(GameState *, const GameValue &name) {
  const RString text = name.GetString();
  const AutoArray<int32_t> &keys = GInput().GetActionKeysByName(text.Data() ? text.Data() : "");
  GameArrayType codes;
  for (int i = 0; i < keys.Size(); ++i) codes.Add(GameValue(float(keys[i])));
  return GameValue(codes);
}

GameValue GetActionKeysNames(GameState *state, const GameValue &operand) {
  int32_t action = -1, maxKeys = AllKeys;
  if (!ReadActionKeysOperand(state, operand, action, maxKeys)) return GameValue(RString(""));
  const AutoArray<int32_t> &keys = GInput().GetActionKeys(action);
  const int32_t count = maxKeys < 0 || maxKeys > keys.Size() ? keys.Size() : maxKeys;
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) text += std::string(" ") + LocalizeStringByName("STR_OR").Data() + " ";
    text += QuotedKeyName(keys[i]);
  }
  return GameValue(RString(text.c_str()));
}

GameValue GetActionKeysImages(GameState *state, const GameValue &operand) {
  int32_t action = -1, maxKeys = AllKeys;
  if (!ReadActionKeysOperand(state, operand, action, maxKeys))
    return GameValueExt(static_cast<INode *>(CreateTextStructured(nullptr, RString())));
  return GameValueExt(CreateActionKeysImage(action, maxKeys));
}

GameValue GetInputAction(GameState *, const GameValue &name) {
  const RString text = name.GetString();
  const int32_t action = FindUserAction(text.Data() ? text.Data() : "");
  if (action < 0) return GameValue(0.0f);
  return GameValue(GInput().GetAction(action));
}

// ---- briefing handlers ----

GameValue BriefingOnPlan(GameState *, const GameValue &statement) {
  return SetBriefingSound(World::BriefingPlan, statement);
}
GameValue BriefingOnNotes(GameState *, const GameValue &statement) {
  return SetBriefingSound(World::BriefingNotes, statement);
}
GameValue BriefingOnGroup(GameState *, const GameValue &statement) {
  return SetBriefingSound(World::BriefingGroup, statement);
}
GameValue BriefingOnTeamSwitch(GameState *, const GameValue &statement) {
  return SetBriefingSound(World::BriefingTeamSwitch, statement);
}

// ---- mission end ----

GameValue MissionEnd(GameState *, const GameValue &end) {
  int value = 0;
  if (!GWorld || !ReadMissionEnd(end, value)) return GameValue();
  GWorld->_endMission = value;
  GWorld->_forceEnd = true;
  return GameValue();
}

GameValue FailMission(GameState *, const GameValue &end) {
  int value = 0;
  if (!GWorld || !ReadMissionEnd(end, value)) return GameValue();
  GWorld->_endMission = value;
  GWorld->_forceEnd = true;
  GWorld->_enableEndDialog = true;
  GWorld->_missionFailed = true;
  return GameValue();
}

// ---- missions started from the main menu ----

GameValue MissionPlay(GameState *state, const GameValue &operand) {
  const GameArrayType *array = ReadStartOperand(state, operand);
  if (!array) return GameValue();
  if (!CheckType(state, (*array)[0], GameString) || !CheckType(state, (*array)[1], GameString)) return GameValue();
  if (array->Size() == 3 && !CheckType(state, (*array)[2], GameBool)) return GameValue();
  RString path;
  if (!MissionPathOf((*array)[1].GetString(), path)) return GameValue();
  const bool skipBriefing = array->Size() == 3 && (*array)[2].GetBool();
  RequestPlayMission((*array)[0].GetString(), path, skipBriefing);
  return GameValue();
}

GameValue ScriptedMissionPlay(GameState *state, const GameValue &operand) {
  const GameArrayType *array = ReadStartOperand(state, operand);
  if (!array) return GameValue();
  if (!CheckType(state, (*array)[0], GameString) || !CheckType(state, (*array)[1], GameCode)) return GameValue();
  if (array->Size() == 3 && !CheckType(state, (*array)[2], GameConfig)) return GameValue();
  ParamEntryPtr entry;
  if (array->Size() == 3) entry = static_cast<const GameDataConfig *>((*array)[2].GetData())->GetEntry();
  RequestScriptedMission((*array)[0].GetString(), (*array)[1], entry);
  return GameValue();
}

// ---- commanding menu ----

GameValue GetCommandingMenu(GameState *) {
  const InGameUI *ui = CommandingUI();
  return GameValue(ui ? ui->GetCommandingMenu() : RString(""));
}

GameValue SetCommandingMenu(GameState *, const GameValue &name) {
  if (InGameUI *ui = CommandingUI()) ui->ShowCommandingMenu(name.GetString());
  return GameValue();
}

// ---- the end of a mission's initialisation ----

GameValue MissionFinishInit(GameState *) {
  if (!GWorld) return GameValue();
  World &world = *GWorld;
  // The centres are held while they run: their calls may change the
  // world's centres.
  Ref<AICenter> centers[std::size(FinishInitSides)];
  for (size_t i = 0; i < std::size(FinishInitSides); ++i) centers[i] = world.GetCenter(FinishInitSides[i]);
  for (const Ref<AICenter> &center : centers)
    if (center) world.PrepareCentreUnits(*center);
  if (Ref<AICenter> logic = world.GetCenter(TLogic)) world.PrepareCentreUnits(*logic);

  for (const Ref<AICenter> &center : centers)
    if (center) center->PrepareGroups(false);
  world.Sensors().UpdateAll();
  for (int pass = 0; pass < 2; ++pass)
    for (const Ref<AICenter> &center : centers)
      if (center) center->PrepareGroups(true);

  ReleaseMovesSharedData();
  VehicleTypes().ClearPendingTypes();
  if (AbstractTextBank *textures = GEngine ? GEngine->TextBank() : nullptr) textures->ResetLoadState();
  ClearGlobalLoadList();
  world.Sensors().UpdateAll();

  if (auto *camera = dynamic_cast<EntityAIFull *>(world.GetCameraOn()))
    if (InGameUI *ui = CommandingUI()) ui->OnCameraChanged(camera);

  if (GEngine) GEngine->RestartTiming();
  return GameValue();
}
