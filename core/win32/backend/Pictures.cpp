// Loading and drawing of the banner GIF, with its transparency, and of icons.
#include "core/win32/backend/Pictures.h"

#include <shellapi.h>
#include <shlobj.h>

#include "core/win32/Strings.h"
#include "core/win32/SystemLibrary.h"
#include "core/win32/backend/Dpi.h"

namespace win32 {

namespace {

// Setup.exe's resource of that name and type (the resource compiler upper-cases names, and the
// look-up ignores case), or nullptr.
HRSRC FindPicture(const std::string& name, LPCWSTR type) {
  if (name.empty()) return nullptr;
  return FindResourceW(GetModuleHandleW(nullptr), Widen(name).c_str(), type);
}

// The resource types by number: the headers' RT_ names are narrow in a build without UNICODE.
const LPCWSTR kIconGroup = MAKEINTRESOURCEW(14);  // RT_GROUP_ICON
const LPCWSTR kRawData = MAKEINTRESOURCEW(10);    // RT_RCDATA

bool IsIcon(const std::string& name) { return FindPicture(name, kIconGroup) != nullptr; }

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

const PictureSet::Cached* PictureSet::Find(const std::string& key, int size) const {
  for (const Cached& c : icons_)
    if (c.key == key && c.size == size) return &c;
  return nullptr;
}

HICON PictureSet::Keep(const std::string& key, int size, HICON icon) {
  icons_.push_back({key, size, icon});  // a failed load is kept too, so it is tried once
  return icon;
}

// A GIF is kept as raw bytes (RCDATA) under its name; it is decoded once.
PictureSet::GifPicture* PictureSet::Gif(const std::string& name) {
  for (const std::unique_ptr<GifPicture>& found : gifs_)
    if (found->name == name) return found->image ? found.get() : nullptr;
  GifPicture& g = *gifs_.emplace_back(std::make_unique<GifPicture>());
  g.name = name;
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindPicture(name, kRawData);
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return nullptr;
  g.image = pic::DecodeGif({static_cast<const uint8_t*>(bytes), SizeofResource(module, info)});
  return g.image ? &g : nullptr;
}

// A top-down 32-bit DIB: 0xAARRGGBB in memory is its B, G, R, A, and with alpha only
// 0 or 255 (transparent pixels all 0) the pixels are premultiplied as they stand.
HBITMAP PictureSet::GifBitmap(GifPicture& gif) {
  if (gif.bitmap.Get()) return gif.bitmap.Get();
  const pic::Image& image = *gif.image;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = image.width;
  bi.bmiHeader.biHeight = -image.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  gif.bitmap = GdiObject<HBITMAP>(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!gif.bitmap.Get() || !bits) return nullptr;
  memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof image.pixels[0]);
  return gif.bitmap.Get();
}

SIZE PictureSet::Size(const std::string& name, int dpi) {
  if (const GifPicture* gif = Gif(name)) return {Scale(gif->image->width, dpi), Scale(gif->image->height, dpi)};
  if (IsIcon(name)) return {Scale(32, dpi), Scale(32, dpi)};
  return {0, 0};
}

void PictureSet::Draw(HDC dc, const RECT& box, const std::string& name, int dpi) {
  SIZE size = Size(name, dpi);
  if (size.cx <= 0 || size.cy <= 0) return;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
  if (GifPicture* gif = Gif(name)) {
    HBITMAP bitmap = GifBitmap(*gif);
    if (HDC source = bitmap ? CreateCompatibleDC(dc) : nullptr) {
      {
        ScopedSelect select(source, bitmap);
        // The whole picture, scaled to the box, over what the box has drawn behind it.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(dc, box.left, box.top, size.cx, size.cy, source, 0, 0, gif->image->width,
                      gif->image->height, blend);
      }
      DeleteDC(source);
    }
  } else if (HICON icon = Icon(name, size.cx)) {
    DrawIconEx(dc, box.left, box.top, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
  }
  RestoreDC(dc, saved);
}

HICON PictureSet::Icon(const std::string& name, int size) {
  if (const Cached* found = Find(name, size)) return found->icon;
  if (!IsIcon(name)) return Keep(name, size, nullptr);
  // LoadImage picks the image of the icon group nearest to the size and scales it.
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), Widen(name).c_str(), IMAGE_ICON, size, size,
                           LR_DEFAULTCOLOR);
  return Keep(name, size, static_cast<HICON>(icon));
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
  // A key no picture's name takes: resource names are letters, digits and "_".
  const std::string key{'*', static_cast<char>('a' + static_cast<int>(which))};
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
