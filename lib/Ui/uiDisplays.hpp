#pragma once
// The display classes of the user interface, in the least form the
// configuration helpers and the scripts need: a display is a controls
// container and an options UI at once; each display may have one child
// display, and may show a message box. A container holds its controls in
// three lists: background controls, 3D control objects and controls. The
// user interface subsystem fills them in.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/color.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/controlsGroup.hpp"
#include "lib/Ui/listBox.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/staticMap.hpp"
#include "lib/Ui/uiControls.hpp"

class CStaticMapMain;
class ControlObject;
class DisplayInsertMarker;
class Font;
class Texture;
class ControlsContainer;
class Display;
class Texture;
class CListBoxContainer;
class AIBrain;
class EntityAI;
class EntityAIType;
class Person;
class FixedItemsPool;
class ParamArchive;
class WeaponsInfo;
class ParamEntry;

// The world's current display is held through this view; its owner deletes
// it through it. Weakly linkable: script values hold displays by weak links.
class AbstractOptionsUI : public RemoveLLinks {
public:
  ~AbstractOptionsUI() override = default;
  // The display's identifier (its resource's idd); -1 for none.
  virtual int32_t GetIDD() const { return -1; }
  // Whether the world simulates, the player's controls act, and the
  // display holds the world while the simulation stands (all true here).
  virtual bool IsSimulationEnabled() const { return true; }
  virtual bool InputEnabled() const { return true; }
  virtual bool IsHolding() const { return true; }
  // Whether the 3D scene can be seen behind the display (true here).
  virtual bool IsSceneVisible() const { return true; }
  // The keyboard and text-input events the world hands the display; each
  // answers whether the display took it (false here).
  virtual bool DoKeyDown(int32_t key) { return false; }
  virtual bool DoKeyUp(int32_t key) { return false; }
  virtual bool DoChar(uint32_t character, uint32_t repeat, uint32_t flags) { return false; }
  virtual bool DoIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) { return false; }
  virtual bool DoIMEComposition(uint32_t character, uint32_t flags) { return false; }
  // The map this display shows was closed (nothing here).
  virtual void OnMapHidden() {}
  // The player asked for the map to be shown (nothing here).
  virtual void OnMapShown() {}
  // Whether the display lets the mission use an entry of the addon (owner
  // name, lower case) that is not among the active addons; no here.
  virtual bool AcceptsOwnerAddon(const RString &owner) const { return false; }
  // The display asks its owner to destroy it; nothing here.
  virtual void Destroy() {}
  // Shows again what the display reflects of the game (the chat
  // displays: the current channel); nothing here.
  virtual void ResetHUD() {}

  // ---- the chain of displays, as the world drives it ----
  // Draws the chain with the alpha; simulates its front once a frame.
  virtual void DrawHUD(EntityAI *vehicle, float alpha) = 0;
  virtual void SimulateHUD(EntityAI *vehicle) = 0;
  // The root of the chain closed with the exit code; the world decides
  // what follows (nothing here).
  virtual void OnRootClosed(int32_t exitCode) {}
  // A text command travels down the chain until a display takes it.
  virtual bool DoTextCommand(const RString &text) { return false; }
  // The idd of the deepest display of the chain; -1 here.
  virtual int32_t GetTopIDD() const { return -1; }
  // Neither a child display nor a message box lies on the display.
  virtual bool IsTopmost() const { return true; }
  // Whether the scene is drawn, the third enable flag and whether every
  // control is ready to draw (all true here).
  virtual bool IsDisplayEnabled() const { return true; }
  virtual bool IsFlag3Enabled() const { return true; }
  virtual bool IsReady() const { return true; }
  // Slots the world does not use in this system; they keep their fixed
  // answers.
  virtual void UnusedOperation() {}
  virtual void UnusedOperationA() {}
  virtual void UnusedOperationB() {}
  virtual bool UnusedQuery() const { return true; }
  virtual int32_t UnusedQueryWithArgument(int32_t) const { return 0; }
  virtual int32_t UnusedQueryA() const { return 0; }
  virtual int32_t UnusedQueryB() const { return 0; }
  virtual bool UnusedTestWithArgument(int32_t) const { return false; }

  // ---- the map a display shows (the map displays answer these) ----
  // The object under the map's cursor: the unit's person, or the object of
  // an object sign; null without a map.
  virtual Object *GetMapObjectUnderCursor() const { return nullptr; }
  // The world point under the mouse cursor (clamped into the map control),
  // y the surface height above water there; false without a map.
  virtual bool GetMapCursorPosition(Vector3P &position) const { return false; }
  // The object of the map control's soft link; null without a map.
  virtual Object *GetMapLinkedObject() const { return nullptr; }
};

// The displays that take the user now (dialogs count themselves while they
// exist); a plain counter of the main thread.
extern int32_t GOpenInteractiveDisplays;
// The user dialogs open now: the scripts' dialogs and the insert-marker
// dialog, each counted while it exists.
extern int32_t UserDialogCount;

// An HTML control (type 9), the holder of an HTML document, in the least
// form: the font height of each of its text classes H1 .. H6 and P, the
// font of each paragraph format (the text classes and their bold forms),
// and the loaded document as its text sections, each with its names, one
// of them shown. A line with an anchor <a name="X"> starts a section named
// X that runs to the next anchor; before the first anchor each run of lines
// between empty lines is a section without a name.
class CHTML : public Control {
public:
  enum TextClass { H1, H2, H3, H4, H5, H6, P, TextClassCount };
  // The paragraph formats: the text classes, then their bold forms.
  enum Format { FormatH1, FormatH2, FormatH3, FormatH4, FormatH5, FormatH6, FormatP,
                FormatH1B, FormatH2B, FormatH3B, FormatH4B, FormatH5B, FormatH6B, FormatPB, FormatCount };
  explicit CHTML(int32_t idc);
  ~CHTML() override;
  // Drawn by the control's own class once it comes; nothing yet.
  void Draw(UIViewport *viewport, float alpha) override {}
  float GetClassFontHeight(int textClass) const { return _heights[textClass]; }
  void SetClassFontHeight(int textClass, float height) { _heights[textClass] = height; }
  Font *GetFormatFont(int format) const;
  void SetFormatFont(int format, Font *font);
  // Clears the document.
  void Init();
  // Reads the file (a data name already resolved) as the document; the
  // existing sections stay before the new ones when keep is set. False
  // when the file cannot be read, which leaves the document as it was.
  bool Load(const RString &fileName, bool keep);
  // A briefing or help document by name: the mission folder first, then
  // the name as it stands. False when neither can be read.
  bool Load(const RString &name);
  // The page in memory replaces the document.
  void LoadFromText(const char *text, size_t size);
  const RString &GetFileName() const { return _fileName; }
  int GetSectionCount() const { return int(_sections.size()); }
  const RString &GetSectionText(int section) const { return _sections[section].text; }
  const std::vector<RString> &GetSectionNames(int section) const { return _sections[section].names; }
  // The index of the section with the name (ignoring ASCII case); -1 for
  // none.
  int FindSection(const char *name) const;
  // Gives the section one more name; nothing outside the sections.
  void AddName(int section, const RString &name);
  // Shows the section of the name and puts the link cursor on its first
  // link field (-1 without one); a section already shown stays as it is.
  // False (nothing changes) when none has the name.
  bool SwitchSection(const char *name);
  // The section shown; -1 for none.
  int GetCurrentSection() const { return _current; }
  // Shows the section of the index; nothing outside the sections.
  void SetCurrentSection(int section) {
    if (ValidSection(section)) _current = section;
  }

  // The tab names: the names of the sections a document's owner steps
  // through by tabs, in the order added.
  // A name already among them is not added again.
  void AddTabName(const RString &name);
  const std::vector<RString> &GetTabNames() const { return _tabNames; }
  // The first name of the section shown that is a tab name (ignoring
  // ASCII case), and its place among the tab names; empty and -1 when the
  // shown section carries none.
  RString GetCurrentTabName() const;
  int GetCurrentTabIndex() const;

