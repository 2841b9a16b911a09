#pragma once
// The stack of tasks an AI owner carries out (a group its missions, a
// subgroup its commands), each task run by its own state machine; the top
// task is the one being carried out, and an owner with no task runs its
// no-task machine. The owner builds a context {task, owner, machine} before
// every call; the stack sets its task and machine to the entry it runs.
//
// AIMachineTraits<Task> supplies what depends on the kind of task:
//   static bool IsRunnable(const Task &);            // worth pushing at all
//   static std::unique_ptr<FSM> CreateTaskFSM(Task &); // null: not pushed
//   static std::unique_ptr<FSM> CreateNoTaskFSM();
//   static bool IsRunnableEntry(const Task &);       // kept when loaded
// The context has the members _task (Task *) and _fsm (FSM *).
// The stack's operations keep general names (PushTask, PopTask, ClearTasks)
// for every kind of task; an owner offers them under its own (a group:
// PushMission, PopMission, ClearMissions; a subgroup: its command
// operations).
// Main thread only.
#include <cstdio>
#include <memory>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Buildings/fsm.hpp"

template <class Task> struct AIMachineTraits;

template <class Task, class Context> class AbstractAIMachine {
public:
  using Traits = AIMachineTraits<Task>;
  struct Entry {
    std::unique_ptr<FSM> _fsm;
    Ref<Task> _task;
    // The index of the entry's class in the archive it was loaded from.
    int _archiveIndex = -1;
  };

  // The no-task machine is made, entered and set to its first state with
  // the context (its task and machine set here).
  explicit AbstractAIMachine(Context context) : _noTaskFSM(Traits::CreateNoTaskFSM()) {
    SetContext(context, nullptr, _noTaskFSM.get());
    if (_noTaskFSM) {
      _noTaskFSM->Enter(&context);
      _noTaskFSM->SetState(0, &context);
    }
  }
  virtual ~AbstractAIMachine() {
    _noTaskFSM.reset();
    _stack.clear();
  }
  AbstractAIMachine(const AbstractAIMachine &) = delete;
  AbstractAIMachine &operator=(const AbstractAIMachine &) = delete;

  // ---- hooks ----
  // After a task was pushed (with the copy the stack keeps).
  virtual void OnTaskPushed(Task *task) {}
  // For each task the stack removes.
  virtual void OnTaskRemoved(Task *task) {}

  // ---- queries ----
  int StackSize() const { return int(_stack.size()); }
  // The task of the entry (0 = bottom); null outside the stack.
  Task *GetTask(int index) const {
    return index >= 0 && index < int(_stack.size()) ? _stack[index]._task.GetRef() : nullptr;
  }
  FSM *GetTaskFSM(int index) const {
    return index >= 0 && index < int(_stack.size()) ? _stack[index]._fsm.get() : nullptr;
  }
  Task *GetTopTask() const { return GetTask(int(_stack.size()) - 1); }
  FSM *GetNoTaskFSM() const { return _noTaskFSM.get(); }

  // ---- the stack ----
  // A copy of the task goes on top with a new machine, which is entered and
  // set to its first state; the previous top is left first. Nothing for a
  // task that is not runnable or that gets no machine.
  void PushTask(const Task &task, Context &context) {
    if (!Traits::IsRunnable(task)) return;
    Ref<Task> copy = new Task(task);
    std::unique_ptr<FSM> fsm = Traits::CreateTaskFSM(*copy);
    if (!fsm) return;
    LeaveTop(context);
    FSM *machine = fsm.get();
    _stack.push_back(Entry{std::move(fsm), copy, -1});
    OnTaskPushed(copy);
    SetContext(context, copy, machine);
    machine->Enter(&context);
    machine->SetState(0, &context);
  }
  // The top is left, its task removed, the new top (or the no-task
  // machine) entered, and with resume resumed.
  void PopTask(Context &context, bool resume) {
    if (int(_stack.size()) == 0) return;
    LeaveTop(context);
    Ref<Task> task = _stack[int(_stack.size()) - 1]._task;
    OnTaskRemoved(task);
    _stack.pop_back();
    EnterTop(context);
    if (resume) Resume(context);
  }
  // Removes the entry of the task: the top as PopTask without resuming; a
  // lower entry is only deleted. Nothing for a task not on the stack.
  void RemoveTask(const Task *task, Context &context) {
    for (int i = int(_stack.size()) - 1; i >= 0; --i) {
      if (_stack[i]._task.GetRef() != task) continue;
      if (i == int(_stack.size()) - 1) PopTask(context, false);
      else _stack.erase(_stack.begin() + i);
      return;
    }
  }
  // Empties the stack: the top is left and every task removed from the
  // top down; with a context, the no-task machine is entered and resumed.
  void ClearTasks(Context *context) {
    if (int(_stack.size()) == 0) return;
    Context local{};
    Context &used = context ? *context : local;
    LeaveTop(used);
    for (int i = int(_stack.size()) - 1; i >= 0; --i) OnTaskRemoved(_stack[i]._task.GetRef());
    _stack.clear();
    if (!context) return;
    EnterTop(*context);
    Resume(*context);
  }
  // One step of the top's machine; a finished machine pops its task (and
  // the new top resumes): true. With an empty stack the no-task machine
  // steps: false.
  bool Think(Context &context) {
    if (int(_stack.size()) == 0) {
      SetContext(context, nullptr, _noTaskFSM.get());
      if (_noTaskFSM) _noTaskFSM->Update(&context);
      return false;
    }
    Entry &top = _stack[int(_stack.size()) - 1];
    SetContext(context, top._task.GetRef(), top._fsm.get());
    if (!top._fsm || !top._fsm->Update(&context)) return false;
    PopTask(context, true);
    return true;
  }
  // The top's (or the no-task) machine runs its state's entry again, then
  // one step as Think.
  bool Resume(Context &context) {
    if (FSM *machine = SelectTop(context)) machine->Refresh(&context);
    return Think(context);
  }
  void LeaveTop(Context &context) {
    if (FSM *machine = SelectTop(context)) machine->Exit(&context);
  }
  void EnterTop(Context &context) {
    if (FSM *machine = SelectTop(context)) machine->Enter(&context);
  }

  // ---- archive ----
  // "NoTaskFSM" (a new no-task machine is made before it loads; without
  // the class it starts at its first state), then
  // "Stack": "items" and one "Item%d" per entry with the task under "Task"
  // and its machine under "FSM" (made from the loaded task before it
  // loads). A stack without "items" is read by counting its entries; an
  // entry whose task is not runnable is dropped.
  [[nodiscard]] LSError SerializeMachine(ParamArchive &ar) {
    if (ar.IsLoading() && ar.GetPass() == 1) {
      _noTaskFSM = Traits::CreateNoTaskFSM();
      // Without a saved state the machine starts at its first one.
      if (_noTaskFSM && !ar.HasMember("NoTaskFSM")) _noTaskFSM->SetState(0, nullptr);
    }
    if (_noTaskFSM && (ar.IsSaving() || ar.HasMember("NoTaskFSM")))
      PAR_CHECK(ar.SerializeObject("NoTaskFSM", *_noTaskFSM, 1));
    ParamArchive arStack;
    if (ar.IsSaving()) {
      if (!ar.OpenSubclass("Stack", arStack)) {
        ar.OnError(ar.NoEntryError(), "Stack");
        return ar.NoEntryError();
      }
      int32_t items = int(_stack.size());
      PAR_CHECK(arStack.Serialize("items", items, 1));
      for (int i = 0; i < int(_stack.size()); ++i) PAR_CHECK(SaveEntry(arStack, i));
      ar.CloseSubclass(arStack);
      return LSOK;
    }
    if (!ar.OpenSubclass("Stack", arStack)) {
      if (ar.GetPass() == 1) _stack.clear();
      return LSOK;
    }
    const bool byName = arStack.HasMember("items");
    if (ar.GetPass() == 1) {
      _stack.clear();
      const int entries = arStack.GetEntryCount();
      int32_t items = entries;
      if (byName) {
        PAR_CHECK(arStack.Serialize("items", items, 1));
        // Every entry is a class of the stack: a count above them cannot be
        // right and is not allocated.
        if (items < 0 || items > entries) {
          arStack.OnError(ar.NoEntryError(), "items");
          ReportFailedStatement("arStack.Serialize(\"items\", items, 1)");
          return ar.NoEntryError();
        }
      } else {
        ar.CancelError();
      }
      for (int i = 0; i < items; ++i) PAR_CHECK(LoadEntry(arStack, i, byName));
      ar.CloseSubclass(arStack);
      return LSOK;
    }
    for (int i = 0; i < int(_stack.size()); ++i) {
      ParamArchive arItem;
      if (!OpenItem(arStack, _stack[i]._archiveIndex, byName, arItem)) continue;
      PAR_CHECK(arItem.SerializeObject("Task", *_stack[i]._task, 1));
      if (_stack[i]._fsm && arItem.HasMember("FSM")) PAR_CHECK(arItem.SerializeObject("FSM", *_stack[i]._fsm, 1));
      arStack.CloseSubclass(arItem);
    }
    ar.CloseSubclass(arStack);
    return LSOK;
  }

protected:
  static void SetContext(Context &context, Task *task, FSM *fsm) {
    context._task = task;
    context._fsm = fsm;
  }
  // The top's machine (the no-task one with an empty stack), with the
  // context set to it.
  FSM *SelectTop(Context &context) {
    if (int(_stack.size()) == 0) {
      SetContext(context, nullptr, _noTaskFSM.get());
      return _noTaskFSM.get();
    }
    Entry &top = _stack[int(_stack.size()) - 1];
    SetContext(context, top._task.GetRef(), top._fsm.get());
    return top._fsm.get();
  }

private:
  static bool OpenItem(ParamArchive &arStack, int index, bool byName, ParamArchive &arItem) {
    if (index < 0) return false;
    if (byName) {
      char buffer[32];
      paramarchive::ItemName(buffer, index);
      return arStack.OpenSubclass(buffer, arItem);
    }
    ClassEntry *entry = arStack.GetEntry() ? arStack.GetEntry()->GetEntry(index) : nullptr;
    arStack.SetupSubArchive(entry, arItem);
    return entry != nullptr;
  }
  LSError SaveEntry(ParamArchive &arStack, int index) {
    char buffer[32];
    paramarchive::ItemName(buffer, index);
    ParamArchive arItem;
    if (!arStack.OpenSubclass(buffer, arItem, true)) {
      arStack.OnError(arStack.NoEntryError(), buffer);
      return arStack.NoEntryError();
    }
    PAR_CHECK(arItem.SerializeObject("Task", *_stack[index]._task, 1));
    if (_stack[index]._fsm) PAR_CHECK(arItem.SerializeObject("FSM", *_stack[index]._fsm, 1));
    arStack.CloseSubclass(arItem);
    return LSOK;
  }
  LSError LoadEntry(ParamArchive &arStack, int index, bool byName) {
    ParamArchive arItem;
    if (!OpenItem(arStack, index, byName, arItem)) {
      char buffer[32];
      paramarchive::ItemName(buffer, index);
      arStack.OnError(arStack.NoEntryError(), buffer);
      ReportFailedStatement("ar.SerializeObject(buf,item,minVersion)");
      return arStack.NoEntryError();
    }
    Ref<Task> task = new Task;
    PAR_CHECK(arItem.SerializeObject("Task", *task, 1));
    if (!Traits::IsRunnableEntry(*task)) return LSOK;
    std::unique_ptr<FSM> created = Traits::CreateTaskFSM(*task);
    FSM *fsm = created.get();
    _stack.push_back(Entry{std::move(created), task, index});
    // Without a saved state the machine starts at its first one.
    if (fsm && !arItem.HasMember("FSM")) fsm->SetState(0, nullptr);
    if (fsm && arItem.HasMember("FSM")) PAR_CHECK(arItem.SerializeObject("FSM", *fsm, 1));
    arStack.CloseSubclass(arItem);
    return LSOK;
  }

  std::vector<Entry> _stack;
  std::unique_ptr<FSM> _noTaskFSM;
};
