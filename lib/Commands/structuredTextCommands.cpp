/*
 * Builds and changes trees of text nodes held in script values, and sorts the units of the
 * player's group into the interface's teams. The text commands check their operands before they
 * touch or build a node, so a failed call leaves no half-made result; it returns a text value
 * without node or nil, depending on the error. New nodes are held in a Ref until the returned
 * value has been made from them. The team commands all go through StxTeamContext and do nothing
 * when it finds no interface or no group.
 */
#include "lib/Commands/structuredTextCommands.hpp"

#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"

namespace {

// A text value that holds no node, which is not the same as the nil of GameValue(). The cast picks
// the constructor for nodes.
GameValue StxNoNode() { return GameValueExt(static_cast<INode *>(nullptr)); }

// An operand that is no string is looked up as an empty name, and a string without data is
// replaced by "" before the lookup. Callers must test for EnumValueNotFound before using the
// number.
int32_t StxTeamOf(const GameValue &team) {
  const RString name = team.GetType() == GameString ? team.GetString() : RString();
  return GetEnumValue(TeamNames, name.Data() ? name.Data() : "");
}

// The in-game interface and the player's group; false without either.
bool StxTeamContext(InGameUI *&ui, AIGroup *&group) {
  // Both outputs are assigned even when the answer is false, so a caller never reads an unset
  // pointer.
  ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr;
  const AIBrain *player = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  group = player ? player->GetGroup() : nullptr;
  return ui && group;
}

// The commander brain of the object when it belongs to the player's group.
AIBrain *StxTeamUnit(const GameValue &object, InGameUI *&ui) {
  AIGroup *group = nullptr;
  if (!StxTeamContext(ui, group)) return nullptr;
  const EntityAI *entity = DynCastEntityAI(GetValueObject(object));
  AIBrain *brain = entity ? entity->GetCommanderBrain() : nullptr;
  // The group is known to be non-null here, so a brain without a group cannot match. A non-null
  // result also means that ui is set, which TeamAssign and TeamUnassign rely on.
  return brain && brain->GetGroup() == group ? brain : nullptr;
}

} // namespace

GameValue TxtImage(GameState *, const GameValue &picture) {
  Ref<INode> node = CreateTextImage(nullptr);
  SetTextAttribute(node, "image", picture.GetString());
  return GameValueExt(node.GetRef());
}

GameValue TxtText(GameState *, const GameValue &text) {
  Ref<INode> node = CreateTextASCII(nullptr, text.GetString());
  return GameValueExt(node.GetRef());
}

GameValue TxtParse(GameState *, const GameValue &markup) {
  Ref<INode> node = CreateTextStructured(nullptr, markup.GetString());
  return GameValueExt(node.GetRef());
}

GameValue TxtSetAttributes(GameState *state, const GameValue &text, const GameValue &attributes) {
  Ref<INode> node = GetTextASCII(text);
  if (!node) return StxNoNode();
  const GameArrayType &array = attributes.GetArray();
  if (array.Size() % 2 != 0) {
    if (state) state->SetError(EvalDim, array.Size(), 2);
    return StxNoNode();
  }
  // All elements are checked before the first attribute is set. The node may be shared with other
  // text values, so stopping halfway would leave a partial change visible in them.
  for (int i = 0; i < array.Size(); ++i)
    if (!CheckType(state, array[i], GameString)) return GameValue();
  // Names sit at even places with their values behind them: four elements give the pairs 0 and 1,
  // then 2 and 3. The even count checked above keeps i + 1 inside the array.
  for (int i = 0; i < array.Size(); i += 2) {
    const RString name = array[i].GetString();
    SetTextAttribute(node, name.Data() ? name.Data() : "", array[i + 1].GetString());
  }
  return GameValueExt(node.GetRef());
}

GameValue TxtCompose(GameState *state, const GameValue &pieces) {
  const GameArrayType &array = pieces.GetArray();
  const GameType expected = GameString | GameText;
  for (int i = 0; i < array.Size(); ++i) {
    if (expected.Accepts(array[i].GetType())) continue;
    if (state) state->TypeError(expected, array[i].GetType());
    return StxNoNode();
  }
  Ref<INode> root = CreateTextStructured(nullptr, RString());
  // A piece that gives no node is skipped, so the root may have fewer children than the array has
  // elements.
  for (int i = 0; i < array.Size(); ++i)
    if (Ref<INode> node = GetTextASCII(array[i])) root->AddChild(node);
  return GameValueExt(root.GetRef());
}

GameValue TxtFormat(GameState *state, const GameValue &arguments) {
  const GameArrayType &array = arguments.GetArray();
  if (array.Size() == 0) {
    if (state) state->SetError(EvalDim, 0, 2);
    return StxNoNode();
  }
  if (!CheckType(state, array[0], GameString)) return GameValue();
  RefArray<INode> nodes;
  for (int i = 1; i < array.Size(); ++i) {
    // A text value without a node fails this test and falls through to the last branch, so each
    // argument still adds exactly one node and the numbering holds: array[1] becomes node 0,
    // array[2] node 1.
    const auto *text = dynamic_cast<const GameDataText *>(array[i].GetData());
    if (text && text->GetNode()) nodes.Add(Ref<INode>(text->GetNode()));
    else if (array[i].GetType() == GameString) nodes.Add(Ref<INode>(CreateTextASCII(nullptr, array[i].GetString())));
    else nodes.Add(Ref<INode>(CreateTextASCII(nullptr, array[i].GetText())));
  }
  // These are bare pointers for the call below; the references in nodes keep the pieces alive, so
  // that array must outlive the call.
  AutoArray<INode *> pointers;
  for (const Ref<INode> &node : nodes) pointers.Add(node.GetRef());
  const RString format = array[0].GetString();
  Ref<INode> root = CreateTextFormatted(format.Data(), pointers.Data(), pointers.Size(), false);
  return GameValueExt(root.GetRef());
}

GameValue TeamAssign(GameState *, const GameValue &object, const GameValue &team) {
  InGameUI *ui = nullptr;
  AIBrain *unit = StxTeamUnit(object, ui);
  const int32_t value = StxTeamOf(team);
  if (unit && value != EnumValueNotFound) ui->SetTeam(unit, value);
  return GameValue();
}

GameValue TeamUnassign(GameState *, const GameValue &object) {
  InGameUI *ui = nullptr;
  if (AIBrain *unit = StxTeamUnit(object, ui)) ui->SetTeam(unit, 0);
  return GameValue();
}

GameValue TeamDissolve(GameState *, const GameValue &team) {
  InGameUI *ui = nullptr;
  AIGroup *group = nullptr;
  const int32_t value = StxTeamOf(team);
  if (value == EnumValueNotFound || !StxTeamContext(ui, group)) return GameValue();
  // The loop only changes team numbers and not the group, so the indexes stay valid. Places
  // without a unit are skipped.
  for (int i = 0; i < group->NUnits(); ++i)
    if (AIBrain *unit = group->GetUnit(i); unit && ui->GetTeam(unit) == value) ui->SetTeam(unit, 0);
  return GameValue();
}