  // The fields of a section: texts, pictures and line breaks, each with
  // its link target (empty for none), its size and its shift to the right.
  enum FieldKind { FieldText, FieldPicture, FieldBreak };
  // A text's caption is its text; a picture's caption is empty.
  enum Align { AlignLeft, AlignCenter, AlignRight };
  struct Field {
    FieldKind kind = FieldText;
    RString text;  // the text, or the picture's name
    RString link;
    int format = FormatP;        // a text's paragraph format
    int align = AlignLeft;
    float width = -1, height = -1;  // a picture's; -1 is automatic
    float size = -1;                // a text's or a break's; -1 is the default
    float indent = 0;
    bool alignedWithNext = false;   // a picture kept on the line of the text after it
    RString Caption() const { return kind == FieldText ? text : RString(); }
  };
  const std::vector<Field> &GetFields(int section) const { return _sections[section].fields; }
  // The link cursor: the index of a field of the section shown, -1 for
  // none; SetActiveLink takes any index (the briefing's walk keeps it in
  // range).
  int GetActiveLink() const { return _activeLink; }
  void SetActiveLink(int field) { _activeLink = field; }
  // The field at the link cursor when it has a link target; null
  // otherwise.
  const Field *GetActiveLinkField() const;
  // A new empty section without a name at the end; its index.
  int AddSection();
  // Empties the section's fields; its names stay.
  void ClearSection(int section);
  // Removes the section; the section shown follows it, or none when it
  // was the one removed.
  void RemoveSection(int section);
  // Appends the fields of one section to another, each shifted right by
  // the current indentation.
  void CopySection(int from, int to);
  void AddText(int section, const RString &text, const RString &link = RString(), float size = -1);
  // A text in the paragraph format (FormatP, FormatH1 ..) and alignment.
  void AddText(int section, const RString &text, int format, int align, const RString &link = RString(),
               float size = -1);
  void AddBreak(int section, float size);
  // Lays the section out in rows: a row ends at each line break and is as
  // high as its tallest field (a text by its size, or its format's font
  // height when automatic; a picture by its height; a break by its size
  // times the paragraph height).
  void FormatSection(int section);
  // The rows of the section's last layout; empty before one.
  const std::vector<float> &GetRowHeights(int section) const { return _sections[section].rows; }
  // A picture field; its index in the section.
  int AddPicture(int section, const RString &name, float width, float height, const RString &link = RString());
  void SetFieldAlignedWithNext(int section, int field) {
    if (ValidSection(section) && field >= 0 && field < int(_sections[section].fields.size()))
      _sections[section].fields[size_t(field)].alignedWithNext = true;
  }
  void SetIndent(float indent) { _indent = indent; }
  float GetIndent() const { return _indent; }

private:
  struct Section {
    std::vector<RString> names;
    RString text;
    std::vector<Field> fields;
    std::vector<float> rows;
  };
  bool ValidSection(int section) const { return section >= 0 && section < int(_sections.size()); }
  void Parse(const char *text, size_t size, bool keep);

  float _heights[TextClassCount] = {};
  Ref<Font> _fonts[FormatCount];
  RString _fileName;
  std::vector<Section> _sections;
  int _current = -1;
  int _activeLink = -1;
  std::vector<RString> _tabNames;
  float _indent = 0;
};

// A progress bar (type 8): a bar that grows from the left edge of its
// rectangle as the position goes from the minimum to the maximum, with an
// optional one-pixel outline over the full width.
class CProgressBar : public Control {
public:
  explicit CProgressBar(int32_t idc) : Control(CTProgress, idc) {}
  // The control keys of the class with the idc given, then "colorBar",
  // "texture" and "colorFrame"; range 0..1 at position 0.
  CProgressBar(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CProgressBar() override;
  // Nothing unless minimum < position <= maximum: the bar in colorBar (the
  // texture revealed from the left, not squeezed), then the outline when
  // colorFrame is not transparent.
  void Draw(UIViewport *viewport, float alpha) override;
  // A range whose minimum lies above its maximum is ignored; the position
  // is then clamped into the range.
  void SetRange(float minimum, float maximum) {
    if (minimum <= maximum) _minimum = minimum, _maximum = maximum;
    SetPos(_position);
  }
  float GetMinimum() const { return _minimum; }
  float GetMaximum() const { return _maximum; }
  // A position at or below the minimum gives the minimum, at or above the
  // maximum the maximum; NaN gives the minimum, so scripts read a number.
  using Control::SetPos;
  void SetPos(float position) { _position = position >= _maximum ? _maximum : position > _minimum ? position : _minimum; }
  float GetPos() const { return _position; }
  PackedColor GetBarColor() const { return _colorBar; }
  void SetBarColor(PackedColor color) { _colorBar = color; }
  PackedColor GetFrameColor() const { return _colorFrame; }
  Texture *GetTexture() const { return _texture.GetRef(); }

private:
  float _minimum = 0, _maximum = 1, _position = 0;
  PackedColor _colorBar{0xFFFFFFFFu};
  Ref<Texture> _texture;
  PackedColor _colorFrame{0u};
};

// A gear slot of the gear display (type 99): a framed cell with the
// picture its text names, the class name of the item it shows (the data
// "gearSlotData" reads), a selected state the display sets on the slot
// clicked last, and a frame while focused. A click ends in the parent's
// OnButtonClicked, a double click in its OnButtonDblClick, unless a
// "ButtonClick" or "ButtonDblClick" handler takes it.
class CItemSlot : public Control, public CTextContainer {
public:
  static constexpr int32_t Type = CTItemSlot;
  // A slot made in code: no picture, transparent colours, no sounds.
  explicit CItemSlot(int32_t idc) : Control(Type, idc) {}
  // The control keys, then "text" (its picture loads at once), "color",
  // "colorBackground", "colorBackgroundSelected", "colorFocused",
  // "soundPush", "soundClick" and "soundDoubleClick".
  CItemSlot(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CItemSlot() override;
  // The background, the picture (with style 0x800 in its own aspect
  // ratio, centred) and the focus frame.
  void Draw(UIViewport *viewport, float alpha) override;
  // Enter, Space, keypad Enter and the controller codes 0x50000 and
  // 0x50008, while enabled: down fires "ButtonDown" with the push sound;
  // up of Space or 0x50000 clicks, of the others double-clicks.
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  void OnLButtonDown(float x, float y) override;
  // Inside the slot a click, outside nothing.
  void OnLButtonUp(float x, float y) override;
  void OnLButtonDblClick(float x, float y) override;

  Control *GetControl() override { return this; }
  // A changed text loads the picture it names (see LoadGearPicture).
  bool SetText(const RString &text) override;
  PackedColor GetTextColor() const override { return _color; }
  void SetTextColor(PackedColor color) override { _color = color; }

  // The class name of the item shown.
  const RString &GetData() const { return _data; }
  void SetData(const RString &data) { _data = data; }
  bool IsSelected() const { return _selected; }
  void SetSelected(bool selected) { _selected = selected; }
  Texture *GetPicture() const { return _picture.GetRef(); }

private:
  void Click();
  void DoubleClick();

  PackedColor _color{0u}, _colorBackground{0u}, _colorBackgroundSelected{0u}, _colorFocused{0u};
  Ref<Texture> _picture;
  RString _data;
  SoundPars _pushSound, _clickSound, _doubleClickSound;
  bool _selected = false;
};

// A control that shows a text and may run an action statement when it is
// pressed: the base of the buttons (1) and active texts (11); made in code
// with a type, a plain holder of a text and an action.
class CTextControl : public Control, public CTextContainer, public IControlAction {
public:
  CTextControl(int32_t type, int32_t idc, int32_t style = 0);
  // The control keys of the class with the idc given, then "text" and
  // "action".
  CTextControl(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls);
  ~CTextControl() override;
  void Draw(UIViewport *viewport, float alpha) override {}
  Control *GetControl() override { return this; }
  PackedColor GetTextColor() const override { return _textColor; }
  void SetTextColor(PackedColor color) override { _textColor = color; }
  const RString &GetAction() const override { return _action; }
  void SetAction(const RString &action) override { _action = action; }
  void SetFont(Font *font) override;
  Font *GetFont() const;
  // The structured text shown (types 13, 16, 40, 41); the node is shared
  // with whoever gave it.
  INode *GetStructuredText() const { return _structuredText.GetRef(); }
  void SetStructuredText(INode *text) { _structuredText = text; }

private:
  PackedColor _textColor{0xFFFFFFFFu};
  RString _action;
  Ref<Font> _font;
  Ref<INode> _structuredText;
};

// A line break (type 98): it divides a list of controls into the rows the
// up and down focus moves walk. Invisible and disabled; draws nothing.
class CLineBreak : public Control {
public:
  CLineBreak() : Control(CTLineBreak, -1, 0) { _visible = false, _enabled = false; }
  void Draw(UIViewport *viewport, float alpha) override {}
};

// The description of a message box button: its caption and its shortcut
// key (0 for none). The pad's A and B buttons are the usual shortcuts of
// the two buttons of a confirmation.
struct MsgBoxButton {
  static constexpr int32_t PadKeyA = 0x50000, PadKeyB = 0x50001;
  RString text;
  int32_t key = 0;
};

// A reference to one control of a container: the list it is in (0 none, 1
// background, 2 3D objects, 3 controls) and a weak link to it. It reads
// null once the control is gone.
class ControlRef {
public:
  enum Kind { KindNone = 0, KindBackground = 1, KindObject = 2, KindControl = 3 };
  ControlRef() = default;
  // A 2D control of the background (1) or the controls (3) list.
  ControlRef(int kind, Control *control);
  explicit ControlRef(ControlObject *object);
  // The control's interface; null for none or a control that is gone.
  IControl *Get() const;
  int GetKind() const { return Get() ? _kind : KindNone; }
  // The 2D control, null for an object or none.
  Control *GetControl() const { return _kind == KindObject ? nullptr : _control.GetLink(); }
  bool Is(const IControl *control) const { return control && Get() == control; }
  void Clear() { *this = ControlRef(); }

private:
  int _kind = KindNone;
  LLink<Control> _control;
  SoftLink<Object> _object;
};

// The place of a control in the lists: the list (0 none, 1 background, 2
// 3D objects, 3 controls) and the index (-1 for none).
struct ControlIndex {
  int list = 0;
  int index = -1;
  bool operator==(const ControlIndex &) const = default;
};

// The display events, in the order of their name table.
enum DisplayEvent : int32_t {
  DELoad,
  DEUnload,
  DEChildDestroyed,
  DEKeyDown,
  DEKeyUp,
  DEChar,
  DEMouseButtonDown,
  DEMouseButtonUp,
  DEMouseMoving,
  DEMouseHolding,
  DEMouseZChanged,
  DisplayEventCount
};
extern const EnumNameEntry DisplayEventNames[];
// The event of the name, compared ignoring ASCII case; -1 for none.
int32_t FindDisplayEvent(const char *name);

// The interface sounds of a container, in the order of their keys.
enum UISound : int32_t {
  UISoundOK,
  UISoundFail,
  UISoundCancel,
  UISoundChangeFocus,
  UISoundChangeFocusFailed,
  UISoundWhiteProcessed,
  UISoundBlackProcessed,
  UISoundXProcessed,
  UISoundYProcessed,
  UISoundStartProcessed,
  UISoundLeftTriggerProcessed,
  UISoundRightTriggerProcessed,
  UISoundLeft,
  UISoundRight,
  UISoundUp,
  UISoundDown,
  UISoundCount
};
// The resource keys of the sixteen sounds.
extern const char *const UISoundKeys[UISoundCount];

// Plays the sound once as a non-positional interface sound (nothing for an
// empty name); the sound scene then updates with no time step and the
// sound system commits.
void PlayUISound(const SoundPars &pars);

class CContextMenu;
class CListBox;

// The base of every screen: its controls in three lists (the background
// controls, the 3D control objects kept sorted by depth, the controls),
// which control has the focus, which one the mouse is over or a button
// went down on, the exit code by which the screen ends, drag and drop
// between lists, the display event handlers, the interface sounds and the
// cursor.
//
// Handlers of control and display events run inside the operations that
// fire them and may close the screen, remove controls or move the focus:
// every walk over the lists goes by index, reads the list's size at each
// step and holds the control whose event runs.
class ControlsContainer {
public:
  ControlsContainer();
  ControlsContainer(const ControlsContainer &) = delete;
  ControlsContainer &operator=(const ControlsContainer &) = delete;
  virtual ~ControlsContainer();

