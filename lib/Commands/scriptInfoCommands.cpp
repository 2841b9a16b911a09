// The script, clipboard, diagnostic and mission information commands.
#include "lib/Commands/scriptInfoCommands.hpp"

#include <cmath>
#include <cstring>
#include <ctime>

#include "El/Common/clipboard.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

GameValue InfoNothing() { return GameValue(); }

} // namespace

// ---- script VMs ----

GameValue ScriptSpawn(GameState *state, const GameValue &argument, const GameValue &code) {
  // A value that holds no code gives a script value without a VM, which ScriptDone reports as
  // done.
  auto *body = dynamic_cast<GameDataCode *>(code.GetData());
  if (!GWorld || !state || !body) return GameValueExt(static_cast<ScriptVM *>(nullptr));
  // The world's list owns the VM; the value only links to it.
  Ref<ScriptVM> vm = new ScriptVM(*state, *body, argument, state->GetCurrentNamespace());
  // The local reference keeps the new VM alive until the list holds it. Without the list's
  // reference the VM would end with this function and the returned link would be empty.
  GWorld->AddScriptVM(vm, false);
  return GameValueExt(vm.GetRef());
}

GameValue ScriptDone(GameState *, const GameValue &script) {
  // Tests only whether the VM object still exists. One that was told to terminate still counts as
  // running until it is destroyed.
  return GameValue(GetValueScript(script).GetLink() == nullptr);
}

GameValue ScriptTerminate(GameState *, const GameValue &script) {
  // The link is empty once the VM is gone, so terminating a finished script does nothing.
  if (ScriptVM *vm = GetValueScript(script).GetLink()) vm->Terminate();
  return InfoNothing();
}

// ---- clipboard and report lines ----

GameValue ScriptCopyToClipboard(GameState *, const GameValue &text) {
  // This local must outlive the copy, because data points into its buffer.
  const RString value = text.GetString();
  const char *data = value.Data() ? value.Data() : "";
  (void)CopyToClipboard(data, int(std::strlen(data)));
  return InfoNothing();
}

GameValue CopyFromClipboard(GameState *) {
  RString text;
  PasteFromClipboard(text);
  // The result of the paste is not tested: a text left without a buffer becomes the empty string,
  // so the script gets a string either way.
  return GameValue(text.Data() ? text : RString(""));
}

GameValue Diag_Log(GameState *, const GameValue &value) {
  // A value without data counts as nil too, and the data is tested before the value is asked
  // anything else.
  const bool nil = !value.GetData() || value.IsNil();
  // A string prints as itself, other values as their text form.
  const RString text = nil ? RString("<null>") : value.GetType() == GameString ? value.GetString() : value.GetText();
  // The text is the script's own: an argument, never the line's format.
  LogReportLine("%s", text.Data() ? text.Data() : "");
  return InfoNothing();
}

// ---- mission information ----

GameValue SaveVar(GameState *, const GameValue &name) {
  // The variable is looked up in the mission's namespace, whatever namespace the calling script
  // runs in.
  GameDataNamespace *ns = GWorld ? GWorld->GetMissionNamespace() : nullptr;
  if (!ns) return InfoNothing();
  RString lower = name.GetString();
  lower.Lower();
  // An unknown name gives a null variable rather than a failure, so the IsNull test has to come
  // before its fields are used.
  const GameVariable &variable = ns->_variables.Get(lower.Data() ? lower.Data() : "");
  if (VarBankType::IsNull(variable)) return InfoNothing();
  GStats._campaign.SaveVariable(variable._name, variable._value, variable._readOnly);
  return InfoNothing();
}

GameValue GetDate(GameState *) {
  tm date{};
  Glob().clock.GetDate(date);
  // tm counts years from 1900 and months from 0, so tm_year 85 and tm_mon 4 become 1985 and 5.
  return ScriptNumbers({float(date.tm_year + 1900), float(date.tm_mon + 1), float(date.tm_mday), float(date.tm_hour),
                      float(date.tm_min)});
}

GameValue GetWind(GameState *) {
  const Vector3P wind = GLandscape ? GLandscape->GetWind() : Vector3P(0, 0, 0);
  return ScriptNumbers({wind.X(), wind.Z(), wind.Y()});
}

