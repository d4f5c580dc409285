// Loading and drawing of the banner GIF, with its transparency, and of icons.
#include "core/win32/backend/Pictures.h"

#include <shellapi.h>
#include <shlobj.h>

#include "core/win32/SystemLibrary.h"
#include "core/win32/backend/Dpi.h"
#include "resources/resource.h"

namespace win32 {

namespace {

constexpr int kNoResource = 0;

int ResourceId(const std::string& name) {
  if (name == "logo") return IDI_LOGO;
  if (name == "logo_fin") return IDI_LOGO_FIN;
  if (name == "flag_es") return IDI_FLAG_ES;
  if (name == "flag_uk") return IDI_FLAG_UK;
  if (name == "house") return IDR_HOUSE_GIF;
  return kNoResource;
}

SHSTOCKICONID StockId(ShellIcon icon) {
  switch (icon) {
    case ShellIcon::Folder: return SIID_FOLDER;
    case ShellIcon::OpenFolder: return SIID_FOLDEROPEN;
    case ShellIcon::FixedDrive: return SIID_DRIVEFIXED;
    case ShellIcon::RemovableDrive: return SIID_DRIVEREMOVE;
    case ShellIcon::NetworkDrive: return SIID_DRIVENET;
    case ShellIcon::CdDrive: return SIID_DRIVECD;
    case ShellIcon::RamDrive: return SIID_DRIVERAM;
  }
  return SIID_FOLDER;
}

}  // namespace

PictureSet::~PictureSet() {
  for (Cached& c : icons_)
    if (c.icon) DestroyIcon(c.icon);
}

const PictureSet::Cached* PictureSet::Find(int key, int size) const {
  for (const Cached& c : icons_)
    if (c.key == key && c.size == size) return &c;
  return nullptr;
}

HICON PictureSet::Keep(int key, int size, HICON icon) {
  icons_.push_back({key, size, icon});  // a failed load is kept too, so it is tried once
  return icon;
}

const pic::Image* PictureSet::Gif() {
  if (gifTried_) return gif_ ? &*gif_ : nullptr;
  gifTried_ = true;
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(IDR_HOUSE_GIF), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return nullptr;
  gif_ = pic::DecodeGif({static_cast<const uint8_t*>(bytes), SizeofResource(module, info)});
  return gif_ ? &*gif_ : nullptr;
}

// A top-down 32-bit DIB: 0xAARRGGBB in memory is its B, G, R, A, and with alpha only
// 0 or 255 (transparent pixels all 0) the pixels are premultiplied as they stand.
HBITMAP PictureSet::GifBitmap() {
  if (gifBitmap_.Get()) return gifBitmap_.Get();
  const pic::Image* image = Gif();
  if (!image) return nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = image->width;
  bi.bmiHeader.biHeight = -image->height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  gifBitmap_ = GdiObject<HBITMAP>(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!gifBitmap_.Get() || !bits) return nullptr;
  memcpy(bits, image->pixels.data(), image->pixels.size() * sizeof image->pixels[0]);
  return gifBitmap_.Get();
}

SIZE PictureSet::Size(const std::string& name, int dpi) {
  int id = ResourceId(name);
  if (id == IDR_HOUSE_GIF) {
    const pic::Image* image = Gif();
    if (!image) return {0, 0};
    return {Scale(image->width, dpi), Scale(image->height, dpi)};
  }
  if (id != kNoResource) return {Scale(32, dpi), Scale(32, dpi)};
  return {0, 0};
}

void PictureSet::Draw(HDC dc, const RECT& box, const std::string& name, int dpi) {
  SIZE size = Size(name, dpi);
  if (size.cx <= 0 || size.cy <= 0) return;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
  if (ResourceId(name) == IDR_HOUSE_GIF) {
    HBITMAP bitmap = GifBitmap();
    if (HDC source = bitmap ? CreateCompatibleDC(dc) : nullptr) {
      {
        ScopedSelect select(source, bitmap);
        // The whole picture, scaled to the box, over what the box has drawn behind it.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(dc, box.left, box.top, size.cx, size.cy, source, 0, 0, gif_->width, gif_->height, blend);
      }
      DeleteDC(source);
    }
  } else if (HICON icon = Icon(name, size.cx)) {
    DrawIconEx(dc, box.left, box.top, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
  }
  RestoreDC(dc, saved);
}

HICON PictureSet::Icon(const std::string& name, int size) {
  int id = ResourceId(name);
  if (id == kNoResource || id == IDR_HOUSE_GIF) return nullptr;
  if (const Cached* found = Find(id, size)) return found->icon;
  // LoadImage picks the image of the icon group nearest to the size and scales it.
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size,
                           LR_DEFAULTCOLOR);
  return Keep(id, size, static_cast<HICON>(icon));
}

namespace {

// shell32's own icon resources: the same numbers on every Windows since 95, and in Wine.
int Shell32Resource(ShellIcon icon) {
  switch (icon) {
    case ShellIcon::Folder: return 4;
    case ShellIcon::OpenFolder: return 5;
    case ShellIcon::RemovableDrive: return 8;
    case ShellIcon::FixedDrive: return 9;
    case ShellIcon::NetworkDrive: return 10;
    case ShellIcon::CdDrive: return 12;
    case ShellIcon::RamDrive: return 13;
  }
  return 4;
}

// Looked up rather than imported, so that a shell32 without them cannot stop Setup.exe from starting.
using StockIconInfoFn = HRESULT(WINAPI*)(SHSTOCKICONID, UINT, SHSTOCKICONINFO*);
using ExtractIconFn = HRESULT(WINAPI*)(LPCWSTR, int, UINT, HICON*, HICON*, UINT);

HMODULE Shell32Module() {
  static const HMODULE module = LoadSystemLibrary(L"shell32.dll");
  return module;
}

bool StockLocation(SHSTOCKICONID id, SHSTOCKICONINFO* info) {
  static const auto getInfo = Lookup<StockIconInfoFn>(Shell32Module(), "SHGetStockIconInfo");
  *info = SHSTOCKICONINFO{};
  info->cbSize = sizeof *info;
  return getInfo && SUCCEEDED(getInfo(id, SHGSI_ICONLOCATION, info));
}

// Where the stock table answers one place for everything it is not a real table.
bool StockTableWorks() {
  static const bool works = [] {
    SHSTOCKICONINFO folder, document;
    if (!StockLocation(SIID_FOLDER, &folder) || !StockLocation(SIID_DOCNOASSOC, &document)) return false;
    return folder.iIcon != document.iIcon || lstrcmpiW(folder.szPath, document.szPath) != 0;
  }();
  return works;
}

}  // namespace

HICON PictureSet::Shell(ShellIcon which, int size) {
  int key = 1000 + static_cast<int>(which);
  if (const Cached* found = Find(key, size)) return found->icon;
  HICON icon = nullptr;
  // The current look of the stock icon, extracted at the exact size; no drive is touched.
  static const auto extract = Lookup<ExtractIconFn>(Shell32Module(), "SHDefExtractIconW");
  SHSTOCKICONINFO info;
  if (extract && StockTableWorks() && StockLocation(StockId(which), &info)) {
    HICON large = nullptr;
    if (extract(info.szPath, info.iIcon, 0, &large, nullptr, static_cast<UINT>(size)) == S_OK)
      icon = large;
  }
  if (!icon) {
    HANDLE loaded = LoadImageW(Shell32Module(), MAKEINTRESOURCEW(Shell32Resource(which)),
                               IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
    icon = static_cast<HICON>(loaded);
  }
  return Keep(key, size, icon);
}

}  // namespace win32