  // ---- the virtual slots ----
  // The child display, null when there is none.
  virtual ControlsContainer *GetChild() const { return nullptr; }
  virtual void SetChild(Display *child) {}
  virtual const ControlsContainer *GetMsgBoxContainer() const { return nullptr; }
  virtual void SetMsgBox(ControlsContainer *box) {}
  // Flags bit 0 enables the button of idc 1, bit 1 that of idc 2. The base
  // container only lets the text go.
  virtual void CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText,
                            const MsgBoxButton *button1 = nullptr, const MsgBoxButton *button2 = nullptr) {}
  // A question of the text with both buttons: "STR_DISP_XBOX_HINT_YES" on
  // the pad's A key and "STR_DISP_XBOX_HINT_NO" on its B key.
  void CreateQuestionBox(const RString &text, int32_t idd);
  virtual void DestroyMsgBox() {}
  virtual bool IsTopmost() const { return true; }
  // Every control's "CanDestroy" event and CanDestroy must allow.
  virtual bool CanDestroy();
  // "Unload", then each control's "Destroy" and OnDestroy; sets destroyed.
  virtual void OnDestroy();
  // The factories of the resource loading: the control (object) of the
  // type from its class, null for a type they do not build. Screens
  // override them for some idcs and fall back to these.
  virtual Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls);
  virtual ControlObject *OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls);
  // Draws the container over the scene for the vehicle (may be null) with
  // the alpha: the background controls, the 3D objects, the controls, the
  // drag text and the tooltip; nothing once an exit code is set.
  virtual void OnDraw(EntityAI *vehicle, float alpha);
  // The container's step of the frame for the vehicle the camera is on
  // (may be null): timers, then the frame's mouse input turned into
  // control operations and events (clicks, double clicks, right clicks,
  // drags, moves, holds and the wheel). A closing screen takes no input.
  virtual void OnSimulate(EntityAI *vehicle);
  // A key went down (up): the focused control, the shortcut controls, then
  // the container's own focus and exit keys; true when handled.
  virtual bool OnKeyDown(int32_t key);
  virtual bool OnKeyUp(int32_t key);
  // Characters and IME input go to the focused control; false without one.
  virtual bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags);
  virtual bool OnIMEChar(uint32_t character, uint32_t repeat, uint32_t flags);
  virtual bool OnIMEComposition(uint32_t character, uint32_t flags);
  virtual bool OnTextCommand(const RString &text) { return false; }
  virtual void OnChildDestroyed(int32_t idd, int32_t exitCode) {}
  // Asks the world for its message box about a removed game controller.
  virtual void OnControllerRemoved();
  // A button was clicked: idc 1 sets the exit code 1 and idc 2 the code 2,
  // each only while the screen runs; other buttons do nothing here.
  virtual void OnButtonClicked(int32_t idc);
  // A button was double-clicked (a gear slot); nothing here.
  virtual void OnButtonDblClick(int32_t idc) {}
  // A tree control's idc notice; nothing here.
  virtual void OnTreeNotice(int32_t idc) {}
  virtual void OnLBSelChanged(IControl *control, int32_t index) {}
  virtual void OnLBSelUnchanged(int32_t idc, int32_t index) {}
  virtual void OnLBListSelChanged(int32_t idc, int32_t index) {}
  virtual void OnLBDblClick(int32_t idc, int32_t index) {}
  // A drag starts from the list at the row: the selected rows of a list
  // that selects one by one when the row is among them, else the row.
  virtual void OnLBDrag(int32_t idc, CListBox *list, int32_t row);
  // Whether the screen itself accepts the drag over, or dropped on, the
  // control under the cursor; false here.
  virtual bool OnLBDragging(IControl *control, float x, float y) { return false; }
  virtual bool OnLBDrop(IControl *control, float x, float y) { return false; }
  // The tree control notices (its idc and item); nothing here.
  virtual void OnTreeSelChanged(int32_t idc, int32_t item) {}
  virtual void OnTreeSelChanged(IControl *control) {}
  virtual void OnTreeDblClick(int32_t idc, int32_t item) {}
  virtual void OnTreeLButtonDown(int32_t idc, int32_t item) {}
  virtual void OnTreeMouseMove(int32_t idc, int32_t item) {}
  virtual void OnTreeMouseHold(int32_t idc, int32_t item) {}
  virtual void OnTreeMouseExit(int32_t idc, int32_t item) {}
  virtual void OnToolBoxSelChanged(int32_t idc, int32_t index) {}
  virtual void OnCheckBoxesSelChanged(int32_t idc, int32_t index, bool state) {}
  virtual void OnHTMLLink(int32_t idc, const RString &link) {}
  virtual void OnSliderPosChanged(IControl *control, float position) {}
  virtual void OnCtrlClosed(int32_t idc) {}
  virtual void OnObjectMoved(int32_t idc, const Vector3P &offset) {}
  virtual void OnCtrlFocused(IControl *control) {}
  virtual void OnEditKeyUp(int32_t idc) {}
  // The hint of the first key hint of the key; empty for none.
  virtual RString GetKeyHint(int32_t key) const;
  virtual bool CanProcessKeys() const { return true; }
  // Removes the context menu (the first type-14 control), if any.
  virtual void DestroyContextMenu();
  // Whether the menu made for the idc and value is shown; no here.
  virtual bool OnContextMenuCreate(CContextMenu *menu, float x, float y, int32_t idc, const GameValue &value) {
    return false;
  }
  virtual void OnMenuSelected(int32_t command) {}

  // ---- loading ----
  // Resets the container for loading: the lists and the five references
  // empty, idd and exit code -1, the cursor position noted, no drag, and
  // the drag text settings read.
  void Init();
  // The container takes a reference to each control it is given.
  void AddBackgroundControl(Control *control);
  void AddObject(ControlObject *object);
  void AddControl(Control *control);
  // The control leaves its list (the reference clean-up of OnCtrlDestroyed
  // runs first); nothing for a control the lists do not hold.
  void RemoveControl(IControl *control);
  int ControlCount() const { return _controls.Size(); }
  Control *GetControl(int index) const { return _controls[index]; }
  int BackgroundCount() const { return _controlsBackground.Size(); }
  Control *GetBackground(int index) const { return _controlsBackground[index]; }
  int ObjectCount() const { return _objects.Size(); }
  ControlObject *GetObject(int index) const { return _objects[index]; }
  // Orders the 3D objects by depth, near first; equal depths by address.
  void SortObjects();

  // ---- lookup ----
  // GetCtrl of the background controls, the objects, then the controls;
  // the first answer wins.
  IControl *GetCtrl(int32_t idc) const;
  // The first control that is visible, enabled and under the point: the
  // controls, then the objects, then the background.
  IControl *GetCtrlAt(float x, float y);
  // The control under the cursor for mouse input: the focused control
  // while it is usable (visible, enabled, under the point), else the
  // topmost usable control, else a moving one that can be grabbed; the
  // controls first, then the objects, then the background.
  ControlRef FindMouseCtrl(float x, float y) const;
  IControl *FindShortcutCtrl(int32_t key) const;
  // The focused control's own focused control; null without focus.
  IControl *GetFocused() const;
  IControl *GetDefault() const;
  void SetDefault(IControl *control);
  void MoveAll(float dx, float dy);
  bool AreAllReady() const;
  ControlIndex IndexOf(const IControl *control) const;

  // ---- focus ----
  // The first control with the idc, or one that focuses a descendant of
  // it, gets the focus; false when none is found.
  bool FocusCtrl(int32_t idc);
  // The control gets the focus directly; false when it is not one of the
  // lists' or refuses.
  bool FocusCtrl(IControl *control);
  // Gives the focus to the control at the index ({0, -1}: none): the old
  // control's KillFocus may refuse; the new one gets "SetFocus", SetFocus
  // and OnCtrlFocused, then the key hints are brought up to date.
  bool SetFocusTo(const ControlIndex &index, int direction, bool vertical);
  // The focus moves cyclically over the three lists to the next (previous)
  // control that is visible and enabled, or to none (false).
  bool NextCtrl();
  bool PrevCtrl();
  // The focus moves to the nearest control of the next (previous) row, the
  // rows divided by line breaks; else as NextCtrl (PrevCtrl).
  bool FocusDown();
  bool FocusUp();

  // ---- the exit protocol ----
  // The code the screen ended with: negative while it runs.
  int32_t GetExitCode() const { return _exitCode; }
  void Exit(int32_t code) { _exitCode = code; }
  // False while the screen runs; once it ends, whether it may go (a refusal
  // sets the exit code back to -1); the destroy step runs once.
  bool IsDone();
  bool IsDestroyed() const { return _destroyed; }
  // A control leaves the lists while the screen runs: references to it are
  // cleared, and the focus moves on when it had it.
  void OnCtrlDestroyed(IControl *control);

  // ---- context menu, key hints ----
  // The menu is built for the idc and class and shown at (x, y) when
  // OnContextMenuCreate accepts it.
  void CreateContextMenu(float x, float y, int32_t idc, const ParamEntry &cls, const GameValue &value);
  // Every key description shows the focused control's hint for its key,
  // else the screen's.
  virtual void UpdateKeyHints();
  AutoArray<KeyHint> &GetKeyHints() { return _keyHints; }

  // ---- display events: _this = [the display, the arguments] ----
  EventHandlers &GetEventHandlers(DisplayEvent event) { return _events[event]; }
  // The handler lists by event name (ignoring case): set replaces the list
  // by the code (none for ""), add answers the new id; an unknown name
  // gives -1 and changes nothing.
  void SetEventHandler(const char *name, const RString &code);
  int32_t AddEventHandler(const char *name, const RString &code);
  void RemoveEventHandler(const char *name, int32_t id);
  void RemoveAllEventHandlers(const char *name);
  // The screen's key hints from the class "KeyHints" of its resource
  // class: one per member class, its "key" and "hint".
  void LoadKeyHints(const ParamEntry &cls);
  // The "on" + event name keys of the class: each present key replaces the
  // event's list by its text (none for an empty text).
  void LoadEventHandlers(const ParamEntry &cls);
  void OnEvent(DisplayEvent event);
  void OnEvent(DisplayEvent event, float value);
  void OnEvent(DisplayEvent event, ControlsContainer *child, int32_t exitCode);
  // Answers the handled flag.
  bool OnEvent(DisplayEvent event, float key, bool shift, bool ctrl, bool alt);
  void OnEvent(DisplayEvent event, float button, float x, float y, bool shift, bool ctrl, bool alt);
  void OnEvent(DisplayEvent event, float dx, float dy);
  // The key event with the modifier states of the input layer.
  bool OnKeyEvent(DisplayEvent event, int32_t key);

  // ---- sounds and cursor ----
  // The sixteen sounds from the class, else from "DefaultSounds"; with a
  // world, "soundOpen" plays.
  void LoadSounds(const ParamEntry &cls);
  const SoundPars &GetSound(UISound sound) const { return _sounds[sound]; }
  // The cursor of "CfgWrapperUI" >> "Cursors" >> name; none switches it off.
  void SetCursor(const char *name);
  const RString &GetCursorName() const { return _cursorName; }
  Texture *GetCursorTexture() const { return _cursorTexture; }
  PackedColor GetCursorColor() const { return _cursorColor; }
  float GetCursorWidth() const { return _cursorWidth; }
  float GetCursorHeight() const { return _cursorHeight; }
  float GetHotspotX() const { return _hotspotX; }
  float GetHotspotY() const { return _hotspotY; }
  // Draws the cursor at the input layer's cursor position.
  void DrawCursor();

  // ---- plain state ----
  int32_t GetIDD() const { return _idd; }
  void SetIDD(int32_t idd) { _idd = idd; }
  bool GetDrawUnderChild() const { return _drawUnderChild; }
  void SetDrawUnderChild(bool on) { _drawUnderChild = on; }
  bool GetEnableDisplay() const { return _enableDisplay; }
  void SetEnableDisplay(bool enable) { _enableDisplay = enable; }
  // The flag of the resource key "enableSimulation" (true without it).
  bool GetEnableSimulation() const { return _enableSimulation; }
  void SetEnableSimulation(bool enable) { _enableSimulation = enable; }
  bool GetEnableFlag3() const { return _enableFlag3; }
  void SetEnableFlag3(bool enable) { _enableFlag3 = enable; }
  // The name of the resource class the container was loaded from.
  const RString &GetClassName() const { return _className; }
  void SetClassName(const RString &name) { _className = name; }
  int32_t GetTooltipDue() const { return _tooltipDue; }
  void SetTooltipDue(int32_t due) { _tooltipDue = due; }
  // The control the mouse was over at the last move report, and the
  // cursor where it stood at the end of the last frame step (-1..1).
  void SetMouseOver(IControl *control);
  IControl *GetMouseOver() const { return _mouseOver.Get(); }
  void SetPressed(IControl *control) { _pressed = RefTo(control); }
  IControl *GetPressed() const { return _pressed.Get(); }
  void SetRightPressed(IControl *control) { _rightPressed = RefTo(control); }
  IControl *GetRightPressed() const { return _rightPressed.Get(); }
  void SetLastCursor(float x, float y) { _lastCursorX = x, _lastCursorY = y; }
  // The drag: the source list's idc (-1: none) and the rows.
  int32_t GetDragSource() const { return _dragSource; }
  const AutoArray<CListBoxItem> &GetDragRows() const { return _dragRows; }
  void EndDrag() { _dragSource = -1, _dragRows.Clear(); }
  // The text a dragged row is shown with.
  void SetDragRowText(int index, const RString &text) { _dragRows[index].text = text; }
  bool IsDragging() const { return _dragSource >= 0 && _dragRows.Size() > 0; }
  float GetDragSize() const { return _dragSize; }
  PackedColor GetDragColorEnabled() const { return _dragColorEnabled; }
  PackedColor GetDragColorDisabled() const { return _dragColorDisabled; }
  bool GetHideCursorWhileDragging() const { return _hideCursorWhileDragging; }

