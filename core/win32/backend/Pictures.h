// The pictures and icons the designs name, loaded from Setup.exe's resources at any size.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/pictures/Gif.h"
#include "core/win32/Handles.h"

namespace win32 {

// Shell icons the drive and folder lists show, by the shell's stock icon ids.
enum class ShellIcon { Folder, OpenFolder, FixedDrive, RemovableDrive, NetworkDrive, CdDrive, RamDrive };

class PictureSet {
 public:
  PictureSet() = default;
  PictureSet(const PictureSet&) = delete;
  PictureSet& operator=(const PictureSet&) = delete;
  ~PictureSet();

  // The picture's own size at `dpi`, or {0, 0} for a name with no picture.
  SIZE Size(const std::string& name, int dpi);
  // Draws the picture at the top left of `box`, clipped to it.
  void Draw(HDC dc, const RECT& box, const std::string& name, int dpi);
  // An icon of Setup.exe ("logo", "flag_es"...) at `size` pixels, or nullptr.
  HICON Icon(const std::string& name, int size);
  HICON Shell(ShellIcon icon, int size);

 private:
  const pic::Image* Gif();
  HBITMAP GifBitmap();
  struct Cached {
    int key;  // resource id or shell icon + 1000
    int size;
    HICON icon;
  };
  const Cached* Find(int key, int size) const;
  HICON Keep(int key, int size, HICON icon);

  std::optional<pic::Image> gif_;
  bool gifTried_ = false;
  GdiObject<HBITMAP> gifBitmap_;  // premultiplied, made at the first draw
  std::vector<Cached> icons_;
};

}  // namespace win32
