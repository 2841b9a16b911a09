/*
 * Divides each frame's time into reserves, a common pool and shares, and charges finished work
 * against them. NewFrame sets the figures, the outermost BudgetScope measures its work and passes
 * the seconds to Consume when it closes, and GetAvailable and GetRemaining read what is left. Open
 * scopes form a chain through the budget's _current pointer, so nested work is charged once, as
 * part of the outermost scope's time.
 */
#include "El/Common/timeManager.hpp"

#include <algorithm>

#include "El/Common/highResTimer.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {
// Source positions of the main-thread check, as the system reports it.
constexpr const char *TimeManagerSource = "timeManager";
constexpr int CheckAfterStartLine = 162;
constexpr int CheckBeforeStartLine = 152;
constexpr const char *CheckMainThreadText = "CheckMainThread()";

// Reserve and share factor of each category.
constexpr float ReserveFactor[GlobalBudget::Categories] = {0.25f, 0.25f, 0.1f, 0.4f, 0.3f, 0.1f, 0.1f, 0.4f};
constexpr float ShareFactor[GlobalBudget::Categories] = {0.8f, 0.7f, 0.5f, 0.9f, 0.9f, 0.8f, 0.25f, 0.9f};
} // namespace

GlobalBudget::GlobalBudget() { NewFrame(0); }

void GlobalBudget::NewFrame(float frameLength) {
  for (int i = 0; i < Categories; ++i) {
    _used[i] = 0;
    _reserve[i] = 0.4f * frameLength * ReserveFactor[i];
    _share[i] = 0.6f * frameLength * ShareFactor[i];
  }
  _pool = 0.6f * frameLength;
  _frameStart = uint32_t(GetAppTimeMs());
}

float GlobalBudget::GetAvailable(int category) const {
  return _reserve[category] + std::min(_pool, _share[category]);
}

float GlobalBudget::GetRemaining(const BudgetScope &scope) const {
  return GetAvailable(scope.Category()) - GetSecondsSince(scope.Start());
}

// With a frameLength of 0.05, category 0 starts with reserve 0.005, share 0.024 and pool 0.03.
// Consuming 0.010 empties the reserve and takes the remaining 0.005 from both pool and share,
// leaving 0.025 and 0.019.
void GlobalBudget::Consume(int category, float amount) {
  _used[category] += amount;
  if (amount < _reserve[category]) {
    _reserve[category] -= amount;
    return;
  }
  float over = amount - _reserve[category];
  _reserve[category] = 0;
  _pool = std::max(_pool - over, 0.0f);
  _share[category] = std::max(_share[category] - over, 0.0f);
}

void GlobalBudget::LimitReserve(int category, float value) {
  // The negated test turns away NaN as well as a value that would not lower the reserve.
  if (!(value < _reserve[category])) return;
  float d = _reserve[category] - value;
  _pool += d;
  for (float &share : _share) share += d * ShareFactor[category];
  _reserve[category] = value;
}

float GlobalBudget::GetFrameTime() const {
  // Unsigned subtraction keeps the difference right when the millisecond count wraps at 32 bits.
  uint32_t elapsed = uint32_t(GetAppTimeMs()) - _frameStart;
  return float(elapsed) * 0.001f;
}

float GlobalBudget::GetTotalUsed() const {
  float total = 0;
  for (float u : _used) total += u;
  return total;
}

GlobalBudget &GGlobalBudget() {
  static GlobalBudget budget;
  return budget;
}

BudgetScope::BudgetScope(int category) : _start(GetGlobalTimerTicks()), _category(category) {
  if (!CheckMainThread()) FailedAssertion(TimeManagerSource, CheckAfterStartLine, CheckMainThreadText);
  Open();
}

BudgetScope::BudgetScope(int category, CheckFirstTag) : _category(category) {
  if (!CheckMainThread()) FailedAssertion(TimeManagerSource, CheckBeforeStartLine, CheckMainThreadText);
  _start = GetGlobalTimerTicks();
  Open();
}

void BudgetScope::Open() {
  GlobalBudget &budget = GGlobalBudget();
  _outer = budget._current;
  budget._current = this;
}

BudgetScope::~BudgetScope() {
  GlobalBudget &budget = GGlobalBudget();
  budget._current = _outer;
  // NoCategory is 8, one past the arrays' last index, so it must not reach Consume. Scopes nested
  // in such an outermost scope charge nothing either, because their _outer is set.
  if (!_outer && _category != GlobalBudget::NoCategory) budget.Consume(_category, GetSecondsSince(_start));
}
