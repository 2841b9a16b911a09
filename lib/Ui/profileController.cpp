// The controller choices of a profile: schemes, controller types, vehicle
// kinds with their Y-axis setting, force feedback, sensitivity and the help
// picture that labels each controller button with its action.
#include <cstring>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Lets the player pick a controller scheme and type, set the Y axis for each vehicle kind, and see
// which action each button performs. The choices to be kept live in _settings, which the profile
// editor copies back on OK; the controller type and the shown Y axis are state of the screen
// alone. A new type is taken up in OnSimulate, which rebuilds all controls and then refills the
// lists before the Y axis, key help and buttons, since these depend on the selected kind. Names
// are compared here without regard to case, with null counting as empty.
bool ControllerSameName(const RString &a, const RString &b) {
  return strcmpi(a.Data() ? a.Data() : "", b.Data() ? b.Data() : "") == 0;
}

ParamEntryPtr ControllerClass(const ParamEntryPtr &parent, const RString &name) {
  // A missing parent, a missing entry and an entry that is no class all give an empty pointer.
  // Since an empty parent is accepted, lookups can be nested several levels deep without a check
  // between them.
  if (!parent || !parent->IsClass()) return ParamEntryPtr();
  ParamEntryPtr cls = parent->FindEntry(name.Data() ? name.Data() : "");
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

RString ControllerText(const ParamEntryPtr &cls, const char *name) {
  if (!cls) return RString();
  ParamEntryPtr entry = cls->FindEntry(name);
  // An entry that is missing, a class or an array reads as an empty string, so callers need no
  // check of their own.
  return entry && !entry->IsClass() && !entry->IsArray() ? RString(entry->GetValue()) : RString();
}

bool ControllerBool(const ParamEntryPtr &cls, const char *name) {
  if (!cls) return false;
  ParamEntryPtr entry = cls->FindEntry(name);
  // A flag that is missing or not a plain value counts as false.
  return entry && !entry->IsClass() && !entry->IsArray() && entry->GetBool();
}

CListBoxContainer *ControllerList(IControl *control) {
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control));
}

// The vehicle kind of the schemes an object is driven as.
RString ControlKindOf(const Object *vehicle) {
  // A simulation named "Tank" gives "Ground" and "helicopter" gives "Aircraft"; no vehicle, no
  // type or any other simulation gives "Characters". FillKindList looks for the result among the
  // entries of the scheme's "Vehicles" class, so the three words have to match the names used
  // there.
  const EntityType *type = vehicle ? vehicle->GetType() : nullptr;
  const RString sim = type ? type->GetSimName() : RString();
  for (const char *ground : {"car", "tank", "zsu", "motorcycle", "ship"})
    if (ControllerSameName(sim, RString(ground))) return RString("Ground");
  for (const char *air : {"airplane", "helicopter"})
    if (ControllerSameName(sim, RString(air))) return RString("Aircraft");
  return RString("Characters");
}

// One action on one key. An action with several keys takes several of these, and several actions
// may share a key.
struct ControllerBinding {
  RString action;
  int32_t key;
};

// The key codes of a binding: a class with "keys", an array whose first
// item is an array of codes, or a plain array (its first code only).
void AddControllerBinding(AutoArray<ControllerBinding> &bindings, const ParamEntry &entry) {
  // The entry's own name is the action. A class whose "keys" array holds three codes gives three
  // bindings under that name, and one without such an array gives none.
  const RString action(entry.GetName().Data());
  if (entry.IsClass()) {
    ParamEntryPtr keys = entry.FindEntry("keys");
    if (keys && keys->IsArray())
      for (int i = 0; i < keys->GetSize(); ++i) bindings.Add({action, (*keys)[i].GetInt()});
    return;
  }
  // The empty array is turned away here because its first item is read next.
  if (!entry.IsArray() || entry.GetSize() == 0) return;
  const IParamArrayValue &first = entry[0];
  if (first.IsArrayValue()) {
    for (int i = 0; i < first.GetItemCount(); ++i)
      if (const IParamArrayValue *item = first[i]) bindings.Add({action, item->GetInt()});
    return;
  }
  bindings.Add({action, first.GetInt()});
}

