#include "Es/Platform/mainThreadTasks.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Platform {

namespace {
struct TaskQueue {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<MainThreadTask> tasks;
};

TaskQueue &Queue() {
  static TaskQueue *queue = new TaskQueue; // lives to exit: posts may come late
  return *queue;
}
} // namespace

void PostMainThreadTask(MainThreadTask task) {
  if (!task) return;
  TaskQueue &queue = Queue();
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.tasks.push_back(std::move(task));
  }
  queue.arrived.notify_one();
}

int RunMainThreadTasks(uint32_t waitMs) {
  TaskQueue &queue = Queue();
  std::deque<MainThreadTask> ready;
  {
    std::unique_lock<std::mutex> hold(queue.lock);
    if (queue.tasks.empty() && waitMs > 0) {
      queue.arrived.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return !queue.tasks.empty(); });
    }
    ready.swap(queue.tasks);
  }
  // Tasks run outside the lock: a task may post further tasks (they run at
  // the next pump).
  int count = 0;
  for (MainThreadTask &task : ready) {
    task();
    ++count;
  }
  return count;
}

} // namespace Platform
