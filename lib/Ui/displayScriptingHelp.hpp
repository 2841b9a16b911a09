#pragma once
// The scripting help screen: it shows the built-in help page of a script
// type or command in its HTML control (idc 101) and keeps the topics it
// went through, with back (102) and forward (103) buttons and a button
// (104) that copies the command's example to the clipboard.
//
// A topic is "type:NAME", "nular:NAME", "function:NAME:INDEX" or
// "operator:NAME:INDEX" (the prefix in any case; the name is looked up
// lower-cased; the index picks one variant of the function or operator).
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Ui/uiDisplays.hpp"

class GameState;

// The resource class of the help screen and the idcs of its controls.
constexpr const char *ScriptingHelpResource = "RscDisplayScriptingHelp";
constexpr int32_t ScriptingHelpHTMLIDC = 101;
constexpr int32_t ScriptingHelpBackIDC = 102;
constexpr int32_t ScriptingHelpForwardIDC = 103;
constexpr int32_t ScriptingHelpCopyIDC = 104;

class DisplayScriptingHelp : public Display {
public:
  // Loads the screen from its resource class. With a parent, the parent
  // is drawn under the help while it is open (its own flag is kept to be
  // put back) and the help takes the parent's "enableSimulation" flag.
  // The topic is shown and, when it names an entry, recorded. The help
  // pages come from the evaluator given.
  DisplayScriptingHelp(Display *parent, const RString &topic, const GameState &state);
  DisplayScriptingHelp(Display *parent, const RString &topic);
  // Gives the parent its drawn-under flag back; a parent that is already
  // gone gets nothing.
  ~DisplayScriptingHelp() override;

  // Shows the page of the topic; false (the page shown stays) when the
  // topic names no entry or its index is malformed or out of range.
  bool ShowTopic(const RString &topic);
  // The topic becomes the entry after the current one; the entries after
  // it are dropped.
  void PushTopic(const RString &topic);
  // The example of the current topic's command; empty for a type, an
  // unknown entry or no current topic.
  RString GetExample() const;
  // Back while there is an earlier topic, forward while there is a later
  // one, copy while the current topic has an example.
  void UpdateButtons();

  // Control 101 becomes the holder of the pages.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  // A link of control 101 that names a topic is shown and recorded.
  void OnHTMLLink(int32_t idc, const RString &link) override;

  const AutoArray<RString> &GetHistory() const { return _history; }
  int GetCurrent() const { return _current; }
  CHTML *GetHTML() const { return _html.GetLink(); }

private:
  void Step(int to);

  const GameState &_state;
  LLink<Display> _parent;
  LLink<CHTML> _html;
  bool _savedParentDrawFlag = false;
  AutoArray<RString> _history;
  int _current = -1;
};
