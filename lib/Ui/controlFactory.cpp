// The creation slots of the control and object types.
#include "lib/Ui/controlFactory.hpp"

#include <cmath>
#include <iterator>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Ui/buttons.hpp"
#include "lib/Ui/comboBox.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/controlObjectWithZoom.hpp"
#include "lib/Ui/editControl.hpp"
#include "lib/Ui/listNBox.hpp"
#include "lib/Ui/shortcutButtons.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/toolBox.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/xCombo.hpp"
#include "lib/Ui/xListBox.hpp"

namespace {

// Gives 0 for a missing key, a class, an array, or a number that is infinite or not a number, so
// such values never reach SetPos.
float FactoryFloat(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  if (!entry || entry->IsClass() || entry->IsArray()) return 0;
  const float value = entry->GetFloat();
  return std::isfinite(value) ? value : 0;
}

// A control of a type whose own class has not come yet: the base keys of
// its resource class, no drawing, the base answers.
class CPlainTypeControl : public Control {
public:
  // Hands the type on to the base, so the control still reports the number its resource asked for
  // although one class serves several types.
  CPlainTypeControl(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls)
      : Control(parent, type, cls) {
    _idc = idc;
  }
  void Draw(UIViewport *, float) override {}
};

// The least classes built from the idc alone get the rectangle and the
// control keys of the class.
template <class Least> Control *FactoryPlace(Least *control, ControlsContainer *parent, const ParamEntry &cls) {
  // Least has to offer LoadKeys besides the base's slots. A rectangle key missing from the class
  // becomes 0, so a class without "w" or "h" gives a control of no size.
  control->SetParent(parent);
  control->SetPos(FactoryFloat(cls, "x"), FactoryFloat(cls, "y"), FactoryFloat(cls, "w"), FactoryFloat(cls, "h"));
  control->LoadKeys(cls);
  return control;
}

// A control creator is not told the type, so the number is fixed in the template argument:
// FactoryPlain<12> makes a control of type 12 and belongs only in the row for 12.
template <int32_t Type> Control *FactoryPlain(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CPlainTypeControl(parent, Type, idc, cls);
}
// The list box, the combo and the sliders read their whole classes themselves.
Control *FactoryListBoxFromClass(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CListBox(parent, idc, cls);
}
// Fits a class that derives from Control and whose constructor takes the parent, the idc and the
// resource class. A class that needs steps after construction wants a creator of its own, as the
// main map has.
template <class Made> Control *FactoryFromClass(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new Made(parent, idc, cls);
}
Control *FactoryStatic(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CStatic(parent, idc, cls);
}
Control *FactorySkewStatic(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CSkewStatic(parent, idc, cls);
}
Control *FactoryAnimatedTexture(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CAnimatedTexture(parent, idc, cls);
}
Control *FactoryButton(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CButton(parent, idc, cls);
}
Control *FactoryActiveText(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CActiveText(parent, idc, cls);
}
Control *FactoryStructuredText(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CStructuredText(parent, idc, cls);
}
Control *FactoryKeyDesc(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CXKeyDesc(parent, idc, cls);
}
Control *FactoryProgress(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new CProgressBar(parent, idc, cls);
}
Control *FactoryHTML(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  // CHTML is built from the idc alone, so its parent, rectangle and keys have to come from
  // FactoryPlace.
  return FactoryPlace(new CHTML(idc), parent, cls);
}
// A group nested deeper than the cap is not made: its class may reach
// itself through its base classes.
Control *FactoryGroup(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  // The depth is tested before the constructor runs, because constructing a group is what would
  // load the next level. The null goes back through CreateControlOfType to its caller.
  if (CControlsGroup::LoadingDepth() >= CControlsGroup::MaxNesting) {
    LogErrorLine("Error loading control %s", cls.GetContext().Data());
    return nullptr;
  }
  return new CControlsGroup(parent, idc, cls);
}
Control *FactoryMap(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return CStaticMap::Create(parent, idc, cls);
}
// The main map reads its own class, then takes its place and centres.
Control *FactoryMapMain(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  auto *map = new CStaticMapMain(parent, idc, cls);
  // The result is dropped because it is a plain Control pointer, while Center is called through
  // the map's own type. Centring comes last, once the rectangle is set.
  FactoryPlace(map, parent, cls);
  map->Center(false);
  return map;
}
// Built from the container alone.
Control *FactoryLineBreak(ControlsContainer *parent, int32_t, const ParamEntry &) {
  // The idc and the resource class are ignored, so a position or an idc written there has no
  // effect.
  Control *control = new CLineBreak();
  control->SetParent(parent);
  return control;
}

ControlObject *FactoryControlObject(ControlsContainer *parent, int32_t, int32_t idc, const ParamEntry &cls, bool) {
  return new ControlObject(parent, idc, cls);
}
ControlObject *FactoryZoomObject(ControlsContainer *parent, int32_t, int32_t idc, const ParamEntry &cls,
                                 bool extra) {
  // The only creator here that uses the flag from its row.
  return new ControlObjectWithZoom(parent, idc, cls, extra);
}
// The objects whose construction sets the extra special flag itself.
template <class T>
ControlObject *FactoryFromObjectClass(ControlsContainer *parent, int32_t, int32_t idc, const ParamEntry &cls, bool) {
  // T decides the flag in its constructor, so changing it in the rows of these classes would alter
  // nothing.
  return new T(parent, idc, cls);
}

// The type is the search key. A null creator is allowed and makes creation answer null.
struct ControlFactoryRow {
  int32_t type;
  ControlCreator create;
};
// The flag belongs to the row and not to the creator: SetObjectCreator leaves it as it is, and a
// replacement creator is handed the same value.
struct ObjectFactoryRow {
  int32_t type;
  ObjectCreator create;
  bool extra;
};

// One row per type; a control class puts its own creator in its row.
ControlFactoryRow GControlFactoryRows[] = {
    {CTStatic, FactoryStatic},
    {CTButton, FactoryButton},
    {CTEdit, FactoryFromClass<CEdit>},
    {CTSlider, FactoryFromClass<CSlider>},
    {CTCombo, FactoryFromClass<CCombo>},
    {CTListBox, FactoryListBoxFromClass},
    {CTToolBox, FactoryFromClass<CToolBox>},
    {CTCheckBoxes, FactoryFromClass<CCheckBoxes>},
    {CTProgress, FactoryProgress},
    {CTHTML, FactoryHTML},
    {10, FactorySkewStatic},
    {CTActiveText, FactoryActiveText},
    {12, FactoryPlain<12>},
    {CTStructuredText, FactoryStructuredText},
    {CTControlsGroup, FactoryGroup},
    {CTShortcutButton, FactoryFromClass<CShortcutButton>},
    {CTXKeyDesc, FactoryKeyDesc},
    {CTXButton, FactoryFromClass<CXButton>},
    {CTXListBox, FactoryFromClass<CXListBox>},
    {CTXSlider, FactoryFromClass<CXSlider>},
    {CTXCombo, FactoryFromClass<CXCombo>},
    {45, FactoryAnimatedTexture},
    {CTLineBreak, FactoryLineBreak},
    {CTMap, FactoryMap},
    {CTMapMain, FactoryMapMain},
    {CTListNBox, FactoryFromClass<CListNBox>},
};

// Not constant, because SetObjectCreator writes into the rows; a change holds for every later
// creation. Object types are kept apart from control types, so a number listed only here is
// unknown to the control functions.
ObjectFactoryRow GObjectFactoryRows[] = {
    {ControlObject::TypeNumber, FactoryControlObject, false},
    {ControlObjectWithZoom::TypeNumber, FactoryZoomObject, true},
    {ControlObjectContainer::TypeNumber, FactoryFromObjectClass<ControlObjectContainer>, true},
    {83, FactoryFromObjectClass<ControlObjectContainerAnim>, true},
};

// Returns a pointer into the table itself, through which SetControlCreator changes the row. The
// first match wins, so a second row with the same type would never be reached.
ControlFactoryRow *FindControlRow(int32_t type) {
  for (ControlFactoryRow &row : GControlFactoryRows)
    if (row.type == type) return &row;
  return nullptr;
}
ObjectFactoryRow *FindObjectRow(int32_t type) {
  for (ObjectFactoryRow &row : GObjectFactoryRows)
    if (row.type == type) return &row;
  return nullptr;
}

} // namespace

