#pragma once
// The debugger's view of a running script: the line interpreter and the
// script virtual machine implement it, and the script debugger hook drives
// it. A script starts only once it reports itself attached and entered.
class IDebugScript {
public:
  virtual ~IDebugScript() = default;
  // Marks the script attached to a debugger.
  virtual void AttachScript() = 0;
  // Marks the script entered.
  virtual void EnterScript() = 0;
  // Sets or clears the running flag.
  virtual void RunScript(bool run) = 0;
  virtual bool IsAttached() const = 0;
  virtual bool IsEntered() const = 0;
};
