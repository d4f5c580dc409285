// The native window of one loaded screen: its controls' peers, and the messages it reflects to them.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "core/toolkit/Application.h"
#include "core/win32/backend/Gdi.h"
#include "core/win32/backend/Peer.h"

namespace win32 {

class Backend;

class FormWindow {
 public:
  FormWindow(Backend& backend, tk::Form& form, HWND owner);
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;
  ~FormWindow();

  static void RegisterFormClass();

  HWND Handle() const { return hwnd_; }
  HWND HandleOf(const tk::Control& control) const;

  // ---- model -> native ----
  void Show();
  void Hide();
  void BringToFront();
  void MirrorCaption();
  void Mirror(tk::Control& control, tk::Prop prop);
  void Repaint(tk::Control& control);
  void SetTimerRunning(tk::Timer& timer, bool running);
  // The model has unloaded the screen: hidden at once, destroyed later by the backend.
  void Detach();
  bool Detached() const { return detached_; }

  // Keys the dialog manager would give to the default button but that a
  // control takes itself (Enter in a list opens the folder or commits the drive).
  bool PreTranslate(const MSG& msg);

 private:
  friend class ControlPeer;  // the peers share the form's window, DPI, fonts and colours

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);  // reflected to the peers
  void OnCommand(int id, int code, HWND child);
  void RepaintAll();  // the form and every control
  void Post(tk::Event event);

  // FormWindow.cpp: the window itself.
  DWORD Style() const;
  DWORD ExStyle() const;
  SIZE WindowSize(int dpi) const;
  template <class Where>
  SIZE FitClient(Where where);
  void PlaceCentred();
  void ApplyIcons();
  void OnDpiChanged(int dpi, const RECT& suggested);

  // Controls.cpp: the peers made in tab order, placed in pixels, and found again.
  void CreateControls();
  RECT PixelRect(const tk::Control& control) const;
  POINT PixelPoint(const tk::Control& control, tk::Point p) const;
  void FocusFirst();
  void MoveFocusOffIf(HWND hwnd);
  ControlPeer* ById(int id) const;
  ControlPeer* ByHwnd(HWND hwnd) const;
  ControlPeer* ByModel(const tk::Control& control) const;

  // Captions.cpp: one-line captions widened to fit.
  void FitCaption(ControlPeer& peer);
  void FitCaptions();

  Backend& backend_;
  tk::Form& form_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  std::vector<std::unique_ptr<ControlPeer>> peers_;  // in the order they are made
  FontCache fonts_;
  BrushCache brushes_;
  MemoryDc measuring_;  // where the peers' captions are measured
  HICON bigIcon_ = nullptr, smallIcon_ = nullptr;  // owned by the backend's picture set
  bool shownOnce_ = false;
  RECT centredIn_{};        // the work area the window was last centred in
  bool detached_ = false;
};

}  // namespace win32
