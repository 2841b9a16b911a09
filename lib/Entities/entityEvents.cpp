// Event handlers of entities: the script texts run when something happens to
// an entity, and the raisers that build their arguments.
#include <cmath>
#include <initializer_list>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/World/world.hpp"

namespace {

// Null while there is no world; both handler runners pass that null on as the namespace.
GameDataNamespace *EventNamespace() { return GWorld ? GWorld->GetMissionNamespace() : nullptr; }

// Runs one handler as statements and drops any value. The scope object holds the arguments for
// exactly the duration of the run. A null text is replaced by "" because the evaluator is given a
// plain character pointer.
void ExecuteEventHandler(GameState &state, const RString &text, const GameValue &arguments) {
  HandlerArgumentsScope scope(state, arguments);
  state.Execute(text.Data() ? text.Data() : "", nullptr, EventNamespace());
}

// The counterpart of ExecuteEventHandler for events whose answer matters: the text is evaluated
// and its value handed back.
GameValue EvaluateEventHandler(GameState &state, const RString &text, const GameValue &arguments) {
  HandlerArgumentsScope scope(state, arguments);
  return state.EvaluateMultiple(text.Data() ? text.Data() : "", nullptr, EventNamespace());
}

// True only for a result that is the bool true.
bool EventResultIsTrue(const GameValue &result) {
  // Nil and missing data are ruled out before the type and value are read. A number such as 1 does
  // not count as true.
  return !result.IsNil() && result.GetData() && result.GetType() == GameBool && result.GetBool();
}

// [entity] followed by the values.
GameValue EventArguments(EntityAI *entity, std::initializer_list<GameValue> values) {
  GameArrayType array;
  array.Add(ObjectScriptValue(entity));
  for (const GameValue &value : values) array.Add(value);
  return GameValue(array);
}

} // namespace

// Builds the profiling label from the debug name and the event name; an event outside the table
// leaves the part after the colon empty.
RString Entity::EventScopeName(int event) const {
  const char *name = event >= 0 && event < EntityEventCount ? EntityEventNames()[event].name.Data() : "";
  return FormatString("%s:%s", GetDebugName().Data(), name);
}

// Own handlers run first, in list order, and the type's default handler last. OnEventWithResult
// uses the opposite order.
void Entity::OnEvent(int event, const GameValue &arguments) {
  PROFILE_SCOPE(entEH, "*");
  // The label is formatted only while the scope is active and everything is captured, so ordinary
  // events skip the string building.
  if (profileScope_entEH.IsActive() && GTimingCounters().CaptureAll()) profileScope_entEH.SetName(EventScopeName(event));
  GameState &state = GlobalGameState();
  if (AutoArray<RString> *list = GetEventHandlerList(event)) {
    // The size is read again before every step: a handler may add or
    // remove handlers of this list. The text is held while it runs, so a
    // handler that removes itself does not take its own text away.
    for (int i = 0; i < list->Size(); ++i) {
      const RString text = (*list)[i];
      ExecuteEventHandler(state, text, arguments);
    }
  }
  ExecuteEventHandler(state, GetDefaultEventHandler(event), arguments);
}

// The default handler is evaluated first and the entity's own handlers after it, each result
// replacing the one before. The last own handler therefore decides: if the default gives 0.5 and
// two own ones give 0.3 and 0.7, the caller gets 0.7. A last handler that yields nothing replaces
// an earlier number too.
GameValue Entity::OnEventWithResult(int event, const GameValue &arguments) {
  PROFILE_SCOPE(entEH, "*");
  if (profileScope_entEH.IsActive() && GTimingCounters().CaptureAll()) profileScope_entEH.SetName(EventScopeName(event));
  GameState &state = GlobalGameState();
  GameValue result = NilValue();
  result = EvaluateEventHandler(state, GetDefaultEventHandler(event), arguments);
  if (AutoArray<RString> *list = GetEventHandlerList(event)) {
    for (int i = 0; i < list->Size(); ++i) {
      // Copied for the same reason as in OnEvent: the text must outlive its own removal from the
      // list.
      const RString text = (*list)[i];
      result = EvaluateEventHandler(state, text, arguments);
    }
  }
  return result;
}

// Without a type, or for an event out of range, the result is an empty string, which the runners
// execute as an empty text.
RString EntityAI::GetDefaultEventHandler(int event) const {
  const EntityAIType *type = GetAIType();
  return type && event >= 0 && event < EntityEventCount ? type->GetDefaultEventHandler(event) : RString();
}