void RemoveControllerBindings(AutoArray<ControllerBinding> &bindings, const RString &action) {
  // Runs from the end because Delete moves the later items down; going forward would skip the item
  // after each deleted one.
  for (int i = bindings.Size() - 1; i >= 0; --i)
    if (ControllerSameName(bindings[i].action, action)) bindings.Delete(i);
}

// With replace set, an entry first drops every earlier binding of its action, not just those of
// the same key. An entry that lists no keys therefore leaves the action unbound. Bindings of
// actions not named here stay, ahead of the newly added ones.
void AddControllerActions(AutoArray<ControllerBinding> &bindings, const ParamEntryPtr &actions, bool replace) {
  if (!actions || !actions->IsClass()) return;
  for (int i = 0; i < actions->GetEntryCount(); ++i) {
    ParamEntryPtr entry = actions->GetEntry(i);
    if (!entry) continue;
    if (replace) RemoveControllerBindings(bindings, RString(entry->GetName().Data()));
    AddControllerBinding(bindings, *entry);
  }
}

// The flag names an entry of the controller type that puts the picture right of the text. A null
// flag means the button gets no picture at all.
struct ControllerButton {
  int32_t idc, key;
  const char *imageFlag;
};

// Ties each label control to the key code whose action it shows. The codes do not follow the
// control numbers (202 has 0x50003, 203 has 0x50002), so they cannot be computed from them.
const ControllerButton ControllerButtons[] = {
    {200, 0x50000, "imageRightA"},     {201, 0x50001, "imageRightB"},    {202, 0x50003, "imageRightY"},
    {203, 0x50002, "imageRightX"},     {204, 0x5000B, "imageRightWhite"}, {205, 0x5000A, "imageRightBlack"},
    {206, 0x50006, "imageRightLeft"},  {207, 0x50007, "imageRightRight"}, {208, 0x50004, "imageRightUp"},
    {209, 0x50005, "imageRightDown"},  {210, 0x50009, "imageRightBack"},  {211, 0x50008, "imageRightStart"},
    {218, 0x5000C, nullptr},           {219, 0x5000D, nullptr},
};

// These labels take their text straight from the named entry of the kind's class for the
// controller type, not from the bindings.
const std::pair<int32_t, const char *> ControllerTextLabels[] = {
    {212, "textLThumbPS"}, {213, "textLThumbLR"}, {214, "textLThumbUD"}, {215, "textRThumbPS"}, {216, "textRThumbLR"},
    {217, "textRThumbUD"}, {220, "textLThumb"},   {221, "textRThumb"},   {222, "textDPad"},
};

