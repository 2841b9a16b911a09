// Every location command (the rows the location module registers) run
// with operands made from the input: numbers (not-a-number, infinities and
// huge values among them), strings (type and variable names), bools,
// short and long arrays of those, locations (map, script-made and null),
// an object, a side, a map control and nil. A command may only report the
// evaluator's DIM and TYPE errors.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/locationFuzzSetup.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/locationCommands.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

// Arrays inside arrays stop here: values made at depth 0, 1 and 2 may fill an array, while one
// picked at depth 3 stays empty. This bounds the recursion whatever bytes the input holds.
constexpr int LocationFuzzMaxDepth = 3;
constexpr int LocationFuzzMaxArray = 12;
const char *const LocationFuzzTexts[] = {"", "Town", "Zone", "Hill", "Label", "Odd", "NoSuchType", "Foo", "FOO"};

struct LocationFuzzValues {
  GameValue locations[4];
  GameValue object, side, control;
};

// The first byte modulo 10 picks the kind and later bytes its content, with arrays holding two of
// the ten cases and nil taking 9. For example, byte 14 gives case 4, an array, and a next byte of
// 15 gives it 15 % 12 = 3 elements, each made one level deeper.
GameValue LocationFuzzValue(FuzzBytes &in, const LocationFuzzValues &values, int depth) {
  switch (in.Byte() % 10) {
  case 0: return GameValue(in.SmallOrAnyFloat(5.0f));
  case 1: return GameValue(in.EdgeFloat());
  case 2:
    return GameValue(RString(LocationFuzzTexts[in.Byte() % (sizeof LocationFuzzTexts / sizeof LocationFuzzTexts[0])]));
  case 3: return GameValue(bool(in.Byte() & 1));
  case 4:
  case 5: {
    GameArrayType array;
    if (depth < LocationFuzzMaxDepth) {
      const int size = in.Byte() % LocationFuzzMaxArray;
      // The size is at most 11, and the loop also ends once the input is used up, so a short input
      // gives a shorter array than its size byte asked for.
      for (int i = 0; i < size && in.More(); ++i) array.Add(LocationFuzzValue(in, values, depth + 1));
    }
    return GameValue(array);
  }
  case 6: return values.locations[in.Byte() % 4];
  case 7: return in.Byte() & 1 ? values.object : values.side;
  case 8: return values.control;
  default: return GameValue();
  }
}

bool LocationFuzzRow(const RString &category) {
  return category == RString("Location") || category == RString("Location PC");
}

// The error is set back to EvalOK after the check, so that each command is judged by its own error
// and not by one left from the command before it.
void LocationFuzzCheck(GameState &state) {
  const int error = state.GetError();
  if (error != EvalOK && error != EvalDim && error != EvalType) __builtin_trap();
  state.SetError(EvalOK);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return LocationFuzzRun([&](Landscape &land, World &world) {
    GameState state;
    RegisterGameScriptCommandsWith(state, GameScriptCommandTables());
    RegisterLocationScriptCommands(state);
    Ref<Object> object = new Object(nullptr, CreateObjectId{});
    object->Move(Vector3P(40, 0, 40));
    Ref<CStaticMap> map = new CStaticMap(CTMap, 51);
    Location *mapLocation = nullptr;
    land.GetLocations().ForEachLocation([&](Location &location) {
      mapLocation = &location;
      return true;
    });
    // The order is the map location, two script-made ones and the null location, which case 6
    // picks by a byte modulo 4. The world must already hold at least two locations of its own.
    LocationFuzzValues values{{CreateGameLocation(mapLocation), CreateGameLocation(world.Locations()[0]),
                               CreateGameLocation(world.Locations()[1]), CreateGameLocation(nullptr)},
                              ObjectScriptValue(object),
                              CreateGameSide(1),
                              CreateGameControl(map)};
    FuzzBytes in(data, size);
    AutoArray<RString> names;
    state.GetNularNames(names, nullptr);
    for (const RString &name : names) {
      RString key = name;
      // The tables are searched by the lower-case form of the name.
      key.Lower();
      const NularCommandRow *row = state.FindNular(key.Data());
      if (!row || !LocationFuzzRow(row->_category)) continue;
      (void)row->_operator->_function(&state);
      LocationFuzzCheck(state);
    }
    names.Clear();
    state.GetFunctionNames(names, nullptr);
    for (const RString &name : names) {
      RString key = name;
      key.Lower();
      // One name may have overloads of several modules, so the category is tested for each row and
      // not once for the name.
      for (const UnaryCommandRow &row : state.FindFunction(key.Data())->_overloads) {
        if (!LocationFuzzRow(row._category)) continue;
        (void)row._operator->_function(&state, LocationFuzzValue(in, values, 0));
        LocationFuzzCheck(state);
      }
    }
    names.Clear();
    state.GetOperatorNames(names, nullptr);
    for (const RString &name : names) {
      RString key = name;
      key.Lower();
      for (const BinaryCommandRow &row : state.FindOperator(key.Data())->_overloads) {
        if (!LocationFuzzRow(row._category)) continue;
        // Two declarators in one declaration are evaluated left to right, so the left operand
        // takes its bytes first. As two call arguments their order would be unspecified, and the
        // same input could give different operands.
        const GameValue left = LocationFuzzValue(in, values, 0), right = LocationFuzzValue(in, values, 0);
        (void)row._operator->_function(&state, left, right);
        LocationFuzzCheck(state);
      }
    }
    // The values every command may have left in place print and compare.
    for (const GameValue &value : values.locations) (void)value.GetText();
  });
}
