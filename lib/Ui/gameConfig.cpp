// The game configuration and its difficulty records.
#include "lib/Ui/gameConfig.hpp"

#include <numbers>
#include <utility>

#include "lib/Network/networkManager.hpp"

// The table carries no length, so the row with -1 has to stay last. A new option needs a row here
// as well as its enum value and a larger DifficultyOptionCount.
const EnumNameEntry DifficultyOptionNames[] = {
    {DTArmor, "Armor"},           {DTFriendlyTag, "FriendlyTag"},
    {DTEnemyTag, "EnemyTag"},     {DTHUD, "HUD"},
    {DTHUDPerm, "HUDPerm"},       {DTHUDWp, "HUDWp"},
    {DTHUDWpPerm, "HUDWpPerm"},   {DTHUDGroupInfo, "HUDGroupInfo"},
    {DTAutoSpot, "AutoSpot"},     {DTMap, "Map"},
    {DTWeaponCursor, "WeaponCursor"}, {DTAutoGuideAT, "AutoGuideAT"},
    {DTClockIndicator, "ClockIndicator"}, {DT3rdPersonView, "3rdPersonView"},
    {DTTracers, "Tracers"},       {DTUltraAI, "UltraAI"},
    {DTAutoAim, "AutoAim"},       {DTUnlimitedSaves, "UnlimitedSaves"},
    {DTDeathMessages, "DeathMessages"}, {DTNetStats, "NetStats"},
    {DTVonID, "VonID"},           {-1, ""}};

bool GShowTitles = true;
bool GShowRadio = true;
float GGameOptionsFactor = 0;

namespace {

// The value is written only when the entry exists, so the caller's default or earlier value
// survives a missing one. The two readers below work the same way.
void ReadFloat(const ParamEntry &cls, const char *name, float &value) {
  if (ParamEntryPtr entry = cls.FindEntry(name)) value = entry->GetFloat();
}

void ReadBool(const ParamEntry &cls, const char *name, bool &value) {
  if (ParamEntryPtr entry = cls.FindEntry(name)) value = entry->GetBool();
}

void ReadString(const ParamEntry &cls, const char *name, RString &value) {
  if (ParamEntryPtr entry = cls.FindEntry(name)) value = entry->GetValue();
}

} // namespace

void DifficultySettings::LoadValues(const ParamEntry &cls) {
  ReadFloat(cls, "myArmorCoef", myArmorCoef);
  ReadFloat(cls, "groupArmorCoef", groupArmorCoef);
  ReadFloat(cls, "autoAimDistance", autoAimDistance);
  // The conversion applies only to a value just read: 90 degrees becomes about 1.571. Converting
  // the member after a plain ReadFloat would shrink the radians already held whenever the entry is
  // missing.
  if (ParamEntryPtr angle = cls.FindEntry("autoAimAngle"))
    autoAimAngle = angle->GetFloat() * (std::numbers::pi_v<float> / 180.0f);
  ReadFloat(cls, "autoAimSizeFactor", autoAimSizeFactor);
  ReadFloat(cls, "visionAid", visionAid);
  ReadFloat(cls, "peripheralVisionAid", peripheralVisionAid);
  ReadString(cls, "scoreImage", scoreImage);
  ReadString(cls, "badScoreImage", badScoreImage);
  ReadBool(cls, "showCadetHints", showCadetHints);
  ReadBool(cls, "showCadetWP", showCadetWP);
}

Config::Config() = default;

namespace {

// The function-local static is built on first use, so an observer can be installed even while
// other globals are still being initialised.
ConfigFileObserver &SaveDifficultiesObserver() {
  static ConfigFileObserver observer;
  return observer;
}

} // namespace

ConfigFileObserver SetSaveDifficultiesObserver(ConfigFileObserver observer) {
  // The former observer is moved out to the caller, who can install it again later to restore it.
  return std::exchange(SaveDifficultiesObserver(), std::move(observer));
}

void Config::SaveDifficulties(ParamFile &profile) const {
  // The observer is tested first because none may be installed; the call then does nothing.
  if (SaveDifficultiesObserver()) SaveDifficultiesObserver()(profile);
}

const DifficultySettings &Config::GetDifficultySettings() const {
  // The function answers a reference, so the fallback record has to outlive the call; a plain
  // local would leave it dangling.
  static const DifficultySettings none;
  // With three records, indices 0 to 2 are valid, and -1 or 3 gives the default record.
  if (difficulty < 0 || difficulty >= diffSettings.Size()) return none;
  return diffSettings[difficulty];
}

