#pragma once
// The main thread's task queue. This host delivers no window messages: calls
// that must run on the main thread (a debugger's answers, for one) are posted
// here by any thread and run where the main thread pumps its messages.

#include <cstdint>
#include <functional>

namespace Platform {

using MainThreadTask = std::function<void()>;

// Queues the task; safe from any thread.
void PostMainThreadTask(MainThreadTask task);
// Runs the tasks queued so far, in order. With an empty queue it first waits
// up to waitMs for one to arrive. Returns the number run.
int RunMainThreadTasks(uint32_t waitMs = 0);

} // namespace Platform