// Null means either that the type has no row or that its row has no creator.
ControlCreator GetControlCreator(int32_t type) {
  const ControlFactoryRow *row = FindControlRow(type);
  return row ? row->create : nullptr;
}

ObjectCreator GetObjectCreator(int32_t type) {
  const ObjectFactoryRow *row = FindObjectRow(type);
  return row ? row->create : nullptr;
}

// Replaces the creator of a listed type only; an unlisted type is left out and gives null, so a
// new type needs a row in the table. Passing the returned creator back restores the earlier state,
// and passing null turns the type off.
ControlCreator SetControlCreator(int32_t type, ControlCreator create) {
  ControlFactoryRow *row = FindControlRow(type);
  if (!row) return nullptr;
  const ControlCreator previous = row->create;
  row->create = create;
  return previous;
}

ObjectCreator SetObjectCreator(int32_t type, ObjectCreator create) {
  ObjectFactoryRow *row = FindObjectRow(type);
  if (!row) return nullptr;
  const ObjectCreator previous = row->create;
  row->create = create;
  return previous;
}

Control *CreateControlOfType(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls) {
  // Tested before the search so that a context menu in a resource is reported. The table has no
  // row for it, and without this test the answer would be a silent null.
  if (type == CTContextMenu) {
    FailedCheck(UiContainersSource::File, UiContainersSource::ContextMenuLine, UiContainersSource::ContextMenuText);
    return nullptr;
  }
  const ControlFactoryRow *row = FindControlRow(type);
  // The caller has to expect null: for an unlisted type, an empty row, or a group nested too deep.
  // Nothing here keeps the new control, so holding it is up to the caller.
  return row && row->create ? row->create(parent, idc, cls) : nullptr;
}

ControlObject *CreateObjectOfType(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls) {
  const ObjectFactoryRow *row = FindObjectRow(type);
  // The requested type is passed along with the row's flag, so one creator could serve several
  // rows; the creators in this table ignore the type.
  return row && row->create ? row->create(parent, type, idc, cls, row->extra) : nullptr;
}
