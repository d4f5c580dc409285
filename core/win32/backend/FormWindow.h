// The native window of one loaded screen: its controls, mirrored from the model.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/toolkit/Application.h"
#include "core/win32/Handles.h"
#include "core/win32/backend/Gdi.h"

namespace win32 {

class Backend;

// One native child mirroring one model control (lines and timers have no window).
struct NativeControl {
  tk::Control* model = nullptr;
  HWND hwnd = nullptr;
  int id = 0;
  RECT place{};              // in the form's client area, as laid out and widened to its caption
  bool fitsCaption = false;  // a one-line caption that the window widens to fit
  std::vector<tk::ListEntry> rows;  // lists: the rows as the native list shows them
  // Drive list: how the open drop-down ended, read once its notifications are all in.
  enum class Ending { None, Chosen, Cancelled } ending = Ending::None;
};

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

  // Keys the dialog manager would give to the default button but that a list
  // takes itself (Enter opens the folder or commits the drive chosen).
  bool PreTranslate(const MSG& msg);

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);  // messages -> model events
  void OnCommand(int id, int code, HWND child);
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

  // Controls.cpp: creation, mirroring, layout.
  void CreateControls();
  void CreateNative(NativeControl& nc, bool startsGroup);
  void Layout(NativeControl& nc);
  RECT PixelRect(const tk::Control& control) const;
  POINT PixelPoint(const tk::Control& line, tk::Point p) const;
  void ApplyFont(NativeControl& nc, bool redraw = true);
  void WriteText(NativeControl& nc, const std::string& utf8);
  void SetLabelCaption(NativeControl& nc);
  void SetProgress(NativeControl& nc);

  // Captions.cpp: one-line captions widened to fit.
  bool HasOneLineCaption(const tk::Control& control, const RECT& r);
  int CaptionWidth(const NativeControl& nc) const;
  RECT PlaceOf(const NativeControl& nc) const;
  void FitCaption(NativeControl& nc);
  void FitCaptions();
  void SyncOptions();
  void UpdateRadioTabStops();
  void FocusFirst();
  void MoveFocusOffIf(HWND hwnd);
  NativeControl* ById(int id);
  NativeControl* ByHwnd(HWND hwnd);
  NativeControl* ByModel(const tk::Control& control);
  const NativeControl* ByModel(const tk::Control& control) const;
  LRESULT OnCtlColor(HDC dc, HWND child, bool edit);

  // Lists.cpp: drive, folder and file lists.
  void FillList(NativeControl& nc);
  void SelectCurrentRow(NativeControl& nc);
  int RowHeight();
  void MeasureItem(MEASUREITEMSTRUCT& mi);
  void DrawListItem(const DRAWITEMSTRUCT& di);
  void OnDriveNotify(NativeControl& nc, int code);
  void CommitDrive(NativeControl& nc);
  void OnFolderNotify(NativeControl& nc, int code);
  void OpenSelectedFolder(NativeControl& nc);

  // Paint.cpp: pictures and lines.
  void DrawPicture(const DRAWITEMSTRUCT& di);
  void PaintLines(HDC dc);
  void InvalidateLine(const tk::Control& line);

  Backend& backend_;
  tk::Form& form_;
  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  std::vector<NativeControl> controls_;
  FontCache fonts_;
  BrushCache brushes_;
  HICON bigIcon_ = nullptr, smallIcon_ = nullptr;  // owned by the backend's picture set
  bool writing_ = false;    // the backend writes a value: no notification back to the model
  bool shownOnce_ = false;
  RECT centredIn_{};        // the work area the window was last centred in
  bool detached_ = false;
};

}  // namespace win32
