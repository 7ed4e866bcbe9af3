#pragma once
// Replaces the global operator new and delete with ones that count every
// allocation, for the test and the benchmark that show a steady battle tick
// allocates nothing. Include it in exactly one file of an executable.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace brevanox::testing_support {

// Allocations made through operator new since the program started.
inline std::atomic<std::int64_t> heap_allocations{0};

}  // namespace brevanox::testing_support

void* operator new(std::size_t size) {
  brevanox::testing_support::heap_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// GCC takes the replacement pair for a mismatch of new and free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