private:
  // The steps of the frame step.
  void FireTimers();
  void LeftPress(const ControlRef &under, float x, float y, bool isLast);
  void LeftRelease(const ControlRef &under, float x, float y);
  void DeferredClick(float x, float y);
  void RightButton(const ControlRef &under, float x, float y);
  void MouseMoves(const ControlRef &under, float x, float y);
  // The screen's own keys of OnKeyDown; false when not handled.
  bool OwnKeyDown(int32_t key, bool alt);
  // The default control when it is visible and enabled.
  IControl *UsableDefault() const;
  ControlRef RefTo(IControl *control) const;
  // The first non-null answer of the controls in list order.
  IControl *FirstAnswer(IControl *(*ask)(IControl &control, int32_t value), int32_t value) const;
  ControlRef RefAt(const ControlIndex &index) const;
  IControl *ControlAt(const ControlIndex &index) const;
  int ListSize(int list) const;
  // The next (previous) place in the cyclic order; {0, -1} when the lists
  // are empty.
  ControlIndex StepNext(const ControlIndex &from) const;
  ControlIndex StepPrev(const ControlIndex &from) const;
  // Steps from the place over every control but the one left out.
  bool CycleFocus(bool forwards, ControlIndex from, const IControl *leaving);
  bool FocusRow(bool down);
  void DrawControl(Control *control, UIViewport *viewport, float alpha);
  void DrawObjects(float alpha);
  void DrawDragText();
  void ReadDragSettings();
  void ClearReferences(const IControl *control);

  int32_t _idd = -1;
  RString _className;
  Ref<Texture> _cursorTexture;
  float _hotspotX = 0, _hotspotY = 0;
  float _cursorWidth = 0, _cursorHeight = 0;
  RString _cursorName;
  PackedColor _cursorColor{0};
  RefArray<Control> _controlsBackground;
  RefArray<ControlObject> _objects;
  RefArray<Control> _controls;
  ControlRef _focused, _pressed, _rightPressed, _defaultCtrl, _mouseOver;
  float _lastCursorX = 0, _lastCursorY = 0;
  float _pressX = 0, _pressY = 0;
  bool _clickPending = false;
  bool _rightClickArmed = false;
  bool _drawUnderChild = false;
  bool _displayMoving = false;
  bool _enableSimulation = true;
  bool _enableDisplay = true;
  bool _enableFlag3 = true;
  bool _destroyed = false;
  bool _hideCursorWhileDragging = false;
  int32_t _exitCode = -1;
  int32_t _tooltipDue = 0;
  AutoArray<KeyHint> _keyHints;
  int32_t _dragSource = -1;
  AutoArray<CListBoxItem> _dragRows;
  Ref<Font> _dragFont;
  float _dragSize = 0;
  PackedColor _dragColorEnabled{0xFFFFFFFFu}, _dragColorDisabled{0xFFFFFFFFu};
  SoundPars _sounds[UISoundCount];
  EventHandlers _events[DisplayEventCount];
};

