// Real windows for the backend's tests: the Win32 backend on an in-memory machine, and its helpers.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <functional>
#include <memory>
#include <string>

#include "core/headless/MemoryFiles.h"
#include "core/win32/Strings.h"
#include "core/win32/backend/Backend.h"

namespace onscreen {

inline std::string Text(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return win32::Narrow(text);
}

// A window's place in its parent's client area.
inline RECT PlaceIn(HWND parent, HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    backend = std::make_unique<win32::Backend>();
    app = std::make_unique<tk::Application>(*backend, files);
    backend->Attach(*app);
  }
  void TearDown() override {
    Drop();
    app.reset();
    backend.reset();
    MSG msg;  // the run's WM_QUIT must not reach the next test
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    CoUninitialize();
  }
  // The test's forms go before the backend and the model they use.
  virtual void Drop() {}

  HWND Hwnd(const tk::Control& c) { return backend->WindowOf(c); }
  // Runs a model change the way a handler would make it.
  void Handler(const std::function<void()>& change) {
    app->Start(change, "test");
    backend->ProcessPendingMessages();
  }
  // Pumps messages, timers included, until `done` holds or `ms` have passed.
  bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000) {
    DWORD start = GetTickCount();
    while (!done()) {
      if (GetTickCount() - start > ms) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      backend->ProcessPendingMessages();
    }
    return true;
  }

  headless::MemoryFiles files;
  std::unique_ptr<win32::Backend> backend;
  std::unique_ptr<tk::Application> app;
};

}  // namespace onscreen
