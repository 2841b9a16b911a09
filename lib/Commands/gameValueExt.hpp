#pragma once
// Script values of the game's own kinds: objects of the world, groups,
// sides, structured texts, script VMs, displays, controls, configuration
// entries and target records. A value never keeps what it names alive: it
// holds a soft, permanent or weak link and reads null once the target is
// gone.
#include <cstdint>

#include "El/Evaluator/gameValue.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/uiDisplays.hpp"

// OBJECT: a lockable soft link to an object (a static map object may be
// unloaded and found again by its identity).
class GameDataObject : public GameData {
public:
  GameDataObject() = default;
  explicit GameDataObject(Object *object) : _value(object) {}
  GameType GetType() const override { return GameObject; }
  // The object, read through the locked link; null once it is gone.
  Object *GetObject() const;
  GameData *Clone() const override { return new GameDataObject(*this); }
  // The object's debug name, "<NULL-object>" without one.
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "object"; }
  // In the network form of archives (versions 0x20000 .. 0x2FFFF) the
  // network id as "creator" and "id", else "value" as a saved reference.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  GameDataObject(const GameDataObject &other) : GameData(), _value(other._value) {}
  mutable SoftLink<Object, SoftLinkLocking::Explicit> _value;
};

// GROUP: a permanent link to a group.
class GameDataGroup : public GameData {
public:
  GameDataGroup() = default;
  explicit GameDataGroup(AIGroup *group) : _value(group) {}
  GameType GetType() const override { return GameGroup; }
  AIGroup *GetGroup() const { return _value.GetLink(); }
  GameData *Clone() const override { return new GameDataGroup(GetGroup()); }
  // The group's debug name, "<NULL-group>" without one.
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "group"; }
  // As OBJECT: the network id in the network form, else "value".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  PermanentLink<AIGroup> _value;
};

// SIDE: a side number (4, unknown, by default).
class GameDataSide : public GameData {
public:
  GameDataSide() = default;
  explicit GameDataSide(int32_t side) : _value(side) {}
  GameType GetType() const override { return GameSide; }
  int32_t GetSide() const { return _value; }
  GameData *Clone() const override { return new GameDataSide(_value); }
  // The side's name ("EAST", ..., "AMBIENT LIFE"); empty for another number.
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "side"; }
  // "value" by name.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  int32_t _value = 4;
};

// TEXT: a structured text node, or none.
class GameDataText : public GameData {
public:
  GameDataText() = default;
  explicit GameDataText(INode *node) : _value(node) {}
  GameType GetType() const override { return GameText; }
  INode *GetNode() const { return _value.GetRef(); }
  GameData *Clone() const override { return new GameDataText(GetNode()); }
  // The node's plain text; empty without one.
  RString GetText() const override;
  // Both without a node, or both with equal nodes.
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "text"; }
  // "value" as a structured text.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  Ref<INode> _value;
};

// SCRIPT: a weak link to a script VM.
class GameDataScript : public GameData {
public:
  GameDataScript() = default;
  explicit GameDataScript(ScriptVM *vm) : _value(vm) {}
  GameType GetType() const override { return GameScript; }
  ScriptVM *GetScript() const { return _value.GetLink(); }
  const LLink<ScriptVM> &GetLink() const { return _value; }
  GameData *Clone() const override { return new GameDataScript(GetScript()); }
  // The VM's name, "<NULL-script>" without one.
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "script"; }
  // "value": the index of the VM in the world's list (-1 for none); loading
  // links the VM at that index in the second pass, none outside the list.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<ScriptVM> _value;
};

// DISPLAY: a weak link to a display. Not saved.
class GameDataDisplay : public GameData {
public:
  GameDataDisplay() = default;
  explicit GameDataDisplay(Display *display) : _value(display) {}
  GameType GetType() const override { return GameDisplay; }
  Display *GetDisplay() const { return _value.GetLink(); }
  GameData *Clone() const override { return new GameDataDisplay(GetDisplay()); }
  // "Display #<idd>", "No display" without one.
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "display"; }
  bool CanSerialize() const override { return false; }
  // Only "type": a linked display is reported, and loads as displayNull.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<Display> _value;
};

