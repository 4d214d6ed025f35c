// Engine memory: EngAllocMem and EngFreeMem, with a per-thread size limit for tests.
#include "engine.h"

#include <cstdlib>
#include <cstring>

namespace {

// Largest allocation the calling thread may make; 0: no limit.
thread_local ULONG alloc_limit = 0;
thread_local bool alloc_limited = false;
thread_local long refused_allocations = 0;

}  // namespace

extern "C" PVOID EngAllocMem(ULONG flags, ULONG size, ULONG) {
  if (win32::gdi::alloc_refused(size)) return nullptr;
  void* block = std::malloc(size ? size : 1);
  if (block && (flags & FL_ZERO_MEMORY)) std::memset(block, 0, size);
  return block;
}

extern "C" void EngFreeMem(PVOID memory) { std::free(memory); }

namespace win32 {

namespace gdi {

// Whether the calling thread's guard refuses an engine allocation of this size.
bool alloc_refused(std::size_t size) {
  if (!alloc_limited || size <= alloc_limit) return false;
  ++refused_allocations;
  return true;
}

}  // namespace gdi

EngAllocFailure::EngAllocFailure(ULONG limit) {
  alloc_limit = limit;
  alloc_limited = true;
  refused_allocations = 0;
}

EngAllocFailure::~EngAllocFailure() { alloc_limited = false; }

long EngAllocFailure::refused() const { return refused_allocations; }

}  // namespace win32