// The modal message a display shows over itself: a text and up to two
// buttons (flags bit 0 shows the button of idc 1 and lets it close the box,
// bit 1 that of idc 2), laid out from "RscMsgBox" in three bands that move
// apart by the height the text needs: "Top" moves up by half of it,
// "Middle" moves up by half and grows by all of it, "Bottom" moves down by
// half. Control 101 shows the text (as markup when structuredText is set).
// The box closes with the exit code of the button pressed.
class MsgBox : public ControlsContainer, public RefCount {
public:
  // Each button description, when given, becomes the button's caption and
  // its single shortcut key (none for key 0). The Load event fires, then
  // the first focus is given.
  MsgBox(ControlsContainer *parent, int32_t flags, const RString &text, int32_t idd, bool structuredText,
         const MsgBoxButton *button1 = nullptr, const MsgBoxButton *button2 = nullptr);
  // Left Ctrl + C or Insert puts the text on the clipboard; every other key
  // goes to the container.
  bool OnKeyDown(int32_t key) override;
  // Idc 1 (2) closes the box with exit code 1 (2) only when flags bit 0
  // (1) is set and the box still runs: without a second button Escape
  // does not close it.
  void OnButtonClicked(int32_t idc) override;
  // The height control 101 gives the text; 0 without it.
  float GetTextHeight() const { return _textHeight; }

  int32_t flags = 0;
  RString text;
  bool structuredText = false;

private:
  float _textHeight = 0;
};

// A loading screen as the world's progress reporting and the busy
// indicator of a display see it: counted; the last Release destroys it.
class IProgressDisplay {
public:
  virtual ~IProgressDisplay() = default;
  // Advances the animation to the time (ms) and shows current of total
  // (total 0: no progress bar).
  virtual void Update(int32_t timeMs, int32_t current, int32_t total) = 0;
  virtual void Draw(float alpha) = 0;
  virtual int32_t AddRef() const = 0;
  virtual int32_t Release() const = 0;
};

// A screen or dialog: a container built from its resource class that may
// carry one child display and one message box, and that the world drives
// through AbstractOptionsUI. "Top" is the deepest display of the chain that
// starts here; "front" is the top's message box when it has one, else the
// top.
class Display : public ControlsContainer, public AbstractOptionsUI {
public:
  ~Display() override;
  ControlsContainer *GetChild() const override { return _child; }
  // The display takes a reference to its child, then lets the old one go.
  void SetChild(Display *child) override;
  // Replaces the message box the display had before.
  void CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText,
                    const MsgBoxButton *button1 = nullptr, const MsgBoxButton *button2 = nullptr) override;
  const MsgBox *GetMsgBox() const { return _msgBox; }
  const ControlsContainer *GetMsgBoxContainer() const override { return _msgBox; }
  // Takes the box (a MsgBox; null or another container: none) in place of
  // the one the display had.
  void SetMsgBox(ControlsContainer *box) override;
  // The world loads the save of the kind (LoadGameType); results 0
  // (loaded) and 11 show nothing, any other opens the damaged-file message
  // box on the display, naming the save folder, the kind's file name and
  // their join. Answers the load's result.
  int LoadGameOrReport(int kind);
  void DestroyMsgBox() override { _msgBox = Ref<MsgBox>(); }
  // Lets the child go.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override { SetChild(nullptr); }

  int32_t GetIDD() const override { return ControlsContainer::GetIDD(); }
  // The deepest display of the child chain that starts here.
  const Display *GetTop() const;
  Display *GetTop() { return const_cast<Display *>(static_cast<const Display *>(this)->GetTop()); }
  // False while the top shows a message box, else the top's
  // "enableSimulation" flag.
  bool IsSimulationEnabled() const override;
  bool IsTopmost() const override { return !_child && !_msgBox; }
  int32_t GetTopIDD() const override { return GetTop()->GetIDD(); }
  bool IsDisplayEnabled() const override { return GetTop()->GetEnableDisplay(); }
  bool IsFlag3Enabled() const override { return GetTop()->GetEnableFlag3(); }
  bool IsReady() const override { return AreAllReady(); }

  // ---- loading ----
  // Loads the display from its resource class: idd, the class name, key
  // hints, sounds, the enable flags, the display event handlers, the
  // sections "controls", "objects" and "controlsBackground" (each an array
  // of class names or a class of control classes), the first focus, and
  // then the Load event.
  void LoadFromClass(const ParamEntry &cls);
  // Loads from the class when there is one; a missing class changes
  // nothing.
  void LoadDisplayResource(const ParamEntry *cls);
  // The class of the global configuration by name (a missing one is
  // reported), then LoadFromClass.
  void LoadDisplayResource(const char *name);
  // The name of the class the display was loaded from; empty for none.
  const RString &GetResourceName() const { return GetClassName(); }

  // ---- the chain ----
  void DrawHUD(EntityAI *vehicle, float alpha) override;
  void SimulateHUD(EntityAI *vehicle) override;
  bool DoKeyDown(int32_t key) override;
  bool DoKeyUp(int32_t key) override;
  bool DoChar(uint32_t character, uint32_t repeat, uint32_t flags) override;
  bool DoIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) override;
  bool DoIMEComposition(uint32_t character, uint32_t flags) override;
  bool DoTextCommand(const RString &text) override;
  // The container's drawing, then the busy indicator once it is due.
  void OnDraw(EntityAI *vehicle, float alpha) override;
  // The busy indicator's update, then the container's frame step.
  void OnSimulate(EntityAI *vehicle) override;

  // ---- the busy indicator ----
  // A loading screen with the text, drawn over the display from delayMs
  // (application time) on; it replaces the one shown before.
  void ShowBusyIndicator(const RString &text, int32_t delayMs);
  void HideBusyIndicator();
  IProgressDisplay *GetBusyIndicator() const { return _busyIndicator.GetRef(); }

  // The mission display's reload of the last save; nothing in other
  // displays.
  virtual void LoadLastSave() {}
  // Brings what the display shows up to date (the map display when it is
  // asked for again); nothing here.
  virtual void Refresh() {}
  // The mouse cursor over the display; nothing here.
  virtual void DrawMouseCursor() {}
  // Draws the display chain over the scene: the display, its child
  // displays, then the mouse cursor, each with no vehicle and the alpha.
  void DrawChain(float alpha);
  // A text the display shows from the interface time for the duration (a
  // note while a slow step prepares); it replaces the one shown before.
  void SetTimedText(const RString &text, int32_t durationMs);
  void ClearTimedText() { _timedText = RString(), _timedTextEnd = 0; }
  const RString &GetTimedText() const { return _timedText; }
  int32_t GetTimedTextEnd() const { return _timedTextEnd; }

protected:
  // The loading screen ShowBusyIndicator shows: the non-freeze progress
  // display with the text.
  virtual Ref<IProgressDisplay> CreateBusyIndicator(const RString &text);

private:
  // The display of this chain whose child is the display; null for none.
  Display *ParentOf(const Display *display);
  // The front of the chain and whatever holds it while a call runs.
  ControlsContainer *Front(Ref<Display> &top, Ref<MsgBox> &box);
  void LoadSection(const ParamEntry &cls, const char *section);

  Display *_child = nullptr;
  Ref<MsgBox> _msgBox;
  Ref<IProgressDisplay> _busyIndicator;
  uint32_t _busyDue = 0;
  RString _timedText;
  int32_t _timedTextEnd = 0;
};