// The button's label: the action's text with the key's picture before it,
// or after it when the controller type asks for the picture on the right;
// cleared for a button without an action the player may see.
void SetButtonLabel(IControl *control, const AutoArray<ControllerBinding> &bindings, int32_t key, bool showImage,
                    bool imageRight) {
  // A control that is missing or no structured text is passed over, so a layout need not have
  // every button.
  auto *label = dynamic_cast<CStructuredText *>(control);
  if (!label) return;
  const ControllerBinding *binding = nullptr;
  // The first binding of the key wins, so the order in which UpdateKeyHelp adds them decides
  // between two actions on one key.
  for (const ControllerBinding &candidate : bindings)
    if (candidate.key == key) {
      binding = &candidate;
      break;
    }
  // The "PersonView" action is hidden while the difficulty setting for the third person view is
  // off.
  if (!binding || binding->action.IsEmpty() ||
      (!Glob().config.IsEnabled(DT3rdPersonView) && ControllerSameName(binding->action, RString("PersonView")))) {
    label->SetText(RString());
    return;
  }
  // An action unknown to the table, or without a string of its own, clears the label, so no text
  // of an earlier scheme or kind remains.
  const int32_t action = FindUserAction(binding->action.Data());
  if (action < 0 || UserActionTable()[action].stringId.IsEmpty()) {
    label->SetText(RString());
    return;
  }
  const std::string text = LocalizeStringByName(UserActionTable()[action].stringId.Data()).Data();
  // The text goes in first when the picture belongs on the right and is added last otherwise.
  // "Fire" becomes "Fire", space, picture in one case and picture, space, "Fire" in the other.
  std::string markup = imageRight ? text : "";
  // Buttons without a picture rely on a default ButtonImage having a negative code, which the next
  // check takes as no image.
  const ButtonImage image = showImage ? FindButtonImage(key) : ButtonImage();
  if (image.code >= 0) {
    const std::string picture = std::string("<img image='") + image.image.Data() + "' size='" +
                                FormatString("%g", double(image.size)).Data() + "' color='#ffffff'/>";
    markup += imageRight ? " " + picture : picture + " ";
  }
  if (!imageRight) markup += text;
  label->SetText(RString(markup.c_str()));
}

} // namespace

DisplayProfileController::DisplayProfileController(Display *, bool enableSimulation,
                                                   const ControllerSettings &settings)
    : _settings(settings) {
  // The first configured type is the starting one. It has to be known before ReloadLayout, which
  // takes the name of the screen's resource from it.
  ParamEntryPtr types = Pars().FindEntry("ControllerTypes");
  if (types && types->IsClass() && types->GetEntryCount() > 0)
    _controllerType = RString(types->GetEntry(0)->GetName().Data());
  LoadLists();
  ReloadLayout();
  SetIDD(IDD);
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  // Marks the type list as not filled yet; FillTypeList does nothing while the state is -1.
  _typeListState = 0;
  FillTypeList();
  RString kind;
  // The list opens on the kind of vehicle the player is in. Without a world or a brain the name
  // stays empty and FillKindList selects row 0.
  if (GWorld)
    if (AIBrain *brain = GWorld->GetControllingBrain(GWorld->GetPlayerOn())) kind = ControlKindOf(brain->GetVehicle());
  // Must precede LoadAxisY and UpdateKeyHelp, which both ask for the selected kind and give up
  // when there is none.
  FillKindList(kind);
  LoadAxisY();
  ShowSchemeName();
  UpdateKeyHelp();
  UpdateButtons();
}

void DisplayProfileController::LoadLists() {
  ParamEntryPtr schemes = Pars().FindEntry("ControllerSchemes");
  if (!schemes || !schemes->IsClass()) return;
  // A scheme that the config does not have is logged and replaced in the settings by the first
  // entry, so the rest of the screen works with a name from the config.
  if (!schemes->FindEntry(_settings.scheme.Data() ? _settings.scheme.Data() : "")) {
    LogReportLine("Controller scheme %s not found", _settings.scheme.Data() ? _settings.scheme.Data() : "");
    if (schemes->GetEntryCount() > 0) _settings.scheme = RString(schemes->GetEntry(0)->GetName().Data());
  }
  for (int i = 0; i < schemes->GetEntryCount(); ++i) {
    ParamEntryPtr entry = schemes->GetEntry(i);
    // Only classes are schemes; the same config class can also hold plain values such as
    // "defaultScheme".
    if (entry && entry->IsClass()) _schemes.Add({RString(entry->GetName().Data()), ControllerText(entry, "name")});
  }
  ParamEntryPtr types = Pars().FindEntry("ControllerTypes");
  if (!types || !types->IsClass()) return;
  for (int i = 0; i < types->GetEntryCount(); ++i)
    if (ParamEntryPtr entry = types->GetEntry(i))
      _types.Add({RString(entry->GetName().Data()), ControllerText(entry, "hint")});
}

