#pragma once
// Start-up function registry. A module whose set-up needs the global
// configuration, the string tables or the script evaluator does not do it in
// a static initialiser: it declares one static registration node, and the
// program's start-up runs every registered function once, by ascending
// priority, after it has loaded what those functions need.
//
// The global list is constant-initialised (its sentinel points to itself), so
// it is valid before the first static initialiser runs, whatever order the
// modules are initialised in.

#include <cstdint>

// The links of a node, in the same places in a node and in the sentinel.
struct AppInitLinks
{
  AppInitLinks *prev;
  AppInitLinks *next;
};

// One registration. Both links are null while the node is in no list.
struct AppInitNode : AppInitLinks
{
  using Function = void (*)();

  int32_t priority = 0;   // smaller runs earlier (signed comparison)
  Function function = nullptr; // null is allowed and skipped
  int32_t reserved = 0;   // set to 0 by every registration, read by nothing

  constexpr AppInitNode() noexcept : AppInitLinks{nullptr, nullptr} {}
  constexpr AppInitNode(int32_t prio, Function func) noexcept
      : AppInitLinks{nullptr, nullptr}, priority(prio), function(func) {}
  AppInitNode(const AppInitNode &) = delete;
  AppInitNode &operator=(const AppInitNode &) = delete;

  bool IsLinked() const noexcept { return prev != nullptr || next != nullptr; }
};

// A circular list of nodes sorted by priority: the sentinel's next link is
// the first node, its previous link the last one.
class AppInitList
{
  AppInitLinks _head;

public:
  constexpr AppInitList() noexcept : _head{&_head, &_head} {}
  // The list's clean-up: unlinks every node still linked, then clears the
  // sentinel's links. A node's own clean-up may run before or after it.
  ~AppInitList() { Clear(); }
  AppInitList(const AppInitList &) = delete;
  AppInitList &operator=(const AppInitList &) = delete;

  // Links the node before the first node whose priority is greater than or
  // equal to its own, so among equal priorities the later registration runs
  // first.
  void Register(AppInitNode &node);
  // Calls the function of every node in list order. Nothing is marked as
  // done: a second call runs every function again.
  void RunAll() const;

  // Links the node immediately before the given position (the sentinel
  // appends at the end).
  void InsertBefore(AppInitLinks *position, AppInitNode &node);
  // Joins the node's neighbours and clears its own links; a node in no list
  // is left alone.
  static void Unlink(AppInitNode &node);
  // Unlinks the first node until the list is empty.
  void UnlinkAll();
  // UnlinkAll, then clears the sentinel's links.
  void Clear();

  bool IsEmpty() const noexcept { return _head.next == &_head || _head.next == nullptr; }
  const AppInitLinks *Sentinel() const noexcept { return &_head; }
};

// The one global list.
extern constinit AppInitList GAppInitFunctions;

// The global registry's operations.
struct AppInitFunctions
{
  static void Register(AppInitNode &node) { GAppInitFunctions.Register(node); }
  static void RunAll() { GAppInitFunctions.RunAll(); }
};

// A static registration: declaring one at namespace scope links it into the
// global list from its static initialiser and unlinks it again at exit.
//   static AppInitRegistration sInitLocations(2, &InitLocations);
class AppInitRegistration : public AppInitNode
{
public:
  AppInitRegistration(int32_t prio, Function func) noexcept : AppInitNode(prio, func)
  {
    AppInitFunctions::Register(*this);
  }
  ~AppInitRegistration() { AppInitList::Unlink(*this); }
};