GameValue MissionName(GameState *) {
  const RString name = MissionSession().GetMissionName();
  return GameValue(name.Data() ? name : RString(""));
}

GameValue MissionStart(GameState *) {
  // Game mode 0 is the network game.
  if (!GWorld || GWorld->GetMode() != 0) return ScriptNumbers({0, 0, 0, 0, 0, 0});
  const NetworkManager::RealTime t = NetworkManager::GetInstance().GetMissionStartTime();
  return ScriptNumbers({float(t.year), float(t.month), float(t.day), float(t.hour), float(t.minute), float(t.second)});
}

GameValue NumberToDate(GameState *, const GameValue &operand) {
  // Each refusal below returns this empty array without reporting a script error.
  const GameValue empty{GameArrayType()};
  if (operand.GetType() != GameArray) return empty;
  const GameArrayType &array = operand.GetArray();
  if (array.Size() != 2 || array[0].GetType() != GameScalar || array[1].GetType() != GameScalar) return empty;
  const float yearValue = array[0].GetScalar(), fraction = array[1].GetScalar();
  // Conversions to integers need finite numbers within range.
  if (!std::isfinite(yearValue) || !std::isfinite(fraction)) return empty;
  // 2147483648 is 2^31, the first value too large for int. The limit on the fraction keeps its
  // 365-fold below 3.65e8, which fits as well.
  if (std::fabs(yearValue) >= 2147483648.0f || std::fabs(fraction) >= 1.0e6f) return empty;
  const int year = int(yearValue);
  // Always 365 days, also in leap years.
  const float f = fraction * 365.0f;
  const float whole = std::floor(f);
  // Days count from 1. A fraction of 0.5 gives f = 182.5, so day 183 and 12 hours; taking off the
  // 181 days from January to June of a common year leaves 2 July, 12:00.
  int day = int(whole) + 1;
  int month = 0;
  while (month < 12 && day > Clock::GetDaysInMonth(year, month)) day -= Clock::GetDaysInMonth(year, month++);
  const float hours = (f - whole) * 24.0f;
  const float hour = std::floor(hours);
  // Rounded down like the hour, so left-over seconds are dropped.
  const float minute = std::floor((hours - hour) * 60.0f);
  // The year goes back as it was given; the truncated one serves only to find the month lengths.
  return ScriptNumbers({yearValue, float(month + 1), float(day), hour, minute});
}

GameValue AmbientLifeInit(GameState *) {
  if (GWorld) RebuildAmbientLife(*GWorld);
  return InfoNothing();
}

GameValue ProcessTeamSwitch(GameState *) {
  Object *player = GWorld ? GWorld->GetRealPlayer() : nullptr;
  // Leaving here, before anything is destroyed, keeps the present dialog open when there is no
  // player.
  if (!player) return InfoNothing();
  // DestroyUserDialog clears the world's pointer before the old dialog is
  // destroyed, so nothing it runs as it goes finds itself still installed.
  GWorld->DestroyUserDialog();
  Ref<Display> display = CreateDisplayTeamSwitch(player, nullptr, false, true);
  // When no display could be made, the old dialog is already gone and none takes its place.
  if (display) GWorld->SetUserDialog(display);
  return InfoNothing();
}

// ---- texts and group icons ----

GameValue TxtBreak(GameState *) { return GameValueExt(static_cast<INode *>(CreateTextBreak(nullptr))); }

GameValue GetKeyImage(GameState *, const GameValue &action) {
  // The -1 stays when RoundScriptIndex stores nothing; its result is not tested, so -1 is then
  // passed on as the action.
  int32_t index = -1;
  RoundScriptIndex(action.GetScalar(), index);
  return GameValueExt(CreateActionKeyImageText(nullptr, index));
}

GameValue IsGroupIconsVisible(GameState *) {
  // Without a world or an interface of this class the pointer is null and both elements are false,
  // so the array has two elements in any case.
  const auto *ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr;
  GameArrayType array;
  array.Add(GameValue(ui && ui->groupIconsOnMap));
  array.Add(GameValue(ui && ui->groupIconsShown));
  return GameValue(array);
}

