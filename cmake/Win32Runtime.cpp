// The runtime hooks of every program of the Win32 build: nothing is thrown, nothing is written to a
// console that a window program has not got, and the start-up code does only what the programs need.
//
// No code of the build catches an exception, so a failure the library would throw for (a length past
// max_size, an index out of range, memory exhausted) can only end the run: ending it here keeps the
// exception classes, their messages and the unwinder's catch machinery out of the programs.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace std {

// Every helper that the library defines together in one object, so that object is never linked beside these.
void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }
// std::function called empty.
void __throw_bad_function_call() { std::abort(); }

}  // namespace std

// The library's other forms of new forward to these three; only these throw or catch.
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  std::abort();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms report failure as null, as their callers (a stable sort's temporary buffer) expect.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }

// The C runtime's math error hook. Its default prints the failed call to stderr; 0 leaves the usual
// handling (errno and the function's own result) as it is.
struct _exception;
extern "C" int _matherr(struct _exception*) { return 0; }

// The start-up code's pseudo-relocator patches, before main, references to DLL data that the code
// reaches without dllimport. The link refuses every such reference (--disable-runtime-pseudo-reloc,
// cmake/Win32Flags.cmake), so there is never one to patch, and the relocator with its section
// walker and its error printing is not linked.
extern "C" void _pei386_runtime_relocator() {}
