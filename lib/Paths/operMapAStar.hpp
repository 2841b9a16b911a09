#pragma once
// The time-sliced A* of the operative map's path and cover searches. A
// search owns its node store and open list and is driven by repeated
// Process calls: each expands nodes until the search ends, the slice's
// budget of expanded nodes is spent, or the job it runs for is asked to
// stop; the next call continues exactly where the last one stopped, with
// the node being expanded and the position of its neighbour iterator.
// The costs, the neighbours, the end and ready tests are template
// arguments, so the same code serves both searches.
#include <cmath>
#include <cstdio>

#include "El/Multicore/jobs.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Paths/operMapNodes.hpp"

class AIBrain;

// What the operative map sees of a running search, path or cover search
// alike.
class IAStarOperative {
public:
  IAStarOperative() = default;
  IAStarOperative(const IAStarOperative &) = delete;
  IAStarOperative &operator=(const IAStarOperative &) = delete;

  virtual bool IsDone() const = 0;
  virtual bool IsFound() const = 0;
  // The node that passed the end test; null when none.
  virtual ASONode *GetResult() const = 0;
  // The stored node nearest to the destination by squared cell distance
  // (the first of equals in slot order); null for an empty store.
  virtual ASONode *GetBestNode(const ASOContext &context) const = 0;
  virtual int GetNodeCount() const = 0;
  // One slice; answers the nodes expanded in it.
  virtual int Process(const ASOContext &context) = 0;
  // The operative map's node budget is reached: true ends the search.
  virtual bool OnDone(const ASOContext &context) { return true; }
  virtual const ASOClosedList &GetClosedList() const = 0;
  virtual const ASOOpenList &GetOpenList() const = 0;
  virtual const ASOField &GetDestination() const = 0;
  virtual const ASOField &GetStart() const = 0;
  // The chosen cover and the node that ends the path to it; a path search
  // has none.
  virtual ASONode *GetCoverResult(const ASOContext &context, CoverInfo &cover, AIBrain *brain) { return nullptr; }
  // "nodes %d" with the node count.
  virtual RString GetDebugText() const {
    char text[32];
    std::snprintf(text, sizeof text, "nodes %d", GetNodeCount());
    return RString(text);
  }
  // The cover candidates and the continuation of a cover search; none here.
  virtual const ASOCoverCandidate *GetCandidate(int index) const { return nullptr; }
  virtual int GetCandidateCount() const { return 0; }
  virtual IAStarOperative *GetSubSearch() const { return nullptr; }
  virtual ~IAStarOperative() = default;
};

// The end test of a path search: the node's key is the destination's.
template <class Field>
struct AStarEndDefault {
  Field _destination;
  AStarEndDefault() = default;
  explicit AStarEndDefault(const Field &destination) : _destination(destination) {}
  bool IsEnd(const ASONode &node) const { return node._key == _destination; }
};

// A ready test that holds no node back.
struct AStarReadyAlways {
  bool IsReady(const ASONode &, const ASOContext &) const { return true; }
};

// The interrupt test: the job whose stop request the search watches (none:
// never asked), the nodes expanded in the current slice and the budget.
struct ASOInterruptFunction {
  static constexpr int DefaultBudget = 250;
  const Job *_job = nullptr;
  int _slice = 0;
  int _budget = DefaultBudget;

  ASOInterruptFunction() = default;
  ASOInterruptFunction(const Job *job, int budget) : _job(job), _budget(budget) {}
  bool Interrupted() const {
    if (_job) {
      const int32_t request = _job->GetRequest();
      if (request == Job::RequestInterrupt || request == Job::RequestCancel) return true;
    }
    return _slice >= _budget;
  }
};

// The search's own settings beside its template arguments; none yet.
struct ASOParams {};

// The cost functions as the search calls them: the cost of a move, the
// estimate, and the value the open list orders by (g plus the estimate,
// unless the cost functions combine them their own way from the node
// being expanded).
template <class Costs>
struct AStarCostFunctionsWrapped {
  Costs &_costs;
  explicit AStarCostFunctionsWrapped(Costs &costs) : _costs(costs) {}
  template <class Field>
  float Cost(const Field &from, Field &to) const {
    return _costs.Cost(from, to);
  }
  template <class Field>
  float Estimate(const Field &from, const Field &to) const {
    return _costs.Estimate(from, to);
  }
  template <class Field>
  float Combined(float g, const Field &from, const Field &node, const Field &destination) const {
    if constexpr (requires { _costs.Combined(g, from, node, destination); })
      return _costs.Combined(g, from, node, destination);
    else
      return g + _costs.Estimate(node, destination);
  }
};

// Costs of 1e20 or more are impassable.
constexpr float AStarImpassable = 1e20f;