// CONTROL: a weak link to a 2D control and a soft link to a 3D control
// object, locked while the value holds it (at most one is set). Not saved.
class GameDataControl : public GameData {
public:
  GameDataControl() = default;
  explicit GameDataControl(Control *control) : _control(control) {}
  explicit GameDataControl(ControlObject *object) : _object(object) {}
  GameType GetType() const override { return GameControl; }
  // The 2D control, else the 3D control object; null for none.
  IControl *GetControl() const;
  GameData *Clone() const override;
  // "Control #<idc>", "Object Control #<idc>", "No control".
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "control"; }
  bool CanSerialize() const override { return false; }
  // Only "type": a linked control is reported, and loads as controlNull.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<Control> _control;
  SoftLink<ControlObject> _object;
};

// The payload of a CONFIG value: one entry of a loaded configuration file
// (its owner locked while the value holds it; null in the empty value) and
// the names that lead to it, starting with the name of the file's root
// class (the name the file was loaded under), then the stored name of each
// entry on the way.
struct GameConfigValue {
  ParamEntryPtr entry;
  AutoArray<RString> path;
};

// CONFIG: a handle to a configuration entry. The empty value (null entry,
// empty path) is what every failed step gives; it is not nil.
class GameDataConfig : public GameData {
public:
  GameDataConfig() = default;
  explicit GameDataConfig(const GameConfigValue &value) : _value(value) {}
  GameType GetType() const override { return GameConfig; }
  const GameConfigValue &GetValue() const { return _value; }
  const ParamEntryPtr &GetEntry() const { return _value.entry; }
  const AutoArray<RString> &GetPath() const { return _value.path; }
  // The same entry (its owner locked again) and a copy of the path.
  GameData *Clone() const override { return new GameDataConfig(_value); }
  // The path's names joined with "/".
  RString GetText() const override;
  // Paths of one length whose names are equal ignoring case (the entries
  // are not compared).
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "config"; }
  // "path" (not written when empty). Loading, in every pass, walks the
  // path again from the root of the global configuration, as ">>" steps;
  // a root name that CheckCompatibleConfigs refuses is reported and the
  // walk goes on. A name no longer found, one reached through a value
  // entry, or an empty name leaves a null entry and keeps the path.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  GameConfigValue _value;
};

// TARGET: a weak link to a target record.
class GameDataTarget : public GameData {
public:
  GameDataTarget() = default;
  explicit GameDataTarget(Target *target) : _value(target) {}
  GameType GetType() const override { return GameTarget; }
  Target *GetTarget() const { return _value.GetLink(); }
  GameData *Clone() const override { return new GameDataTarget(GetTarget()); }
  // The debug name of the target's object, "<NULL-target>" without one.
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "target"; }
  // "value" as a saved reference.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  LLink<Target> _value;
};

// A script value of one of the game's types (the same layout as GameValue).
class GameValueExt : public GameValue {
public:
  // OBJECT; a null object gives objNull.
  explicit GameValueExt(Object *object);
  explicit GameValueExt(AIGroup *group);
  // SIDE.
  explicit GameValueExt(int32_t side);
  explicit GameValueExt(Display *display);
  // CONTROL of a 2D control, and of a 3D control object.
  explicit GameValueExt(Control *control);
  explicit GameValueExt(ControlObject *object);
  explicit GameValueExt(Target *target);
  explicit GameValueExt(ScriptVM *vm);
  // TEXT of a structured text node (null: without one).
  explicit GameValueExt(INode *node);
  // CONFIG holding a copy of the payload.
  explicit GameValueExt(const GameConfigValue &value);
};

// The result slot of a command, made from a side, a 2D control, a 3D
// control object and an object.
GameValue CreateGameSide(int32_t side);
GameValue CreateGameControl(Control *control);
GameValue CreateGameControlObject(ControlObject *object);
GameValue CreateGameObject(Object *object);
