#pragma once
// The debugger's view of a running script: the line interpreter and the
// script virtual machine implement it, and the script debugger hook drives
// it. A script starts only once it reports itself attached and entered.

class IDebugValue;
class IDebugVariable;

// The debugger's view of one call-stack frame of a script.
class IDebugScope {
public:
  // The frame's debug name.
  virtual const char *GetName() const = 0;
  // The variables of the frame and of all its parent spaces.
  virtual int NVariables() const = 0;
  // Fills the array (frame first, then each parent space); returns the count.
  virtual int GetVariables(const IDebugVariable **array, int size) const = 0;
  // A watch expression in the frame; null when it gives no value. The
  // caller releases the result.
  virtual IDebugValue *Evaluate(const char *text) = 0;
  // Copies the frame's source file into the buffer; the source line counted
  // from 0 goes to line and is returned.
  virtual int GetDocumentPos(char *buffer, int size, int &line) const = 0;
  virtual IDebugScope *GetParent() const = 0;

protected:
  ~IDebugScope() = default;
};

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
  // Running freely or towards a step target.
  virtual bool IsRunning() const { return false; }
  // Asks for a step: kind 0 into, 1 over, 2 out; unit 2 stops at any
  // instruction that can be a step point, other units at statement starts.
  virtual void Step(int kind, int unit) {}
  // The top frame, or null.
  virtual IDebugScope *GetCurrentScope() const { return nullptr; }
  virtual void SetBreakpoint(const char *file, int line, int id, bool enabled) {}
  virtual void RemoveBreakpoint(int id) {}
  virtual void EnableBreakpoint(int id, bool enable) {}
};
