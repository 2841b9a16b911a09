#pragma once
// The second family of session screens the multiplayer type choice leads
// to: the local-network browser (the session list of the browser's resource
// with a smaller details panel), the matchmaking menu, the criteria of a
// matchmaking search, the matchmaking result list (a local-network browser
// that runs no search of its own) and the quick match, which steps through
// the sessions it was given one at a time.
#include <cstdint>
#include <functional>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/sessionEnum.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CListBoxContainer;
class CSessionsContainer;

// The local-network browser ("RscDisplayMultiplayer"): the session list
// 102 and the panel of the selected row (129 name, 130 game type, 131
// mission, 132 world, 133 state, 134 time left, 135 players; 105 joins).
// With its own search it starts the network manager's session search when
// it is made, refreshes its rows every frame and closes every session and
// the search (Close) when it goes, on every path of its destruction.
class DisplaySystemLink : public Display {
public:
  static constexpr const char *Resource = "RscDisplayMultiplayer";
  enum : int32_t { IdcTitle = 101, IdcList = 102, IdcJoin = 105, IdcHidden = 123 };
  // The mode of the local-network browser.
  static constexpr int32_t LinkMode = 2;

  // Loads the resource and hides 123; with ownSearch starts the search on
  // the local network (no address, the default port); then selects row 0
  // of the list and fills the panel.
  DisplaySystemLink(ControlsContainer *parent, bool ownSearch);
  ~DisplaySystemLink() override;

  // List 102 of type 5 becomes the session list; of another type it is
  // reported ("Unsupported control type") and not made.
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  // The rows, the display's step, then the panel.
  void OnSimulate(EntityAI *vehicle) override;
  void OnButtonClicked(int32_t idc) override { Display::OnButtonClicked(idc); }
  // A child of idd 17, 18 or 70 ends the network session and then lowers
  // the counter; then the child goes.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

  // 2 here; the matchmaking list answers the mode of its opener.
  virtual int32_t GetMode() const { return LinkMode; }
  // Nothing here; the matchmaking list counts.
  virtual void IncrementCounter() {}
  virtual void DecrementCounter() {}

  // With the list and the own search: the rows from the network manager,
  // the selected session kept (row 0 when it is gone).
  void UpdateSessions();
  // The panel from the selected row; the host row hides 105 and shows no
  // state and no players; without a selection every text is emptied and
  // 105 is shown. Then the key hints. Nothing without the list.
  void UpdateSessionInfo();

  bool HasOwnSearch() const { return _ownSearch; }
  CSessionsContainer *GetSessionList() const { return _sessionList; }

private:
  // Ends the search it started, also when the display's construction
  // fails after the start.
  class OwnedSearch {
  public:
    OwnedSearch() = default;
    OwnedSearch(const OwnedSearch &) = delete;
    OwnedSearch &operator=(const OwnedSearch &) = delete;
    ~OwnedSearch();
    void Start();

  private:
    bool _started = false;
  };

  CSessionsContainer *_sessionList = nullptr;
  bool _ownSearch;
  OwnedSearch _search;
};

// The matchmaking result list: a local-network browser without a search of
// its own, which never refreshes its rows and keeps the criteria it was
// opened with. Title 101 is "STR_DISP_MAIN_XBOX_MULTI_OPTIMATCH".
class DisplayOptiMatch : public DisplaySystemLink {
public:
  // The player counts are kept when above 0, the other criteria when 0 or
  // more, else -1 (any); the game type's "id" in "CfgMPGameTypes" when it
  // is 0 or more, else -1; the player's difficulty is the level the
  // profile's "difficultyMP" names, else the default level.
  DisplayOptiMatch(ControlsContainer *parent, int32_t mode, const RString &gameType, int32_t minCount,
                   int32_t maxCount, int32_t language, int32_t difficulty, int32_t further);

  // 123 does nothing; others as the browser.
  void OnButtonClicked(int32_t idc) override;
  // The display's step only.
  void OnSimulate(EntityAI *vehicle) override;
  // A new row of list 102 refills the panel.
  void OnLBSelChanged(IControl *control, int32_t row) override;

  int32_t GetMode() const override { return _mode; }
  void IncrementCounter() override { ++_counter; }
  void DecrementCounter() override { --_counter; }

  int32_t GetCounter() const { return _counter; }
  int32_t GetMinCount() const { return _minCount; }
  int32_t GetMaxCount() const { return _maxCount; }
  int32_t GetGameTypeId() const { return _gameTypeId; }
  int32_t GetLanguageCriterion() const { return _languageCriterion; }
  int32_t GetDifficultyCriterion() const { return _difficultyCriterion; }
  int32_t GetFurtherCriterion() const { return _furtherCriterion; }
  int32_t GetPlayerDifficulty() const { return _playerDifficulty; }

private:
  int32_t _mode;
  int32_t _counter = 0;
  int32_t _minCount, _maxCount;
  int32_t _gameTypeId = -1;
  int32_t _languageCriterion, _difficultyCriterion, _furtherCriterion;
  int32_t _playerDifficulty;
};