void DisplayProfileController::ReloadLayout() {
  // Only the control's number is kept, because the control itself is removed below. If the new
  // layout has a control of that number, it can take the focus again.
  IControl *focused = GetFocused();
  const int32_t focusIdc = focused ? focused->GetIDC() : -1;
  const RString resource =
      ControllerText(ControllerClass(Pars().FindEntry("ControllerTypes"), _controllerType), "resource");
  // Cleared before the controls go, so none of them points to a removed control. Loading then sets
  // only those the new resource contains, and the others stay null.
  _kindList = _typeList = _sensitivityList = nullptr;
  _schemeText = nullptr;
  while (ControlCount() > 0) RemoveControl(GetControl(ControlCount() - 1));
  while (BackgroundCount() > 0) RemoveControl(GetBackground(BackgroundCount() - 1));
  if (!resource.IsEmpty()) LoadDisplayResource(resource.Data());
  if (focusIdc >= 0) (void)FocusCtrl(focusIdc);
}

Control *DisplayProfileController::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  // Runs while ReloadLayout loads the resource, so the pointers are renewed with each layout.
  switch (idc) {
  case IDCKinds: _kindList = ControllerList(control); break;
  case IDCTypes: _typeList = ControllerList(control); break;
  case IDCScheme: _schemeText = GetTextContainer(control); break;
  case IDCSensitivity:
    _sensitivityList = ControllerList(control);
    // Filled here and not with the other lists, so that every rebuilt layout gets its rows and the
    // current sensitivity from _settings. Each row carries its number as value, which
    // OnLBSelChanged stores.
    if (_sensitivityList) {
      const char *const rows[] = {"STR_CONTROLLER_SENSITIVITY_LOW", "STR_CONTROLLER_SENSITIVITY_MEDIUM",
                                  "STR_CONTROLLER_SENSITIVITY_HIGH"};
      for (int value = 0; value < 3; ++value)
        _sensitivityList->SetValue(_sensitivityList->AddString(LocalizeStringByName(rows[value])), value);
      const int32_t sensitivity = _settings.sensitivity;
      // A sensitivity outside 0 to 2 selects row 0.
      _sensitivityList->SetCurSel(sensitivity >= 0 && sensitivity < 3 ? sensitivity : 0, false);
    }
    break;
  default: break;
  }
  return control;
}

void DisplayProfileController::FillTypeList() {
  // OnSimulate calls this in each frame without a type change; the state lets the list be filled
  // once and then left alone until a new layout resets it to 0.
  if (_typeListState == -1) return;
  _typeListState = -1;
  if (!_typeList) return;
  _typeList->Clear();
  int selected = -1;
  for (const NamedClass &type : _types) {
    const int row = _typeList->AddString(type.text);
    // The row shows the type's hint, but its data holds the class name, which OnSimulate compares
    // with the current type.
    _typeList->SetData(row, type.name);
    if (selected < 0 && ControllerSameName(type.name, _controllerType)) selected = row;
  }
  // When no row matches, row 0 is selected and its type differs from the current one, so the next
  // OnSimulate switches to it.
  if (selected >= 0) _typeList->SetCurSel(selected, false);
  else _typeList->SetCurSel(0, true);
}

void DisplayProfileController::FillKindList(const RString &kind) {
  if (!_kindList) return;
  _kindList->Clear();
  ParamEntryPtr vehicles =
      ControllerClass(ControllerClass(Pars().FindEntry("ControllerSchemes"), _settings.scheme), RString("Vehicles"));
  // Row 0 stands when the wanted kind is empty or the scheme does not have it.
  int selected = 0;
  if (vehicles)
    for (int i = 0; i < vehicles->GetEntryCount(); ++i) {
      ParamEntryPtr entry = vehicles->GetEntry(i);
      if (!entry) continue;
      const RString name(entry->GetName().Data());
      const int row = _kindList->AddString(ControllerText(entry, "name"));
      _kindList->SetData(row, name);
      if (ControllerSameName(name, kind)) selected = row;
    }
  _kindList->SetCurSel(selected, false);
}