template <class Field, class CostFunctions, class ReadyFunction, class InterruptFunction, class EndFunction,
          class Iterator, class ClosedList, class OpenList, class Params, class Interface,
          class CostWrapper = AStarCostFunctionsWrapped<CostFunctions>>
class AStar : public Interface {
public:
  using ReadyType = ReadyFunction;
  using NodeKey = Field;

  // Stores the start node (g 0, f the estimate) and opens it.
  AStar(const CostFunctions &costs, const Field &start, const Field &destination, const ReadyFunction &ready,
        const InterruptFunction &interrupt, const EndFunction &end)
      : _costs(costs), _start(start), _destination(destination), _ready(ready), _interrupt(interrupt), _end(end) {
    const float estimate = Wrapped().Estimate(_start, _destination);
    CreateOpen(_start, nullptr, 0.0f, estimate);
  }
  ~AStar() override {
    _open.Clear();
    _closed.Clear();
  }

  bool IsDone() const override { return _done; }
  bool IsFound() const override { return _result != nullptr; }
  ASONode *GetResult() const override { return _result; }
  ASONode *GetBestNode(const ASOContext &context) const override {
    ASONode goal;
    goal._key = _destination;
    ASONode *best = nullptr;
    float bestDistance = 0;
    int cursor = 0;
    while (ASONode *node = _closed.Iterate(cursor)) {
      const float distance = ASONodeDistance2(*node, goal, context);
      if (!best || distance < bestDistance) best = node, bestDistance = distance;
    }
    return best;
  }
  int GetNodeCount() const override { return _closed.Count(); }
  const ASOClosedList &GetClosedList() const override { return _closed; }
  const ASOOpenList &GetOpenList() const override { return _open; }
  const ASOField &GetDestination() const override { return _destination; }
  const ASOField &GetStart() const override { return _start; }

  int Process(const ASOContext &context) override {
    // A finished search stays as it is.
    if (_done) return 0;
    _interrupt._slice = 0;
    const CostWrapper costs = Wrapped();
    for (;;) {
      if (!_current) {
        ASONode *head = _open.First();
        if (!head) {
          _done = true;
          return _interrupt._slice;
        }
        if (_end.IsEnd(*head)) {
          _done = true;
          _result = head;
          head->_open = -1;
          _open.RemoveFirst();
          return _interrupt._slice;
        }
        if (!_ready.IsReady(*head, context)) return _interrupt._slice;
        _iterator.Start(*head, context);
        if (_interrupt.Interrupted()) return _interrupt._slice;
        head->_open = -1;
        _open.RemoveFirst();
        _current = head;
      }
      for (; !_iterator.IsEnd(); _iterator.Next(context)) {
        Field neighbour = _iterator.Current();
        const float g = costs.Cost(_current->_key, neighbour) + _current->_g;
        // A cost computed while the stop request was raised is thrown away;
        // the same neighbour is evaluated again next time.
        if (_interrupt.Interrupted()) return _interrupt._slice;
        // Not a number is as impassable as a cost too high.
        if (!(g < AStarImpassable)) continue;
        const float f = costs.Combined(g, _current->_key, neighbour, _destination);
        if (std::isnan(f)) continue;
        if (ASONode *node = _closed.Get(neighbour)) {
          // A node taken out is never reopened; an equal f keeps it.
          if (f < node->_f && node->_open == 0) {
            node->_key = neighbour;
            node->_parent = _current;
            node->_g = g;
            node->_f = f;
            _open.Update(node);
          }
          continue;
        }
        CreateOpen(neighbour, _current, g, f);
      }
      ++_interrupt._slice;
      _current = nullptr;
    }
  }

protected:
  // A node for a key the store does not hold yet, pushed on the open list;
  // the store's insert would free a node with an equal key, which the open
  // list or a parent may still point to. An allocation that fails leaves
  // the key out.
  void CreateOpen(const Field &key, ASONode *parent, float g, float f) {
#ifndef NDEBUG
    if (_closed.Get(key))
      FailedAssertion(OperNodesSource::File, OperNodesSource::AbsentLine, OperNodesSource::AbsentExpression);
#endif
    if (ASONode *node = _closed.CreateNode(key, parent, g, f)) _open.Add(node);
  }
  CostWrapper Wrapped() const { return CostWrapper(const_cast<CostFunctions &>(_costs)); }

  CostFunctions _costs;
  bool _done = false;
  ASONode *_result = nullptr;
  Field _start;
  Field _destination;
  ClosedList _closed;
  OpenList _open;
  ReadyFunction _ready;
  InterruptFunction _interrupt;
  EndFunction _end;
  ASONode *_current = nullptr;
  Iterator _iterator;
};
