#pragma once
// The program-wide frame time budget. Each frame's time is divided into a
// reserve per work category (0..7) plus one common pool the categories take
// from, each up to its own share. Work spread over frames asks how much it
// may still spend and reports what it spent, usually through a BudgetScope.
// Main thread only.
#include <cstdint>

class BudgetScope;

class GlobalBudget {
public:
  static constexpr int Categories = 8;
  // A scope of this category charges nothing.
  static constexpr int NoCategory = 8;

  GlobalBudget();

  // Starts a frame in which frameLength seconds may be spent.
  void NewFrame(float frameLength);
  // reserve + min(pool, share) of the category.
  float GetAvailable(int category) const;
  // What the scope's category may still spend, less the scope's time so far.
  float GetRemaining(const BudgetScope &scope) const;
  void Consume(int category, float amount);
  // Lowers the category's reserve to value; the difference goes to the pool.
  void LimitReserve(int category, float value);
  // Sets the category's reserve.
  void ResetCategory(int category, float value) {
    if (category >= 0 && category < Categories) _reserve[category] = value;
  }
  // Seconds since the frame started (application clock).
  float GetFrameTime() const;
  float GetTotalUsed() const;

  float Used(int category) const { return _used[category]; }
  float Reserve(int category) const { return _reserve[category]; }
  float Share(int category) const { return _share[category]; }
  float Pool() const { return _pool; }

private:
  friend class BudgetScope;
  float _used[Categories];
  float _reserve[Categories];
  float _pool;
  float _share[Categories];
  uint32_t _frameStart;
  BudgetScope *_current = nullptr;
};

GlobalBudget &GGlobalBudget();

// Measures a piece of work and charges it to its category when it is the
// outermost open scope. Scopes close strictly nested.
class BudgetScope {
public:
  // Checks that it runs on the main thread after taking the start time.
  explicit BudgetScope(int category);
  // Checks before taking the start time.
  enum CheckFirstTag { CheckFirst };
  BudgetScope(int category, CheckFirstTag);
  ~BudgetScope();
  BudgetScope(const BudgetScope &) = delete;
  BudgetScope &operator=(const BudgetScope &) = delete;

  int Category() const { return _category; }
  int64_t Start() const { return _start; }

private:
  void Open();
  int64_t _start;
  int _category;
  BudgetScope *_outer = nullptr;
};
