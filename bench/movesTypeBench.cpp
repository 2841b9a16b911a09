// Move and action lookups of a moves type of 1000 moves and 84 actions, by
// names in mixed case: MotionType::FindMove and MotionType::FindAction, in
// lookups per second, beside a std::unordered_map<std::string, int> lookup
// of the same names already lower-cased plus the lower-casing of the name.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Generates a config text with a moves class, parses it into the global Pars() and has a
// MovesTypeBank build the type from it. Each benchmark makes its own rig before the timed loop, so
// parsing and building are not measured. The same name lists then drive either the type's own
// lookups or PlainLookup on the rig's hash maps. Results are summed and the sum is handed to
// DoNotOptimize, so the lookups cannot be dropped as unused.
constexpr int BenchMoves = 1000;

// "MoveName" and the number, in mixed case.
std::string BenchMoveName(int i) { return "MoVe" + std::to_string(i) + "StAnD"; }

// A moves class of the moves, the built-in actions and one map naming
// every action's move.
struct MovesBenchRig {
  // The quiet frame functions go in before the parse and the type's construction, so both run
  // under them. The old pointer is kept for the destructor.
  MovesBenchRig() {
    previous = GFrameFunctions;
    GFrameFunctions = &quiet;
    std::string text = "class BenchMoves { class ManActions {";
    // The names table ends at the first negative value, which all three walks over it rely on.
    for (const EnumNameEntry *e = ManActionNames(); e->value >= 0; ++e) text += std::string(e->name.Data()) + " = \"\";";
    text += "}; class Default { file = \"\"; looped = 0; preload = 0; Actions = \"NoActions\"; speed = 1;"
            " relSpeedMin = 1; relSpeedMax = 1; soundEnabled = 0; soundOverride = \"\"; soundEdge[] = {};"
            " equivalentTo = \"\"; interpolationSpeed = 1; interpolationRestart = 0; walkcycles = 1; terminal = 0; };"
            " class Actions { class NoActions { turnSpeed = 1; upDegree = 10; limitFast = 1; useFastMove = 0;";
    // Each action points at the move numbered by its own value: value 5 names "MoVe5StAnD". The
    // values must stay below BenchMoves, or an action would name a state that the text does not
    // define.
    for (const EnumNameEntry *e = ManActionNames(); e->value >= 0; ++e)
      text += std::string(e->name.Data()) + " = \"" + BenchMoveName(e->value) + "\";";
    text += "}; }; class States {";
    // Every state inherits all its entries from Default, so its body can stay empty.
    for (int i = 0; i < BenchMoves; ++i) text += "class " + BenchMoveName(i) + " : Default {};";
    text += "}; };";
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    // The name must match the class at the start of the text.
    type = bank.New("BenchMoves");
    for (int i = 0; i < BenchMoves; ++i) moveNames.push_back(BenchMoveName(i));
    for (const EnumNameEntry *e = ManActionNames(); e->value >= 0; ++e) {
      // Flipping bit 0x20 swaps the case of an ASCII letter, so "Stop" becomes "stOp". The lookup
      // then has to fold case to find it.
      std::string name = e->name.Data();
      // Every other letter's case turned round.
      for (size_t k = 0; k < name.size(); k += 2)
        if ((name[k] >= 'a' && name[k] <= 'z') || (name[k] >= 'A' && name[k] <= 'Z')) name[k] = char(name[k] ^ 0x20);
      actionNames.push_back(name);
    }
    // Keys are lower-cased once here, matching what PlainLookup makes of its argument:
    // "MoVe5StAnD" is filed as "move5stand" with value 5.
    for (int i = 0; i < BenchMoves; ++i) moveMap[AsciiLowerCopy(moveNames[size_t(i)])] = i;
    for (size_t i = 0; i < actionNames.size(); ++i) actionMap[AsciiLowerCopy(actionNames[i])] = int(i);
  }
  // Tears down in reverse: the type reference, the bank, the parsed config, and last the frame
  // pointer, which must not outlive the quiet member it points to.
  ~MovesBenchRig() {
    type.Free();
    bank.Clear();
    Pars().Clear();
    GFrameFunctions = previous;
  }
  QuietFrame quiet;
  AppFrameFunctions *previous = nullptr;
  MovesTypeBank bank;
  Ref<MovesTypeBase> type;
  std::vector<std::string> moveNames, actionNames;
  std::unordered_map<std::string, int> moveMap, actionMap;
};

// The peer: lower-case the name into a string, then look it up.
int PlainLookup(const std::unordered_map<std::string, int> &map, const std::string &name) {
  // Copies because the caller's name is const and reused in every pass; the copy is part of the
  // measured cost. A missing name gives -1.
  std::string lower = name;
  for (char &c : lower) c = AsciiLower(c);
  const auto found = map.find(lower);
  return found == map.end() ? -1 : found->second;
}

void BM_FindMove(benchmark::State &state) {
  MovesBenchRig rig;
  int64_t sum = 0;
  for (auto _ : state)
    for (const std::string &name : rig.moveNames) sum += rig.type->FindMove(name.c_str());
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * BenchMoves);
}

void BM_PlainMoveLookup(benchmark::State &state) {
  MovesBenchRig rig;
  int64_t sum = 0;
  for (auto _ : state)
    for (const std::string &name : rig.moveNames) sum += PlainLookup(rig.moveMap, name);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * BenchMoves);
}

void BM_FindAction(benchmark::State &state) {
  MovesBenchRig rig;
  // Fetched once outside the loop, so only FindAction itself is timed.
  const ActionMap *map = rig.type->GetNoActions();
  int64_t sum = 0;
  for (auto _ : state)
    for (const std::string &name : rig.actionNames) sum += rig.type->FindAction(map, name.c_str()).move;
  benchmark::DoNotOptimize(sum);
  // The number of actions comes from the names table, so the item count follows the list's size
  // rather than a constant.
  state.SetItemsProcessed(state.iterations() * int64_t(rig.actionNames.size()));
}

void BM_PlainActionLookup(benchmark::State &state) {
  MovesBenchRig rig;
  int64_t sum = 0;
  for (auto _ : state)
    for (const std::string &name : rig.actionNames) sum += PlainLookup(rig.actionMap, name);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * int64_t(rig.actionNames.size()));
}

} // namespace

BENCHMARK(BM_FindMove);
BENCHMARK(BM_PlainMoveLookup);
BENCHMARK(BM_FindAction);
BENCHMARK(BM_PlainActionLookup);
