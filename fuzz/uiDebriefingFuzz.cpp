// The debriefing built from statistics of the input: mission events of any
// type (also outside 0..12) with names of any bytes and player flags, the
// intel's date and time, the world's end type and failMission flag, the
// scores, the player's rank, and objective variables of any type for the
// sections of a fixed briefing file (the only file, written by the target).
#include <cstdint>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Ui/displayDebriefing.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Controls 103 and 114 carry a class P with a sizeEx while 113 and 115 leave it out, so a section
// control is loaded both with and without it. Tank is the only vehicle class; an event names it
// when bit 4 of its flags is set.
const char DebriefingFuzzConfig[] =
    "class RscDisplayDebriefing { idd = 50; class controls {"
    " class A { type = 9; idc = 103; x = 0; y = 0; w = 0.5; h = 0.5; class P { sizeEx = 0.03; }; };"
    " class B { type = 9; idc = 113; x = 0; y = 0; w = 0.5; h = 0.5; };"
    " class C { type = 9; idc = 114; x = 0; y = 0; w = 0.5; h = 0.5; class P { sizeEx = 0.03; }; };"
    " class D { type = 9; idc = 115; x = 0; y = 0; w = 0.5; h = 0.5; };"
    " class E { type = 0; idc = 112; x = 0; y = 0; w = 0.5; h = 0.1; text = \"\"; };"
    " class F { type = 0; idc = 105; x = 0; y = 0; w = 0.5; h = 0.1; text = \"\"; };"
    " class G { type = 1; idc = 117; x = 0; y = 0; w = 0.5; h = 0.1; text = \"\"; }; }; };"
    "class RscObjectives { done = \"d\"; failed = \"f\"; active = \"a\"; };"
    "class CfgVehicles { class Tank { scope = 0; displayName = \"Tank\"; cost = 1.5; }; };";

// The objective names differ in form on purpose of coverage: without a side, with a side, hidden,
// and in lower case.
const char *const DebriefingFuzzBriefing =
    "<a name=\"Debriefing:End1\"></a>\nend\n<a name=\"Debriefing:Loser\"></a>\nlost\n"
    "<a name=\"OBJ_1\"></a>\none\n<a name=\"OBJ_WEST_HIDDEN_2\"></a>\ntwo\n<a name=\"obj_east_3\"></a>\nthree\n"
    "<a name=\"OBJ_HIDDEN_4\"></a>\nfour\n";
// Each name is that of an objective section in lower case and without its HIDDEN part:
// OBJ_WEST_HIDDEN_2 goes with obj_west_2, and OBJ_HIDDEN_4 with obj_4. A new objective in the
// briefing needs its variable here.
const char *const DebriefingFuzzVariables[] = {"obj_1", "obj_west_2", "obj_east_3", "obj_4"};

// Both statics are set up on the first call, so the folder and its file serve all later runs of
// the process.
testsupport::TempDir &DebriefingFuzzFolder() {
  static testsupport::TempDir folder;
  static const std::string written = folder.Write("missions/m.Intro/briefing.html", DebriefingFuzzBriefing);
  (void)written;
  return folder;
}

class DebriefingFuzzSession : public MissionSessionFunctions {
public:
  // The path is relative and leads to the written briefing only while the temporary folder is the
  // working folder.
  RString GetMissionDirectory() const override { return RString("missions\\m.Intro\\"); }
};

// Gives 0 to 23 bytes. A zero byte may be among them, and the callers pass c_str(), so the text
// they use ends there.
std::string DebriefingFuzzText(FuzzBytes &in) {
  std::string text;
  for (int n = in.Byte() % 24; n > 0; --n) text += char(in.Byte());
  return text;
}

// The last case gives whole numbers from -1 to 4, which random floats would hardly hit: a byte of
// 11 gives 11 % 6 - 1 = 4.
GameValue DebriefingFuzzValue(FuzzBytes &in) {
  switch (in.Byte() % 4) {
  case 0: return GameValue(in.EdgeFloat());
  case 1: return GameValue(RString(DebriefingFuzzText(in).c_str()));
  case 2: return GameValue(in.Byte() % 2 == 0);
  default: return GameValue(float(int(in.Byte() % 6) - 1));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool registered = [] {
    // A hook that is already set is kept.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    return true;
  }();
  (void)registered;
  return FuzzWithEngineConfig(DebriefingFuzzConfig, 0, data, size, [](FuzzBytes &in) {
    FuzzWorkingFolder folder(DebriefingFuzzFolder().Path().string());
    DebriefingFuzzSession session;
    SetMissionSession(&session);
    SetMission("Intro", "m", "missions\\", RString(), RString(), false);
    VehicleTypes().Init();
    WithFuzzWorld<World>([&](World &world) {
      // This must be a copy, since the reference below writes straight into the global intel.
      const ArcadeIntel previousIntel = GMissionTemplate().intel;
      const int32_t previousSide = GPlayerSide;
      ArcadeIntel &intel = GMissionTemplate().intel;
      // No range is applied, so a month of 0 or a negative year can come through.
      intel.year = in.Int(), intel.month = in.Int(), intel.day = in.Int();
      intel.hour = in.Int(), intel.minute = in.Int();
      Glob().clock.SetTime(in.EdgeFloat(), 0, 1985);
      world._endMission = in.Int();
      world._missionFailed = in.Byte() % 4 == 0;
      GPlayerSide = in.Byte() % 6;
      for (const char *name : DebriefingFuzzVariables)
        GlobalGameState().VarSet(name, DebriefingFuzzValue(in), false, false, world.GetMissionNamespace());

      GStats = AIStats();
      GStats._campaign._playerInfo.rank = Rank(in.Int());
      GStats._mission._score = in.EdgeFloat();
      GStats._campaign._playerInfo.experience = in.EdgeFloat();
      // Every pass takes at least the type and flag bytes, so the loop ends with the input.
      while (in.More()) {
        Ref<AIStatsEvent> event = new AIStatsEvent;
        // The type is 0 to 15. Flags of 5 make the killed one a player of type Tank, and then no
        // bytes are read for the type name.
        event->type = AIStatsEventType(in.Byte() % 16);
        const uint8_t flags = in.Byte();
        event->killedPlayer = flags & 1, event->killerPlayer = flags & 2;
        event->killedType = RString(flags & 4 ? "Tank" : DebriefingFuzzText(in).c_str());
        event->killedName = RString(DebriefingFuzzText(in).c_str());
        event->killerName = RString(DebriefingFuzzText(in).c_str());
        GStats._mission._events.Add(event);
      }
      {
        // The inner scope drops this reference before the statistics are reset and the intel is
        // put back.
        Ref<DisplayDebriefing> display = new DisplayDebriefing(true, true);
        display->OnSimulate(nullptr);
      }
      // These globals outlive the run, so what is left in them would leak into the next input.
      GStats = AIStats();
      GPlayerSide = previousSide;
      GMissionTemplate().intel = previousIntel;
    });
    VehicleTypes().Clear();
    SetMission(RString(), RString(), RString(), RString(), RString(), false);
    // The session is a local of this lambda, so the global pointer must not outlive it.
    SetMissionSession(nullptr);
  });
}
