// DLLs that Setup.exe loads at run time, from System32 only, and their functions looked up by name.
#pragma once

#include <windows.h>

namespace win32 {

// `name` from System32 and nowhere else, or nullptr. A Windows 7 without its 2011 loader
// update refuses the search flag, so it is then given the full System32 path.
inline HMODULE LoadSystemLibrary(const wchar_t* name) {
  if (HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return module;
  if (GetLastError() != ERROR_INVALID_PARAMETER) return nullptr;
  wchar_t path[MAX_PATH];
  UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length + 1 + lstrlenW(name) >= MAX_PATH) return nullptr;
  path[length] = L'\\';
  lstrcpyW(path + length + 1, name);
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// A function of `module` by name, or nullptr when the module or the function is missing: every
// optional system function is looked up here, from a module loaded above or already in the process.
template <class Fn>
Fn Lookup(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// One entry of a table of functions loaded on first use: each table is a struct
// that loads its modules first and then names each function beside its module,
//   HMODULE ole32 = LoadSystemLibrary(L"ole32.dll");
//   SystemFunction<decltype(&CoInitializeEx)> initialize{ole32, "CoInitializeEx"};
// and is built once, as a function's static. A missing function tests false.
template <class Fn>
class SystemFunction {
 public:
  SystemFunction(HMODULE module, const char* name) : fn_(Lookup<Fn>(module, name)) {}
  explicit operator bool() const { return fn_ != nullptr; }
  template <class... Args>
  auto operator()(Args&&... args) const {
    return fn_(static_cast<Args&&>(args)...);
  }

 private:
  Fn fn_;
};

}  // namespace win32
