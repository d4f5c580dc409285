# The code generation of every Win32 target: Setup.exe, its libraries, the Win32 tests and the yardsticks.
#
# A library, executable or test of the Win32 build takes it with one line:
#   target_link_libraries(NAME PRIVATE win32_flags)
# No code of the Win32 build catches an exception, so none is thrown: the library's throw helpers and
# operator new end the process (cmake/Win32Runtime.cpp), and neither exception classes nor RTTI are
# linked. Function-local statics have no guard (-fno-threadsafe-statics): the install's workers
# (CreateThread, core/win32/files/Workers.cpp) may reach only those already set up on the main
# thread before they start (Win32FileOperations::StartWorkers does so); none may be first reached
# on a worker, and no thread library is linked. The unwind tables
# stay: x64 exception dispatch through window procedures and crash dumps need them.
set(WIN32_CODE_FLAGS -Oz -fno-exceptions
    # A canary in each function with an array or an address taken of a local (libssp, linked statically).
    -fstack-protector-strong
    # One partition lets LTO see the whole program at once: smaller than several.
    -flto=auto -flto-partition=one
    # Two groups of passes that make this program's code larger at -Oz (1 KB between them, measured).
    # Not -fno-tree-forwprop, smaller still: built with it, the licence screen never shows.
    -fno-move-loop-invariants -fno-expensive-optimizations)
set(WIN32_CXX_FLAGS -fno-rtti -fno-threadsafe-statics
    # GCC 12 stops with an internal compiler error (binds_to_current_def_p) on a constructor clone
    # under LTO unless clones are off; off, the code is smaller too.
    -fno-declone-ctor-dtor)

add_library(win32_runtime STATIC ${CMAKE_CURRENT_LIST_DIR}/Win32Runtime.cpp)
target_compile_options(win32_runtime PRIVATE ${WIN32_CODE_FLAGS} ${WIN32_CXX_FLAGS})

add_library(win32_flags INTERFACE)
target_compile_options(win32_flags INTERFACE ${WIN32_CODE_FLAGS}
                       "$<$<COMPILE_LANGUAGE:CXX>:${WIN32_CXX_FLAGS}>")
# LTO generates the code at the link, so the link takes the same flags. No reference to a DLL's
# data may need patching at start (the start-up code's relocator is an empty one, Win32Runtime.cpp):
# code that reads a DLL's variable without dllimport fails to link. The binutils of Debian 12 then
# abort ("free(): invalid next size", ld terminated with signal 6) rather than name the variable.
target_link_options(win32_flags INTERFACE ${WIN32_CODE_FLAGS} -Wl,--disable-runtime-pseudo-reloc)
target_link_libraries(win32_flags INTERFACE win32_runtime)