// The map display, in the least form: its radio channel command and the
// flags that allow the head-up display's items (GPS, compass, watch), all
// set until a mission display sets them from the mission's description.
class DisplayMap : public Display {
public:
  // The identifiers of the controls the display gives a meaning.
  enum : int32_t {
    IDCMap = 51, IDCBriefing = 56, IDCButtonBriefing = 57, IDCButtonPlan = 58, IDCButtonNotepad = 59,
    IDCButtonGear = 60, IDCRadioAlpha = 63, IDCRadioJuliet = 72, IDCMissionName = 73, IDCWarrant = 74,
    IDCGrid = 75, IDCPanel = 76, IDCTextures = 107, IDCHideBriefing = 108, IDCNextSection = 109,
    IDCPreviousLink = 110, IDCNextLink = 111, IDCOpenGear = 112, IDCBriefingTitle = 114,
    IDCObjectWatch = 101, IDCObjectCompass = 102, IDCObjectRadio = 103, IDCObjectNotepad = 104,
    IDCObjectWarrant = 105, IDCObjectGPS = 106,
  };
  static constexpr int32_t GearIDD = 106;
  static constexpr int32_t InsertMarkerIDD = 54;
  static constexpr int32_t RadioButtonCount = 10;

  // Without a resource: nothing is loaded from or saved to the profile.
  DisplayMap();
  // The display of the resource class: its controls and objects through
  // OnCreateCtrl and OnCreateObject, "saveParams" (true without it) and
  // "xboxStyle" (false), the view reset, then every option shown, the
  // walkie-talkie and the notepad shown, the warrant and the briefing
  // hidden.
  explicit DisplayMap(const char *resource);
  // Saves the objects' state in the profile, then releases the objects.
  ~DisplayMap() override;

  bool IsGPSAllowed() const { return _gps; }
  bool IsCompassAllowed() const { return _compass; }
  bool IsWatchAllowed() const { return _watch; }
  void SetItemsAllowed(bool gps, bool compass, bool watch) { _gps = gps, _compass = compass, _watch = watch; }
  void SetGPSAllowed(bool on) { _gps = on; }
  void SetCompassAllowed(bool on) { _compass = on; }
  void SetWatchAllowed(bool on) { _watch = on; }
  // The flag of the map itself (the showMap command).
  bool IsMapAllowed() const { return _mapShown; }
  void SetMapAllowed(bool on) { _mapShown = on; }
  // The radio, notepad and warrant objects of the map: each a control with
  // its shown flag; null for none. A display with a control of idc
  // NotepadIDC uses that control as its notepad.
  static constexpr int32_t NotepadIDC = 76;
  Control *GetRadio() const { return _radio; }
  Control *GetNotepad() const { return _notepad; }
  Control *GetWarrant() const { return _warrant; }
  void SetObjects(Control *radio, Control *notepad, Control *warrant) {
    _radio = radio, _notepad = notepad, _warrant = warrant;
  }
  // Whether the notepad may be shown.
  bool IsNotepadEnabled() const { return _notepadEnabled; }
  void SetNotepadEnabled(bool enabled) { _notepadEnabled = enabled; }
  // Sets the flag; false also closes the notepad (the control of idc
  // NotepadIDC, else the notepad object's control).
  void SetShowNotepad(bool show);
  // The map control; null for none.
  CStaticMap *GetMapControl() const { return _mapControl; }
  void SetMapControl(CStaticMap *control) { _mapControl = control; }
  // The radio channel ("ALPHA" 7 .. "JULIET" 16) was used: nothing while
  // the world has no living real player; else every trigger of the channel
  // whose text is not "null" (in any case), and that is not active or is
  // repeating, is activated by the radio, each activation reported to the
  // network manager.
  static void RadioCommand(int32_t channel);

  // Refreshes the list of the mission's objectives from their states
  // (counted; the list comes with the map's briefing).
  virtual void UpdateObjectives() { ++_objectiveUpdates; }
  int32_t ObjectiveUpdates() const { return _objectiveUpdates; }
  // A unit reported that it stands at the position: the map shows it there
  // (kept until the map draws its marks).
  virtual void MarkReportedPosition(const Vector3P &position) { _reportedPositions.push_back(position); }
  const std::vector<Vector3P> &GetReportedPositions() const { return _reportedPositions; }

  // ---- the display's steps ----
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  ControlObject *OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnDraw(EntityAI *vehicle, float alpha) override;
  void OnSimulate(EntityAI *vehicle) override;
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  // The insert-marker dialog closed with OK adds its marker.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  void OnButtonClicked(int32_t idc) override;
  // A marker of the player's own from the dialog: appended to the
  // mission's markers at the clicked world position, named
  // "_USER_DEFINED #player/index", with the dialog's text, type and colour,
  // and sent on the current chat channel.
  void AddUserMarker(const DisplayInsertMarker &dialog);
  // False here: the briefing family; the in-game map answers true.
  virtual bool IsInGame() const { return false; }
  // The map queries over the map control.
  Object *GetMapObjectUnderCursor() const override;
  bool GetMapCursorPosition(Vector3P &position) const override;
  Object *GetMapLinkedObject() const override;
  // Shows the document's section of the name and selects its first
  // marker link.
  virtual void ShowSection(const RString &name);
  // The links of the briefing: "marker:NAME" centres the map on the
  // mission's marker and highlights it; "gear:N" opens the gear of the
  // unit numbered N of the camera unit's group (else the camera unit's);
  // "teamswitch:N" centres on the switchable unit whose person has the
  // object id N, when the difficulty shows the map.
  void OnHTMLLink(int32_t idc, const RString &link) override;
  // The hint of the accept key on the briefing's selected link: the
  // marker's text, else the link's caption, else the section text.
  RString GetKeyHint(int32_t key) const override;
  // The map flies to the position: zoomed out as far as the distance
  // needs, moved, and zoomed back in to the scale it would have ended at;
  // the briefing panel is hidden.
  void CenterOn(const Vector3P &position);
  // The map reset to its default scale at the centre, the profile's
  // objects, the mission's briefing file, the camera unit's "Main" section
  // named "__BRIEFING", the plan, the tab names "__PLAN" and "__BRIEFING",
  // the plan (else the notes) shown, the key hints and buttons.
  void InitBriefing();
  // The show/hide, next-section and gear buttons' texts and visibility.
  void UpdateButtons();

  // ---- options and the profile ----
  // The shown options, then the map's state under "Map"; on a load a
  // failure leaves every option as it was.
  [[nodiscard]] LSError SerializeOptions(ParamArchive &ar);
  // The objects that exist, each as a class with its position and zoom.
  [[nodiscard]] LSError SerializeObjects(ParamArchive &ar);
  // The objects' state from (to) the class "MainMap" of the profile, when
  // "saveParams" allows it; the profile is written only after a transfer
  // that succeeded.
  void LoadParams();
  void SaveParams();
  // The map's reset, centred when the difficulty or the vehicle allows it;
  // the cursor goes to the centre.
  void ResetView();
  // The plan section rebuilt for the camera unit, shown again when it was
  // the one shown; no rebuild stays pending.
  void RebuildPlan();
  // An objective's status changed: the plan is rebuilt now while the
  // world shows this map, else on the next ResetView.
  void OnObjectiveChanged();
  bool IsPlanPending() const { return _planPending; }
  bool GetSaveParams() const { return _saveParams; }
  bool GetXboxStyle() const { return _xboxStyle; }
  bool IsMapShown() const { return _showMap; }
  bool IsGPSShown() const { return _showGPS; }
  bool IsCompassShown() const { return _showCompass; }
  bool IsWatchShown() const { return _showWatch; }
  bool IsBriefingEnabled() const { return _briefingEnabled; }
  CStaticMapMain *GetMap() const { return _map; }
  ControlObject *GetObject(int32_t idc) const;

  // ---- shown parts ----
  // The panel of idc 76 exists; it is visible.
  bool HasBriefingPanel() const { return GetCtrl(IDCPanel) != nullptr; }
  bool BriefingPanelShown() const;
  void ShowWalkieTalkie(bool show);
  void ShowWarrant(bool show);
  void ShowNotepad(bool show);
  // The notepad object (none by default; its idc makes no object).
  void SetNotepadObject(ControlObject *notepad);
  // The map control's visible area keeps clear of a shown notepad: the
  // largest strip of the map's rectangle outside the notepad's screen box,
  // else the whole rectangle.
  void UpdateMapArea();
  // The panel with the briefing, its texts and buttons shown or hidden
  // (shown only while the briefing is enabled); hiding gives the focus to
  // the map and goes back to the plan.
  virtual void ShowBriefing(bool show);
  // Control 107 shows the texture switch while the map is visible.
  void UpdateTexturesButton();
  // Each radio button shows the text of the first usable trigger of its
  // channel in the mission's order, else "STR_RADIO_UNASSIGNED".
  void UpdateRadioButtons();
  int32_t GetCursorKind() const { return _cursorKind; }
  // The calls to operations of the briefing, the markers and the animated
  // objects the display makes (each with its argument), oldest first.
  const std::vector<std::string> &GetLaterCalls() const { return _laterCalls; }

