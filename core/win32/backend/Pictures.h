// The pictures and icons the designs name, found in the program's resources by those names and
// loaded at any size: an icon group, or a GIF kept as raw bytes.
#pragma once

#include <windows.h>

#include <memory>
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
  // The program's icon of that name ("logo", "uk_flag"...) at `size` pixels, or nullptr.
  HICON Icon(const std::string& name, int size);
  HICON Shell(ShellIcon icon, int size);

 private:
  struct GifPicture {
    std::string name;
    std::optional<pic::Image> image;  // nullopt: no such picture, or one that does not decode
    GdiObject<HBITMAP> bitmap;        // premultiplied, made at the first draw
  };
  // The GIF of that name, decoded once; nullptr when there is none.
  GifPicture* Gif(const std::string& name);
  HBITMAP GifBitmap(GifPicture& gif);
  struct Cached {
    std::string key;  // the picture's name, or "*" and a letter for a shell icon
    int size;
    HICON icon;
  };
  const Cached* Find(const std::string& key, int size) const;
  HICON Keep(const std::string& key, int size, HICON icon);

  std::vector<std::unique_ptr<GifPicture>> gifs_;  // each where it was found, as Gif() hands it out
  std::vector<Cached> icons_;
};

}  // namespace win32
