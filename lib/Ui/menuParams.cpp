// The live values that command menu texts name: addressed, focused and
// pointed units and groups.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"

namespace {
// The values index MenuParamNames, so both lists must keep the same order. MenuParamCount sizes
// that array and also stands for "no name matched".
enum MenuParamKind {
  MPSelectedUnitId,
  MPFocusedUnitId,
  MPFocusedVehicleName,
  MPFocusedTeamColor,
  MPPointedUnitId,
  MPPointedTargetName,
  MenuParamCount
};
constexpr const char *MenuParamNames[MenuParamCount] = {
    "SELECTED_UNIT_ID", "FOCUSED_UNIT_ID",  "FOCUSED_VEHICLE_NAME",
    "FOCUSED_TEAM_COLOR", "POINTED_UNIT_ID", "POINTED_TARGET_NAME",
};
// Indexed by the number GetTeam returns; the caller checks the range against the size of this
// array.
constexpr const char *MenuTeamKeys[] = {"STR_TEAM_MAIN", "STR_TEAM_RED", "STR_TEAM_GREEN", "STR_TEAM_BLUE",
                                        "STR_TEAM_YELLOW"};

RString MenuParamNumber(int number) {
  // The longest int, -2147483648, takes 11 characters and the terminator, so 16 is enough.
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  return RString(text);
}

// The numbers 2, 5 and 7 give "2, 5, 7"; an empty list gives a text with no characters.
RString MenuParamNumberList(const AutoArray<int> &numbers) {
  RString text;
  for (int i = 0; i < numbers.Size(); ++i) {
    if (i > 0) text = text + ", ";
    text = text + MenuParamNumber(numbers[i]);
  }
  return text;
}

// An object that is no EntityAI, a null type or a null entity ends in an empty text.
RString MenuParamTypeName(const Object *object) {
  const EntityAI *entity = CastToEntityAI(object);
  const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
  return type ? type->GetDisplayName() : RString();
}
} // namespace

// Reads the name that starts at position and moves position just past it, so the caller can go on
// with the text behind the name. With no controlling brain or an unknown name, position stays
// where it was and the result is empty.
RString InGameUI::GetMenuParam(const char *&position) {
  if (!position) return RString();
  World *world = GWorld;
  AIBrain *brain = world ? world->GetControllingBrain(world->GetCameraOn()) : nullptr;
  if (!brain) return RString();
  int kind = 0;
  for (; kind < MenuParamCount; ++kind) {
    const size_t length = std::strlen(MenuParamNames[kind]);
    // Only the name's own length is compared, so more text may follow it. The first match wins: a
    // new name that begins with an existing one must stand before it, or the shorter one would be
    // taken.
    if (std::strncmp(position, MenuParamNames[kind], length) == 0) {
      position += length;
      break;
    }
  }
  if (kind == MenuParamCount) {
    LogReportLine("Unknown menu parameter: %s", position);
    return RString();
  }
  AIGroup *group = brain->GetGroup();
  // Without a group there is no focused unit, and the cases that need one give an empty text.
  AIBrain *focused = group ? group->GetUnit(GetFocusedUnitIndex()) : nullptr;
  switch (kind) {
  case MPSelectedUnitId: {
    AutoArray<int> numbers;
    if (showHCBar) {
      ListSelectedHCGroupNumbers(numbers);
    } else {
      AutoArray<AIBrain *> units;
      ListSelectedUnits(units);
      // The controlling brain's own number is left out, so selecting it alone gives an empty list.
      for (AIBrain *unit : units)
        if (unit != brain) numbers.Add(unit->GetUnitNumber());
    }
    return MenuParamNumberList(numbers);
  }
  case MPFocusedUnitId:
    if (showHCBar) {
      const int number = GetFocusedHCGroupNumber();
      return number >= 0 ? MenuParamNumber(number) : RString();
    }
    return focused ? MenuParamNumber(focused->GetUnitNumber()) : RString();
  case MPFocusedVehicleName: return focused ? MenuParamTypeName(focused->GetVehicle()) : RString();
  case MPFocusedTeamColor: {
    if (!focused) return RString();
    const int team = GetTeam(focused);
    // The bounds test covers a negative team as well as one past the last key; both give an empty
    // text.
    return team >= 0 && team < int(std::size(MenuTeamKeys)) ? LocalizeStringByName(MenuTeamKeys[team]) : RString();
  }
  case MPPointedUnitId: {
    if (showHCBar) {
      const int number = GetPointedHCGroupNumber();
      return number >= 0 ? MenuParamNumber(number) : RString();
    }
    const EntityAI *pointed = CastToEntityAI(GetCursorTarget());
    AIBrain *commander = pointed ? pointed->CommanderUnit() : nullptr;
    // A number is shown only for a commander in the controlling brain's own group; targets of
    // other groups, or without a commander, give an empty text.
    return commander && group && commander->GetGroup() == group ? MenuParamNumber(commander->GetUnitNumber())
                                                                 : RString();
  }
  case MPPointedTargetName:
    return showHCBar ? GetPointedHCGroupLabel() : MenuParamTypeName(GetCursorTarget());
  default: return RString();
  }
}