  // ---- the gear of the briefing (briefingWeapons.cpp) ----
  // The weapons information of the camera unit's group (an entry per unit
  // that is not dead, in the group's order; nothing without a camera unit
  // or group), then, when the display has a unit, the pool from the
  // campaign's weapon pool when the campaign keeps one, else from the
  // mission's description; an open gear display refreshes its lists.
  void BuildWeaponsInfo();
  // The information with the pool as a binary archive (version 2) written
  // under a temporary name and renamed over the file; false when nothing
  // was written.
  [[nodiscard]] bool SaveWeapons(const RString &path);
  // The information and the pool from the file (binary, else text), read
  // into new objects that replace the display's only when both passes
  // succeed; every magazine then gets a new id from the world's counter,
  // the slots of one entry that held one saved magazine share one object
  // again, and each pool magazine stays an object of its own.
  [[nodiscard]] bool LoadWeapons(const RString &path);
  // Gives every soldier of the information that may be changed from here
  // what his entry holds; the information is emptied afterwards.
  void ApplyWeaponsInfo();
  WeaponsInfo &GetWeaponsInfo() { return *_weaponsInfo; }
  FixedItemsPool &GetPool() { return *_pool; }
  // Whether the display equips the player's units (set by the briefing).
  bool HasUnit() const { return _hasUnit; }

protected:
  bool _showGPS = false, _showCompass = false, _showWatch = false, _showMap = false;
  bool _hasUnit = false, _showGearOnExit = false;
  std::unique_ptr<WeaponsInfo> _weaponsInfo;
  Ref<FixedItemsPool> _pool;

private:
  void Later(std::string call) { _laterCalls.push_back(std::move(call)); }
  // The gear display of the unit as the child display: the supply form in
  // game, the briefing's own otherwise.
  void OpenGear(AIBrain *unit);
  void ShowObject(ControlObject *object, bool show);
  void UpdateVisibility();
  void UpdateCursor();
  void EdgeScroll();
  bool PanelHidden() const;
  Control *RadioButton(int index) const;

  int32_t _objectiveUpdates = 0;
  std::vector<Vector3P> _reportedPositions;
  bool _gps = true, _compass = true, _watch = true, _mapShown = true;
  bool _notepadEnabled = true;
  Ref<Control> _radio, _notepad, _warrant;
  Ref<CStaticMap> _mapControl;

  LLink<Control> _briefing;
  CHTML *_briefingText = nullptr;
  CStaticMapMain *_map = nullptr;
  Ref<ControlObject> _compassObject, _watchObject, _walkieTalkie, _notepadObject, _warrantObject, _gpsObject;
  bool _saveParams = true, _xboxStyle = false, _planPending = false;
  bool _briefingEnabled = true;
  int32_t _cursorKind = -1;
  int32_t _creatingDepth = 0;
  Ref<Texture> _sectionPictures[3];
  std::vector<std::string> _laterCalls;
};

// The mission display ("RscDisplayMission"), open under the 3D view while a
// mission runs. Every frame it watches the world's end state and opens in
// its place the display that belongs to it (the mission end, mission fail
// or pause display: built once its resource class and the save pictures are
// ready, shown once its controls are), carries out what those displays
// decide when they close (load, save, restart, retry, leave, team switch,
// gear), runs the mission's exit scripts when the mission ends without an
// end display, and hands the frame's mouse input to its own display event
// handlers. It never waits within a frame. Keys all reach the game.
class DisplayMission : public Display {
public:
  static constexpr int32_t IDD = 46;
  static constexpr const char *Resource = "RscDisplayMission";
  // What waits to be opened.
  enum PendingKind : int32_t { PendingNone = 0, PendingEnd = 1, PendingPause = 2, PendingFail = 3 };
  // The idds of the children and message boxes it answers.
  static constexpr int32_t PauseIDD = 49, HintIDD = 57, MissionOverIDD = 58, HintExIDD = 72, GearIDD = 129,
                           UserFileErrorIDD = 231, DeleteSaveIDD = 232;
  // The preload time limit once the camera has its object, in seconds.
  static constexpr float CameraPreloadLimit = 5.0f;

  // A bare display with no resource, for the displays that only need a
  // mission display to be there (the cutscene, the script commands).
  DisplayMission() { SetIDD(IDD); }
  // The constructor of a mission run: the resource with no cursor, the
  // mouse accumulators cleared, with a new start the gadget settings ("map
  // settings"), the head-up display, the world prepared for the run, a
  // black title layer 0 while the camera waits for its preload, with a new
  // start the saves but the continue save deleted, the forced end cleared,
  // the cinema border on and the log's mission tag. continueSaved tells
  // whether this run's continue save exists already.
  DisplayMission(bool continueSaved, bool newStart);
  // The closing mission tag, the default chat layout and status indicator,
  // the world's mission state ended and the controllers' force feedback
  // stopped.
  ~DisplayMission() override;
  // Bare forms answer 0 and false.
  int32_t GetValue() const { return _exitSaved ? 1 : 0; }
  bool IsInitialising() const { return _newStart; }
  virtual void ShowHintC(const RString &text) { _hintsC.push_back(text); }
  const std::vector<RString> &GetHintsC() const { return _hintsC; }

  // Makes sure the world's map display exists and applies the mission
  // description's "showMap", "showWatch", "showCompass", "showNotepad" and
  // "showGPS" (each true when missing) to it; nothing without one. (The
  // mission's "map settings".)
  void ApplyGadgetSettings();
  // Makes the continue save (kind 2) once per mission display: true when it
  // was made now or before, or when the mission may not be saved now
  // (CanSaveGameOutsideCampaign); false when the save failed.
  bool MakeExitSave();
  bool IsExitSaveMade() const { return _exitSaved; }
  // After the exit save (unless it failed: then the display stays open),
  // closes the world's user dialogs and ends with 106 (the "save and
  // leave").
  void LeaveMission();

  // The head-up display switches from the mission's "showHUD", the script
  // display gone, the mission's chat layout and in-game status indicator.
  void InitHUD();
  // The mission again from its template (or its script form), one campaign
  // life used, and the save folder's "weapons.cfg" applied.
  void ReloadMission();
  // Single player only; false when no campaign life is left.
  bool Restart();
  bool Retry();

  void OnSimulate(EntityAI *vehicle) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  bool DoKeyDown(int32_t key) override { return false; }
  bool DoKeyUp(int32_t key) override { return false; }
  void OnButtonClicked(int32_t idc) override {}

  PendingKind GetPendingKind() const { return _pendingKind; }
  const RString &GetPendingResource() const { return _pendingResource; }
  Display *GetPendingDisplay() const { return _pendingDisplay; }
  Texture *GetSavePicture(int kind) const { return _savePictures[kind]; }
  // The failed load the user-file error box reports: the save folder, the
  // file name and the full path.
  const RString &GetLoadErrorFolder() const { return _loadErrorFolder; }
  const RString &GetLoadErrorFile() const { return _loadErrorFile; }
  const RString &GetLoadErrorPath() const { return _loadErrorPath; }

private:
  // The frame's steps that may end it early; true when the frame goes on
  // to the mouse events.
  bool SimulatePending();
  bool WatchEndState();
  void RequestSavePictures();
  void OpenPause();
  void RunExitScripts();
  void FireMouseEvents();
  // Loads the kind: 0 loaded, 11 the game cannot go on, another code a
  // damaged or missing save (the error texts filled).
  int LoadSave(int kind, bool quiet);
  void OnPauseClosed(int32_t exitCode);
  void OnMissionOverClosed(int32_t exitCode);
  void OnHintClosed(int32_t idd);
  void CloseAndExit(int32_t code);

  std::vector<RString> _hintsC;
  bool _newStart = false;
  bool _exitSaved = false;
  // Built for a mission run (not the bare form).
  bool _run = false;
  RString _loadErrorFolder, _loadErrorFile, _loadErrorPath;
  PendingKind _pendingKind = PendingNone;
  Ref<Display> _pendingDisplay;
  RString _pendingResource;
  Ref<Texture> _savePictures[8];
};

// Makes a mission display of a new start the child of the world's main
// display; nothing when that is not a display.
void StartMissionDisplay();

// The hint the player confirms ("RscDisplayHintC"): one text in static 102
// (disabled: it never takes the focus) over background 101, closed by the
// active text 2 or the Space key (exit code 2). The box grows or shrinks
// with the text's height; the continue text moves by the background's
// growth. The world is not simulated unless the resource says so.
class DisplayHintC : public Display {
public:
  static constexpr const char *Resource = "RscDisplayHintC";
  static constexpr int32_t IdcBackground = 101, IdcText = 102, IdcContinue = 2;
  static constexpr int32_t KeySpace = 57;
  DisplayHintC(ControlsContainer *parent, const RString &text);
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // A Space press since the last frame (consumed) ends the hint with 2.
  void OnSimulate(EntityAI *vehicle) override;
  // The text of control 102; empty without it.
  RString GetHintText() const;
};
// A DisplayHintC of the text as the container's child.
void ShowHintC(ControlsContainer *container, const RString &text);

