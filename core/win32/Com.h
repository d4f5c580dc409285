// COM for the few places that need it, loaded and entered on first use so that a start-up
// that never touches it does not pay for ole32 and oleaut32.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string_view>

namespace win32::com {

// Creates an in-process object, first entering a single-threaded apartment on this thread.
// The apartment is left when the process ends; Setup.exe uses COM from its one thread.
HRESULT CreateInstance(const CLSID& clsid, const IID& iid, void** object);

// oleaut32's strings and variants; a BSTR of nullptr is fine to free.
BSTR AllocString(std::wstring_view text);
void FreeString(BSTR text);

// A VARIANT that is cleared when it goes.
class Variant {
 public:
  Variant();
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant();
  VARIANT* Get() { return &v_; }
  VARIANT* operator->() { return &v_; }
  // Converts it in place; false when it cannot be converted.
  bool ChangeType(VARTYPE type);

 private:
  VARIANT v_;
};

}  // namespace win32::com