// The criteria of a matchmaking search ("RscDisplayOptiMatchFilter"): 102
// the game type ("any", then the classes of "CfgMPGameTypes"), 103 and 104
// the fewest and most players, 105 the language and 106 the difficulty;
// each list starts on its first row ("any").
class DisplayOptiMatchFilter : public Display {
public:
  static constexpr const char *Resource = "RscDisplayOptiMatchFilter";
  enum : int32_t { IdcGameType = 102, IdcMinPlayers = 103, IdcMaxPlayers = 104, IdcLanguage = 105, IdcDifficulty = 106 };
  explicit DisplayOptiMatchFilter(ControlsContainer *parent);
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;

  // The class name of the chosen game type; empty for "any", without the
  // list or without a selection.
  RString GetGameType() const;
  // The value of the chosen row; -1 for "any", without the list or
  // without a selection.
  int32_t GetMinPlayers() const { return SelectedValue(IdcMinPlayers); }
  int32_t GetMaxPlayers() const { return SelectedValue(IdcMaxPlayers); }
  int32_t GetLanguage() const { return SelectedValue(IdcLanguage); }
  int32_t GetDifficulty() const { return SelectedValue(IdcDifficulty); }
  int32_t GetFurtherCriterion() const { return -1; }

private:
  static constexpr int32_t FirstList = IdcGameType, ListCount = 5;
  CListBoxContainer *List(int32_t idc) const;
  int32_t SelectedValue(int32_t idc) const;
  void FillLists();

  Ref<Control> _lists[ListCount];
};

// The matchmaking menu ("RscDisplayLive"), opened in mode 0 or 1 (the
// session kind of every request it makes): 101 the quick match, 102 the
// search criteria, whose OK opens the result list with them, 103 hosts a
// session of the mode's kind. A child that cannot be allocated is none.
class DisplayLive : public Display {
public:
  static constexpr const char *Resource = "RscDisplayLive";
  // The search criteria (86); the child (87) whose exit code 137 offers
  // hosting instead; the question whose Yes hosts a session (240).
  static constexpr int32_t FilterIDD = 86, HostOfferIDD = 87, HostQuestionIDD = 240;
  static constexpr int32_t HostOfferExitCode = 137;
  DisplayLive(ControlsContainer *parent, int32_t mode);
  void OnButtonClicked(int32_t idc) override;
  // The child goes first. Children of idd 17, 70 and 114 then end the
  // network session, whatever their exit code; the criteria closing with
  // OK open the result list; 87 closing with 137 asks whether to host
  // ("STR_XBOX_MSG_HOST_SESSION", Yes and No on the pad's A and B); Yes to
  // that question hosts.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  int32_t GetMode() const { return _mode; }

private:
  // A session of the mode's kind with no name and no password for 8
  // players, not on the local network, on the default port; the host's
  // lobby follows when this machine is then the server.
  void HostSession();

  int32_t _mode;
};

// The quick match ("RscDisplayQuickMatch"): one of the sessions the
// opener's matchmaking search found at a time (129-135 as the browser's
// panel, 138 the difficulty, 139 emptied); 153 steps to the next one, 1
// does nothing. A child of idd 17, 18 or 70 ends the network session and
// the quick match with 2.
class DisplayQuickMatch : public Display {
public:
  static constexpr const char *Resource = "RscDisplayQuickMatch";
  enum : int32_t { IdcNext = 153 };
  // The matchmaking search that fills a new quick match's sessions for the
  // mode before it is shown; none by default (no online session service
  // exists here). Answers the one set before.
  using SessionSearch = std::function<void(AutoArray<SessionInfo> &sessions, int32_t mode)>;
  static SessionSearch SetSessionSearch(SessionSearch search);

  // No sessions, then the resource, then the search's sessions; with
  // exactly one session 153 is disabled; the first session is shown.
  DisplayQuickMatch(ControlsContainer *parent, int32_t mode);
  ~DisplayQuickMatch() override;

  void OnButtonClicked(int32_t idc) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;
  void OnSimulate(EntityAI *vehicle) override { Display::OnSimulate(vehicle); }

  // The session _current (the first when the list shrank below it) in the
  // panel; nothing without sessions.
  void UpdateSessionInfo();

  // The list the opener's search fills.
  AutoArray<SessionInfo> &GetSessions() { return _sessions; }
  int32_t GetCurrent() const { return _current; }
  int32_t GetMode() const { return _mode; }

private:
  AutoArray<SessionInfo> _sessions;
  int32_t _current = 0;
  int32_t _mode;
};