// The titled hint the player confirms ("RscDisplayHintCEx"): the title in
// 103 and the paragraphs in the structured text 102, each after the
// resource's "indent" picture and a space, over background 101; button 104
// ends it with 104. On the first draw at which every control is ready the
// box grows by the paragraphs' height and is centred vertically; until then
// nothing is drawn and the display is not simulated (the display's
// simulation flag stands for the pending layout).
class DisplayHintCEx : public Display {
public:
  static constexpr const char *Resource = "RscDisplayHintCEx";
  static constexpr int32_t IdcBackground = 101, IdcText = 102, IdcTitle = 103, IdcButton = 104, IdcFirst = 105,
                           IdcSecond = 106;
  DisplayHintCEx(ControlsContainer *parent, const RString &title, const RefArray<INode> &texts);
  DisplayHintCEx(const RString &title, const RefArray<INode> &texts) : DisplayHintCEx(nullptr, title, texts) {}
  ~DisplayHintCEx() override;
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnDraw(EntityAI *vehicle, float alpha) override;
  void OnSimulate(EntityAI *vehicle) override;
  void OnButtonClicked(int32_t idc) override;
  // The text of the title control; the title the display was made with
  // when the resource has no control 103.
  RString GetTitle() const;
  const RefArray<INode> &GetTexts() const { return _texts; }
  // The structured text shown in 102 (null without the control).
  INode *GetShownText() const { return _shown.GetRef(); }
  bool IsLaidOut() const { return !GetEnableSimulation(); }

protected:
  // The height the paragraphs need in control 102; 0 without it.
  virtual float ParagraphsHeight() const;

private:
  void Layout();

  RString _title;
  RefArray<INode> _texts;
  Ref<INode> _shown;
  Ref<Control> _background, _text, _titleCtrl, _button, _first, _second;
};
// A DisplayHintCEx of the title and paragraphs as the container's child.
void ShowHintCEx(ControlsContainer *container, const RString &title, const RefArray<INode> &paragraphs);

// A display that shows the weather (picture in 52), a clock (54), a fixed
// date (55) and the grid reference (53). Derived classes answer what it
// shows; this class is never made on its own.
class DisplayNotebook : public Display {
public:
  // The five weather values of GetPosition.
  struct Position {
    float values[5] = {};
  };
  static constexpr int32_t IdcWeather = 52, IdcGrid = 53, IdcClock = 54, IdcDate = 55;
  // Reads "textureClear", "textureCloudly", "textureOvercast",
  // "textureRainy" and "textureStormy" from the class.
  DisplayNotebook(ControlsContainer *parent, const ParamEntry &cls);
  // The clock 54 is a CStaticTime that does not blink.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // The weather picture when the kind changed (1..5; other kinds keep the
  // picture), the date of day 120 of 1985 at 10 o'clock in the localized
  // "STR_DATE_FORMAT" and the grid reference, then the default drawing.
  void OnDraw(EntityAI *vehicle, float alpha) override;
  // The weather kind 0 .. 5.
  virtual int GetWeather() const = 0;
  virtual void GetPosition(Position &position) const = 0;
  // False when there is no position to show.
  virtual bool GetMapPosition(Vector3P &position) const = 0;
  const Position &GetShownPosition() const { return _shownPosition; }

private:
  int _weather = -1;
  RString _pictures[5];
  Position _shownPosition;
};

// The number of team-switch displays open now; a network mission does not
// end for want of a living player while one is open. Kept by the displays
// as they open and close.
extern int32_t GTeamSwitchDisplayCount;
// Whether at least one team-switch display exists.
inline bool IsTeamSwitchOpen() { return GTeamSwitchDisplayCount > 0; }

// The team-switch display ("RscDisplayTeamSwitch"): the units the player
// may take over in list 101, each row's value the vehicle id of the unit's person
// (the player's own row -1, which cannot be chosen), counted among the open
// team-switch displays. A forced one (opened after the player's death)
// cannot be cancelled and ignores the team-switch key. The person it was
// opened for and the second entity (his killer, passed on to the switch and
// the respawn) are kept as far as they live. The list's offset from where
// the display was built is remembered in the profile.
class DisplayTeamSwitch : public Display {
public:
  static constexpr const char *Resource = "RscDisplayTeamSwitch";
  static constexpr int32_t IdcUnits = 101;
  // The value of the player's own row.
  static constexpr int32_t OwnUnitValue = -1;
  // The remembered value when no row was selected.
  static constexpr int32_t NoSelectionValue = static_cast<int32_t>(0x80000001u);
  // Loads the resource, the two weapon pictures and the player colours,
  // fills the list, moves the display by the profile's remembered offset,
  // sets the OK button and, when forced, disables Cancel (idc 2). With the
  // secondary flag its close operation deletes the world's user dialog.
  DisplayTeamSwitch(Object *person, Object *killer = nullptr, bool respawn = false, bool secondary = false);
  // Writes the list's offset into the profile.
  ~DisplayTeamSwitch() override;
  Object *GetPerson() const { return _person.GetLink(); }
  Object *GetKiller() const { return _killer.GetLink(); }
  // Forced: opened after the player's death.
  bool IsRespawn() const { return _respawn; }
  bool IsSecondary() const { return _secondary; }
  // Set once the switch to another unit has been asked for ("switched");
  // the list is no longer refreshed then.
  bool IsSwitchRequested() const { return _switchRequested; }
  void SetSwitchRequested(bool requested) { _switchRequested = requested; }
  Texture *GetNoWeaponsPicture() const { return _imageNoWeapons.GetRef(); }
  Texture *GetDefaultWeaponsPicture() const { return _imageDefaultWeapons.GetRef(); }

  // List 101 is kept.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // Button 1 is enabled while the selected row of list 101 may be chosen;
  // nothing without button 1.
  void UpdateButtons();
  void OnLBSelChanged(IControl *control, int32_t row) override;
  // After a requested switch it waits while the player's unit is still
  // switching (no step at all), then ends with 1; otherwise the team-switch
  // key ends it with 2 unless it was opened after death; in a network
  // mission it ends with 2 unless the server is playing, else it steps.
  void OnSimulate(EntityAI *vehicle) override;
  // Refreshes the list until the switch was asked for, then draws.
  void OnDraw(EntityAI *vehicle, float alpha) override;
  // Refills the list with the switchable units, keeping the selected unit
  // and the scroll position; forced with no unit to switch to, the person's
  // respawn handling runs once and the display ends with 2.
  void UpdateUnits();
  // OK switches to the selected unit when it is still switchable; OK and
  // Cancel close the display unless it is forced.
  void OnButtonClicked(int32_t idc) override;
  // Moves every control by the profile's "teamSwitchOffsetX" and
  // "teamSwitchOffsetY" (0 when absent or not finite); nothing without a
  // profile.
  void ApplySavedOffset();
  // The close operation the world runs once the display ended: with the
  // secondary flag the world's user dialog is deleted.
  void OnRootClosed(int32_t exitCode) override;

private:
  EntityAI *GetKillerEntity() const;

  SoftLink<Object> _person;
  SoftLink<Object> _killer;
  CListBoxContainer *_list = nullptr;
  Control *_listControl = nullptr;
  Ref<Texture> _imageNoWeapons;
  Ref<Texture> _imageDefaultWeapons;
  PackedColor _colorPlayer = PackedColor(0xFFFFFFFF);
  PackedColor _colorPlayerSelected = PackedColor(0xFFFFFFFF);
  // Where list 101 stood when the display was built.
  float _initialX = 0, _initialY = 0;
  // "forced" of the switch operation.
  bool _respawn;
  bool _secondary;
  // "switched" of the switch operation.
  bool _switchRequested = false;
};

// Builds a team-switch display with no parent; null when it cannot be made.
Ref<DisplayTeamSwitch> CreateDisplayTeamSwitch(Object *person, Object *killer, bool respawn, bool secondary);
// The same as the parent's child display.
Ref<DisplayTeamSwitch> CreateDisplayTeamSwitch(Display *parent, Object *person, Object *killer, bool respawn,
                                               bool secondary);
// Switches the player to the unit of "to": in a network game only the
// server is asked; otherwise the camera, the player, the interface, the
// end state and effects follow the new unit, the left unit is marked as
// left by a player, a leader's subgroup joins the main one, the player side
// follows the unit's centre, then "teamSwitchScript" and the onTeamSwitch
// handler (with "_from" and "_to") run.
void PerformTeamSwitch(Person *to, Person *from, EntityAI *killer, bool respawn);

// The open map and gear displays show the player's weapons again after a
// change of his weapons or of a supplier's cargo: the world's map display
// builds its weapons information again and the world's gear display
// refreshes its lists. The calls are counted.
void UpdateWeaponsInDisplays();
int GetWeaponsDisplayUpdates();

// The main map marks an enemy a unit reported: its object, its kind and
// the map square it was reported in. No map display keeps such marks yet:
// each one is recorded, oldest first.
struct ReportedTargetMark {
  SoftLink<Object> object;
  // Only compared, never followed.
  const EntityAIType *type = nullptr;
  int32_t x = 0, z = 0;
};
void MarkReportedTarget(Object *object, const EntityAIType *type, int32_t x, int32_t z);
const std::vector<ReportedTargetMark> &GetReportedTargetMarks();
void ClearReportedTargetMarks();
