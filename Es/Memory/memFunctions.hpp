#pragma once
// The global memory functions: the one allocation interface behind every
// growable array on the global heap (and most other heap users). A program
// may install its own object; it keeps the previous pointer and restores it.
#include <cstddef>
#include <cstdint>

class MemFunctions {
public:
  constexpr MemFunctions() = default;
  MemFunctions(const MemFunctions &) = delete;
  MemFunctions &operator=(const MemFunctions &) = delete;

  // The two further values name the place of the request (file, line); the
  // default ignores them.
  virtual void *New(size_t size, const char *file, int line);
  virtual void *New(size_t size);
  virtual void Delete(void *mem, const char *file, int line);
  virtual void Delete(void *mem);
  virtual void *Realloc(void *mem, size_t size, const char *file, int line);
  virtual void *Realloc(void *mem, size_t size);
  // Resizes a block in place; false when it cannot (the default never can).
  virtual bool TryResize(void *mem, size_t size);
  virtual void *NewPage(size_t size, size_t align);
  virtual void DeletePage(void *page, size_t size);
  virtual int32_t PageSize();

  // Statistics of the heap behind the functions; the default knows none.
  virtual int32_t HeapUsed();
  virtual int32_t HeapCommitted();
  virtual int32_t HeapCommittedWithReserve();  // same as HeapCommitted
  virtual int32_t FreeOnDemandReleasable();
  virtual int32_t HeapIntegrityLevel();        // 1
  virtual int32_t HeapBlockAlignment();        // 1
  virtual void MemoryReport();                 // nothing
  virtual bool CheckIntegrity();               // true
  virtual bool IsOutOfMemory();                // false
  virtual void CleanUp();                      // nothing

  // A global lock offered by the memory functions; the default does nothing.
  // Taken before the file server's own lock.
  virtual void Lock();
  virtual void Unlock();

  virtual ~MemFunctions() = default;
};

// The memory functions every allocation goes through; refers to the default
// object (the standard heap) from program load.
extern MemFunctions *GMemFunctions;
// The second pointer some array types use (the job queue's heap array among
// them). Always the same object as GMemFunctions.
extern MemFunctions *GSafeMemFunctions;

// The memory budget of callers that would limit themselves to free memory:
// this build sets them no limit.
constexpr int32_t UnlimitedMemory() { return 0x7fffffff; }
// Called at fixed points of long loops and frame steps for debugging; does
// nothing.
inline void EmptyDebugHook() {}

// The default object (standard heap, never resizes in place).
MemFunctions *DefaultMemFunctions();

// Installs the memory functions object (both global pointers) and returns the
// previous one, so the caller can restore it.
MemFunctions *InstallMemFunctions(MemFunctions *functions);
