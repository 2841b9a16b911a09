#include "lib/Commands/gameScriptCommands.hpp"

#include <cassert>

#include "Es/Framework/appInit.hpp"
#include "lib/Commands/gameCommandDocs.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameTypeDocs.hpp"
#include "lib/Commands/highCommandCommands.hpp"
#include "lib/Commands/scriptSleep.hpp"
#include "lib/Commands/vehicleCreation.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"

// ---- handlers and briefing sounds ----

GameValue GMapOnSingleClick;
GameValue GMapOnSingleClickParams;
GameValue GHCGroupSelectionChanged;
GameValue GOnCommandModeChanged;
GameValue GGroupMarkerClicked;
GameValue GGroupMarkerEnter;
GameValue GGroupMarkerLeave;
GameValue GOnTeamSwitch;
GameValue GOnPlayerConnected;
GameValue GOnPlayerDisconnected;
GameValue GOnPreloadStarted;
GameValue GOnPreloadFinished;

RString GOnBriefingPlan;
RString GOnBriefingNotes;
RString GOnBriefingGroup;
RString GOnBriefingTeamSwitch;

void ResetGameScriptHandlers() {
  GameValue *handlers[] = {&GMapOnSingleClick,     &GMapOnSingleClickParams, &GHCGroupSelectionChanged,
                           &GOnCommandModeChanged, &GGroupMarkerClicked,     &GGroupMarkerEnter,
                           &GGroupMarkerLeave,     &GOnTeamSwitch,           &GOnPlayerConnected,
                           &GOnPlayerDisconnected, &GOnPreloadStarted,       &GOnPreloadFinished};
  for (GameValue *handler : handlers) *handler = GameValue();
  GOnBriefingPlan = RString();
  GOnBriefingNotes = RString();
  GOnBriefingGroup = RString();
  GOnBriefingTeamSwitch = RString();
}

void RunPreloadScriptHandler(bool finished, float maxTime) {
  const GameValue &handler = finished ? GOnPreloadFinished : GOnPreloadStarted;
  GameData *data = handler.GetData();
  if (!data || handler.IsNil()) return;
  const GameType type = data->GetType();
  if (type != GameCode && type != GameString) return;
  GameState &state = GlobalGameState();
  GameDataNamespace *ns = GWorld ? GWorld->GetMissionNamespace() : nullptr;
  // A new variable space, so that "_maxTime" and what the handler makes
  // local stay inside it.
  GameVarSpace vars(state.GetContextVariables(), false);
  state.BeginContext(&vars);
  if (!finished) state.VarSetLocal("_maxTime", GameValue(maxTime), false, true);
  if (type == GameCode) {
    auto *code = static_cast<GameDataCode *>(data);
    if (code->IsCompiled()) state.ExecuteCompiled(code->GetCode().Data(), code->_value._instructions, nullptr, ns, "");
    else if (!code->GetCode().IsEmpty()) state.Execute(code->GetCode().Data(), nullptr, ns);
  } else if (const RString text = data->GetString(); !text.IsEmpty()) {
    state.EvaluateMultiple(text.Data(), nullptr, ns);
  }
  state.EndContext();
}

std::span<const SavedScriptHandler> SavedScriptHandlers() {
  static const SavedScriptHandler handlers[] = {
      {"OnMapSingleClick", &GMapOnSingleClick},
      {"OnMapSingleClickParams", &GMapOnSingleClickParams},
      {"OnHCGroupSelectionChanged", &GHCGroupSelectionChanged},
      {"OnCommandModeChanged", &GOnCommandModeChanged},
      {"OnGroupIconClick", &GGroupMarkerClicked},
      {"OnGroupIconOverEnter", &GGroupMarkerEnter},
      {"OnGroupIconOverLeave", &GGroupMarkerLeave},
      {"OnTeamSwitch", &GOnTeamSwitch},
  };
  return handlers;
}

// ---- camera types ----

const EnumNameEntry CameraTypeNames[6] = {
    {0, "INTERNAL"}, {1, "GUNNER"}, {2, "EXTERNAL"}, {3, "GROUP"}, {0, "CARGO"}, {-1, RStringB()},
};

// ---- registration ----

const CallStackItemKind &SleepCallStackItemKind() {
  static const CallStackItemKind kind{&CreateCallStackItemSleep, RString("sleep")};
  return kind;
}

const GameScriptTables &GameScriptCommandTables() {
  static const GameScriptTables tables{GameNularCommandRows(), GameUnaryCommandRows(), GameBinaryCommandRows(),
                                       GameCommandDocArrays(), GameScriptTypeDocs(),   GameArrayFormatDocs()};
  return tables;
}

namespace {

// A row whose command is not built yet has no function: the evaluator would
// call through null, so such a row is not handed over.
template <class Row> bool HasCommandFunction(const Row &row) { return row._operator && row._operator->_function; }

template <class Row> const Row &CheckedCommandRow(const Row &row) {
  assert(HasCommandFunction(row) && "a command row handed to the evaluator has no function");
  return row;
}

} // namespace

void RegisterGameScriptCommandsWith(GameState &state, const GameScriptTables &tables) {
  state.EnableDefaultNamespace(false);
  RegisterGameStateExtTypes(state);
  for (const UnaryCommandRow &row : tables.unaries)
    if (HasCommandFunction(row)) state.NewFunction(CheckedCommandRow(row));
  for (const BinaryCommandRow &row : tables.binaries)
    if (HasCommandFunction(row)) state.NewOperator(CheckedCommandRow(row));
  for (const NularCommandRow &row : tables.nulars)
    if (HasCommandFunction(row)) state.NewNularOp(CheckedCommandRow(row));
  state.AddCallStackItemKind(SleepCallStackItemKind());
  for (std::span<const CommandDocRow> docs : tables.commandDocs)
    for (const CommandDocRow &row : docs) state.AddCommandDoc(row);
  for (const ScriptTypeEntry &entry : tables.typeDocs) state.AddTypeDoc(entry);
  for (const CompoundTypeRow &row : tables.compoundTypeDocs) state.AddCompoundTypeRow(row);
  // The user interface's namespace is one of the evaluator's namespaces.
  bool hasUI = false;
  for (int i = 0; i < state.GetNamespaces().Size(); ++i) hasUI = hasUI || state.GetNamespaces()[i] == &UINamespace();
  if (!hasUI) state.AddNamespace(&UINamespace());
}

namespace {
void RegisterGameScriptCommandTables(GameState &state) { RegisterGameScriptCommandsWith(state, GameScriptCommandTables()); }
} // namespace

void RegisterGameScriptCommands() {
  // Through the one registration of the game's types with the global
  // evaluator that game values also ask for, so neither adds them twice.
  AddGameStateExtTypesToGlobalState();
  // The tables are built and registered when the evaluator is first used (at
  // once if it already is), after the types queued before them: a run that
  // evaluates nothing does not build them.
  AddGlobalGameStateSetUp(&RegisterGameScriptCommandTables);
  World::SetPreloadHandlerRunner(&RunPreloadScriptHandler);
  InGameUI::SetCommandModeChangedRunner(&CommandModeChangedEvent);
  SetAmbientCreatureCreator(&CreateAmbientCreature);
}

void GameScriptCommandsLateStartUp() {}

// Linked into the start-up list during static initialisation, the
// registration first; each is unlinked again at exit, the late one first.
AppInitRegistration GRegisterGameScriptCommands(2, &RegisterGameScriptCommands);
AppInitRegistration GGameScriptCommandsLateStartUp(1000, &GameScriptCommandsLateStartUp);