RString DisplayProfileController::SelectedKind() const {
  // A missing list, no selection or a row beyond the end gives an empty name, on which the callers
  // return without changing anything.
  if (!_kindList || _kindList->GetCurSel() < 0 || _kindList->GetCurSel() >= _kindList->GetSize()) return RString();
  return _kindList->GetData(_kindList->GetCurSel());
}

void DisplayProfileController::LoadAxisY() {
  const RString kind = SelectedKind();
  if (kind.IsEmpty()) return;
  ParamEntryPtr vehicles =
      ControllerClass(ControllerClass(Pars().FindEntry("ControllerSchemes"), _settings.scheme), RString("Vehicles"));
  // The scheme's own setting is the starting value, and a choice stored by the player then
  // overrides it. Stored choices carry the kind only, so one for "Ground" holds in every scheme.
  _axisYCurrent = ControllerBool(ControllerClass(vehicles, kind), "axisY");
  for (const VehicleAxisY &axis : _settings.axisY)
    if (ControllerSameName(axis.name, kind)) _axisYCurrent = axis.reverted;
}

void DisplayProfileController::StoreAxisY() {
  const RString kind = SelectedKind();
  if (kind.IsEmpty()) return;
  // Keeps one entry for each kind: switching "Ground" twice changes the same entry twice, and only
  // the first change of a kind adds one.
  for (VehicleAxisY &axis : _settings.axisY)
    if (ControllerSameName(axis.name, kind)) {
      axis.reverted = _axisYCurrent;
      return;
    }
  _settings.axisY.Add(VehicleAxisY{kind, _axisYCurrent});
}

void DisplayProfileController::ShowSchemeName() {
  if (!_schemeText) return;
  // The text stays empty when the scheme is not among the loaded ones.
  RString name;
  for (const NamedClass &scheme : _schemes)
    if (ControllerSameName(scheme.name, _settings.scheme)) {
      name = scheme.text;
      break;
    }
  _schemeText->SetText(name);
}

void DisplayProfileController::UpdateButtons() {
  // With fewer than two schemes there is nothing to step to; StepScheme applies the same limit.
  for (int32_t idc : {IDCNext, IDCPrevious})
    if (auto *button = dynamic_cast<Control *>(GetCtrl(idc))) button->EnableCtrl(_schemes.Size() >= 2);
  if (ITextContainer *axis = GetTextContainer(GetCtrl(IDCAxisY)))
    axis->SetText(LocalizeStringByName(_axisYCurrent ? "STR_YAXIS_REVERTED" : "STR_YAXIS_NORMAL"));
  if (ITextContainer *vibrations = GetTextContainer(GetCtrl(IDCVibrations)))
    vibrations->SetText(LocalizeStringByName(_settings.vibrations ? "STR_FOREFDB_ENABLED" : "STR_FOREFDB_DISABLED"));
}

void DisplayProfileController::UpdateKeyHelp() {
  const RString kind = SelectedKind();
  if (kind.IsEmpty()) return;
  ParamEntryPtr scheme = ControllerClass(Pars().FindEntry("ControllerSchemes"), _settings.scheme);
  ParamEntryPtr kindType =
      ControllerClass(ControllerClass(ControllerClass(scheme, RString("Vehicles")), kind), _controllerType);
  // The scheme's general actions for this controller type go in first, and those of the vehicle
  // kind then replace them action by action. If the general set has an action on two keys and the
  // kind has it on one, only the kind's key remains.
  AutoArray<ControllerBinding> bindings(32);
  if (ParamEntryPtr general = ControllerClass(scheme, _controllerType))
    AddControllerActions(bindings, general->FindEntry("Actions"), false);
  if (kindType) AddControllerActions(bindings, kindType->FindEntry("Actions"), true);
  ParamEntryPtr type = ControllerClass(Pars().FindEntry("ControllerTypes"), _controllerType);
  for (const ControllerButton &button : ControllerButtons)
    SetButtonLabel(GetCtrl(button.idc), bindings, button.key, button.imageFlag != nullptr,
                   button.imageFlag && ControllerBool(type, button.imageFlag));
  // When the scheme has nothing for this kind and type, the lookup gives empty text and old labels
  // are cleared.
  for (const auto &[idc, name] : ControllerTextLabels)
    if (auto *label = dynamic_cast<CStructuredText *>(GetCtrl(idc))) label->SetText(ControllerText(kindType, name));
}

