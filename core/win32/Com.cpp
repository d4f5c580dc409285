// ole32's and oleaut32's functions looked up from System32, and the apartment they run in.
#include "core/win32/Com.h"

#include "core/win32/SystemLibrary.h"

namespace win32::com {

namespace {

struct Api {
  HMODULE ole32 = LoadSystemLibrary(L"ole32.dll");
  HMODULE oleaut32 = LoadSystemLibrary(L"oleaut32.dll");
  SystemFunction<decltype(&CoInitializeEx)> initialize{ole32, "CoInitializeEx"};
  SystemFunction<decltype(&CoUninitialize)> uninitialize{ole32, "CoUninitialize"};
  SystemFunction<decltype(&CoCreateInstance)> createInstance{ole32, "CoCreateInstance"};
  SystemFunction<decltype(&SysAllocStringLen)> allocString{oleaut32, "SysAllocStringLen"};
  SystemFunction<decltype(&SysFreeString)> freeString{oleaut32, "SysFreeString"};
  SystemFunction<decltype(&VariantClear)> clearVariant{oleaut32, "VariantClear"};
  SystemFunction<decltype(&VariantChangeType)> changeType{oleaut32, "VariantChangeType"};
};

const Api& Functions() {
  static const Api api;
  return api;
}

// Entered once; left by the static destructors at exit, before any DLL is detached.
struct Apartment {
  HRESULT result;
  Apartment()
      : result(Functions().initialize ? Functions().initialize(nullptr, COINIT_APARTMENTTHREADED)
                                      : E_NOTIMPL) {}
  ~Apartment() {
    if (SUCCEEDED(result)) Functions().uninitialize();
  }
  // A thread that is in the multithreaded apartment already can use COM as it is.
  bool Usable() const { return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE; }
};

}  // namespace

HRESULT CreateInstance(const CLSID& clsid, const IID& iid, void** object) {
  *object = nullptr;
  static const Apartment apartment;
  if (!apartment.Usable()) return apartment.result;
  if (!Functions().createInstance) return E_NOTIMPL;
  return Functions().createInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
}

BSTR AllocString(std::wstring_view text) {
  if (!Functions().allocString) return nullptr;
  return Functions().allocString(text.data(), static_cast<UINT>(text.size()));
}

void FreeString(BSTR text) {
  if (text && Functions().freeString) Functions().freeString(text);
}

// All zero is VT_EMPTY, which is all that VariantInit sets.
Variant::Variant() : v_{} {}

Variant::~Variant() {
  if (Functions().clearVariant) Functions().clearVariant(&v_);
}

bool Variant::ChangeType(VARTYPE type) {
  return Functions().changeType && SUCCEEDED(Functions().changeType(&v_, &v_, 0, type));
}

}  // namespace win32::com
