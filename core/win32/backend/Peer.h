// The native side of one model control: one peer class per kind, picked once by kind when its form is made.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/toolkit/Application.h"

namespace win32 {

class FormWindow;
class FontCache;
class BrushCache;
class PictureSet;

// The text a native window holds.
std::wstring WindowText(HWND hwnd);

// Makes the native control of one model control, mirrors the model's changes into it,
// and turns what the form reflects to it (its commands, colours, owner drawing, keys)
// into model events. A control with no window of its own (a line, a timer) has a peer too.
class ControlPeer {
 public:
  ControlPeer(FormWindow& form, tk::Control& model, int id) : form_(form), model_(model), id_(id) {}
  ControlPeer(const ControlPeer&) = delete;
  ControlPeer& operator=(const ControlPeer&) = delete;
  virtual ~ControlPeer() = default;

  tk::Control& Model() const { return model_; }
  HWND Handle() const { return hwnd_; }
  int Id() const { return id_; }

  // ---- what the kind is ----
  virtual bool HasWindow() const { return true; }
  virtual bool TakesFocus() const { return false; }
  // Frames: made last, so that they lie under what they hold; fitted first, so that
  // what they hold can use the room they gained.
  virtual bool HoldsOthers() const { return false; }
  // Whether the arrow keys move between this control and the one made before it.
  virtual bool GroupsWith(const ControlPeer&) const { return false; }

  // ---- making and placing ----
  void Create(bool startsGroup);
  virtual void FormCreated() {}  // every control of the form is made
  // Where the design puts it, in pixels of the form's client area.
  virtual RECT DesignedPlace() const;
  virtual void Layout();  // placed again from the design, at a new DPI
  void ApplyFont(bool redraw = true);

  // ---- model -> native ----
  // The model changed `prop`; the peer shows it. Visible, Enabled and Caption are
  // the same for every kind that has them.
  virtual void Mirror(tk::Prop prop);
  void Repaint();
  virtual void SetRunning(bool) {}  // timers: tick or stop

  // ---- native -> model: what the form reflects to its control ----
  virtual void OnCommand(int) {}
  virtual void OnTimer() {}
  virtual void OnPosted(UINT) {}  // a message the peer posted itself, see Messages.h
  virtual bool PreTranslate(const MSG&) { return false; }
  // The colours to draw with, or nullptr for the dialog's own.
  virtual HBRUSH CtlColor(HDC) { return nullptr; }
  virtual void MeasureItem(MEASUREITEMSTRUCT&) {}
  virtual void DrawItem(const DRAWITEMSTRUCT&) {}
  virtual void PaintOnForm(HDC) {}  // what the form draws itself: lines

  // ---- one-line captions, widened to fit (Captions.cpp) ----
  bool FitsCaption() const { return fitsCaption_; }
  RECT& Place() { return place_; }  // as laid out and widened to its caption
  int CaptionWidth() const;
  virtual tk::Align TextAlign() const { return tk::Align::Left; }
  // The room it takes on the form, which a widened neighbour keeps clear of.
  virtual std::optional<RECT> Footprint() const;

 protected:
  // The native window to make: its class (nullptr for none), styles and text.
  struct Native {
    const wchar_t* cls = nullptr;
    DWORD style = 0, exStyle = 0;
    std::wstring text;
    bool placedByLayout = false;  // made with no size, then placed by Layout (lists)
  };
  virtual Native Describe() = 0;
  virtual void Created() {}  // made: the model's state goes in
  // A one-line caption that the window widens to fit, decided once when it is made.
  virtual bool WidensToCaption() const { return false; }
  virtual UINT CaptionFormat() const { return 0; }  // DrawText flags beside DT_SINGLELINE
  virtual int CaptionChrome() const { return 0; }   // what it draws beside its text, in pixels

  // Sets the window's text, leaving equal text alone so that a caret stays where it is.
  // Notifications it raises are the backend's own, not the user's: see Writing().
  void WriteText(const std::string& utf8);
  bool Writing() const { return writing_; }
  void MoveTo(const RECT& r, int height) const;
  // Text and background on the form's own surface: labels, options, frames, pictures.
  HBRUSH SurfaceColors(HDC dc);

  // The form's parts that its peers share.
  HWND FormHandle() const;
  int Dpi() const;
  FontCache& Fonts() const;
  BrushCache& Brushes() const;
  HDC MeasuringDc() const;
  PictureSet& Pictures() const;
  POINT PixelPoint(tk::Point p) const;  // a point of this control's container
  void Post(tk::Event event) const;
  bool Queuing() const;  // a handler runs: what is posted now runs after it
  bool Detached() const;
  void FitCaptions() const;
  void MoveFocusOff() const;
  const std::vector<std::unique_ptr<ControlPeer>>& Peers() const;  // in the order they were made

  FormWindow& form_;
  tk::Control& model_;
  const int id_;
  HWND hwnd_ = nullptr;
  RECT place_{};

 private:
  bool fitsCaption_ = false;
  bool writing_ = false;
};

// The peer for a model control of any kind.
std::unique_ptr<ControlPeer> MakePeer(FormWindow& form, tk::Control& model, int id);

}  // namespace win32