void DisplayProfileController::StepScheme(int step) {
  const int count = _schemes.Size();
  if (count < 2) return;
  int index = -1;
  for (int i = 0; i < count; ++i)
    if (ControllerSameName(_schemes[i].name, _settings.scheme)) {
      index = i;
      break;
    }
  // Adding count keeps the sum from going negative, as % takes the sign of its left side. With
  // three schemes, a step of -1 from 0 gives 2 and a step of 1 from 2 gives 0. A scheme not in the
  // list leads to the first.
  index = index < 0 ? 0 : (index + step + count) % count;
  _settings.scheme = _schemes[index].name;
  ShowSchemeName();
  // Needs the new scheme already in _settings, because the default for the Y axis is read from it.
  LoadAxisY();
  UpdateKeyHelp();
  UpdateButtons();
}

void DisplayProfileController::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case IDCNext: StepScheme(1); return;
  case IDCPrevious: StepScheme(-1); return;
  case IDCAxisY:
    _axisYCurrent = !_axisYCurrent;
    // Stored before it is loaded again, otherwise LoadAxisY would bring back the value before the
    // switch.
    StoreAxisY();
    LoadAxisY();
    UpdateKeyHelp();
    UpdateButtons();
    return;
  case IDCVibrations:
    _settings.vibrations = !_settings.vibrations;
    UpdateButtons();
    return;
  default: Display::OnButtonClicked(idc); return;
  }
}

void DisplayProfileController::OnLBSelChanged(IControl *control, int32_t row) {
  if (!control) return;
  switch (control->GetIDC()) {
  case IDCKinds:
    LoadAxisY();
    UpdateKeyHelp();
    UpdateButtons();
    return;
  // A type chosen in list 102 is taken by the next frame, which rebuilds
  // the layout when it differs from the current one.
  case IDCTypes: return;
  case IDCSensitivity:
    // The row is checked against the list before its value is read; no selection leaves the
    // sensitivity as it was.
    if (row >= 0 && _sensitivityList && row < _sensitivityList->GetSize())
      _settings.sensitivity = _sensitivityList->GetValue(row);
    return;
  default: return;
  }
}

void DisplayProfileController::OnSimulate(EntityAI *vehicle) {
  // The switch of type is made here rather than in OnLBSelChanged because it removes every
  // control, including the list that would still be reporting its selection.
  const int selected = _typeList ? _typeList->GetCurSel() : -1;
  if (selected >= 0 && selected < _typeList->GetSize() &&
      !ControllerSameName(_typeList->GetData(selected), _controllerType)) {
    // The selected kind and the new type are both read before ReloadLayout, which removes the
    // lists that hold them.
    const RString kind = SelectedKind();
    _controllerType = _typeList->GetData(selected);
    ReloadLayout();
    // The new layout has an empty type list; without this reset FillTypeList would take it for
    // filled.
    _typeListState = 0;
    FillTypeList();
    FillKindList(kind);
    LoadAxisY();
    ShowSchemeName();
    UpdateKeyHelp();
    UpdateButtons();
  } else {
    FillTypeList();
  }
  Display::OnSimulate(vehicle);
}