// Returns the position the text got, which is the list's size before adding: with two handlers
// present the new one gets 2. An invalid event adds nothing and gives -1.
int EntityAI::AddEventHandler(int event, const RString &text) {
  if (event < 0 || event >= EntityEventCount) return -1;
  AutoArray<RString> &list = GetEventHandlers(event);
  const int index = list.Size();
  list.Add(text);
  return index;
}

// The event is checked here because it indexes the handler array directly.
void EntityAI::RemoveEventHandler(int event, int index) {
  if (event < 0 || event >= EntityEventCount) return;
  // The deletion checks the index itself and reports one outside the list.
  _eventHandlers[event].Delete(index);
  // Called after the deletion so that it works on the shortened list.
  SettleOwnHandlers(event);
}

// Passes the bare entity as the argument, not an array holding it as the other raisers do.
void EntityAI::RaiseThis(EntityEvent event) {
  OnEvent(event, ObjectScriptValue(this));
}

void EntityAI::RaiseBool(EntityEvent event, bool value) {
  OnEvent(event, EventArguments(this, {GameValue(value)}));
}

void EntityAI::RaiseNumber(EntityEvent event, float value) {
  OnEvent(event, EventArguments(this, {GameValue(value)}));
}

void EntityAI::RaiseText(EntityEvent event, const RString &text) {
  OnEvent(event, EventArguments(this, {GameValue(text)}));
}

// The handler receives [entity, text, object]; scripts pick the values by position, so the order
// must stay.
void EntityAI::RaiseTextObject(EntityEvent event, const RString &text, Object *object) {
  OnEvent(event, EventArguments(this, {GameValue(text), ObjectScriptValue(object)}));
}

void EntityAI::RaiseTextNumber(EntityEvent event, const RString &text, float value) {
  OnEvent(event, EventArguments(this, {GameValue(text), GameValue(value)}));
}

void EntityAI::RaiseObjectNumber(EntityEvent event, Object *object, float value) {
  OnEvent(event, EventArguments(this, {ObjectScriptValue(object), GameValue(value)}));
}

void EntityAI::RaiseObject(EntityEvent event, Object *object) {
  OnEvent(event, EventArguments(this, {ObjectScriptValue(object)}));
}

// Without a handler nothing is built. The index must name a hit point of the type, since its name
// is sent along.
void EntityAI::OnDammagedEvent(int hitIndex) {
  if (!HasEventHandler(EEDammaged)) return;
  const EntityType *type = GetEntityType();
  if (!type || hitIndex < 0 || hitIndex >= type->GetHitPoints().Size()) return;
  // The damage sent is the effective one, not just the stored one: a hit point with 0.2 of its own
  // reports 1 when the total damage is 1.
  OnEventTextNumber(EEDammaged, type->GetHitPoints()[hitIndex].name, GetHitPartDamage(hitIndex));
}

// Lets handlers replace the damage. With no handler, or no usable answer, the incoming value is
// returned unchanged.
float EntityAI::OnHandleDamageEvent(const RString &selection, float damage, Object *source, const RString &ammo) {
  if (!HasEventHandler(EEHandleDamage)) return damage;
  const GameValue result = OnEventWithResult(
      EEHandleDamage,
      EventArguments(this, {GameValue(selection), GameValue(damage), ObjectScriptValue(source), GameValue(ammo)}));
  // Missions come from peers: a result that is no finite number (nothing,
  // a text, a division by zero) lets the incoming damage pass.
  if (result.IsNil() || !result.GetData() || result.GetType() != GameScalar) return damage;
  const float value = result.GetScalar();
  // A finite number is returned as it is, 0 included; infinity and NaN fall back to the incoming
  // damage.
  return std::isfinite(value) ? value : damage;
}

// True only when a handler exists and the last one evaluated gives the bool true; a missing
// handler means false.
bool EntityAI::OnHandleHealEvent(Object *healer, bool value) {
  if (!HasEventHandler(EEHandleHeal)) return false;
  return EventResultIsTrue(
      OnEventWithResult(EEHandleHeal, EventArguments(this, {ObjectScriptValue(healer), GameValue(value)})));
}

// Follows the same rule as OnHandleHealEvent; the empty value list makes the argument an array
// with the entity alone.
bool EntityAI::OnHandleIdentityEvent() {
  if (!HasEventHandler(EEHandleIdentity)) return false;
  return EventResultIsTrue(OnEventWithResult(EEHandleIdentity, EventArguments(this, {})));
}
