#pragma once
// The temporary files of writes in progress, so that an interrupted program
// (Ctrl-C, a kill with SIGTERM or SIGHUP) leaves none of them beside its
// targets. Writers through a temporary file note it while it exists; the
// program chooses at start-up whether an interrupt removes them.
#include <signal.h>

namespace Platform {

// Holds SIGINT, SIGTERM and SIGHUP back for this thread while it lives; one
// that arrives meanwhile is delivered when it ends. A writer creates and
// notes its temporary inside one: an interrupt between the two would leave
// a temporary that the interrupt's removal does not know.
class InterruptsDeferred {
public:
  InterruptsDeferred();
  ~InterruptsDeferred();
  InterruptsDeferred(const InterruptsDeferred &) = delete;
  InterruptsDeferred &operator=(const InterruptsDeferred &) = delete;

private:
  sigset_t _previous;
};

// Notes the host path of a temporary file just created; the slot to forget
// it by, or -1 when every slot is taken (the temporary is then left to the
// removal of stale temporaries by a later run).
int NoteLiveTemporary(const char *hostPath);
// The temporary of the slot was renamed or removed.
void ForgetLiveTemporary(int slot);

// From now on SIGINT, SIGTERM and SIGHUP remove the noted temporaries and end
// the process as the signal would have ended it. A signal the program
// handles (or ignores) already is left alone.
void RemoveTemporariesOnInterrupt();

} // namespace Platform
