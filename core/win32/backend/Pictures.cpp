// Loading and drawing of the banner GIF (through OLE, which keeps its transparency) and icons.
#include "core/win32/backend/Pictures.h"

#include <shellapi.h>
#include <shlobj.h>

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

IPicture* PictureSet::Gif() {
  if (gifTried_) return gif_.Get();
  gifTried_ = true;
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(IDR_HOUSE_GIF), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!info) return nullptr;
  HGLOBAL loaded = LoadResource(module, info);
  DWORD size = SizeofResource(module, info);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size < 10) return nullptr;
  // The logical screen size, little-endian after "GIF89a": OLE's own size
  // depends on the DPI the process started at, the header's does not.
  const auto* header = static_cast<const unsigned char*>(bytes);
  gifPixels_ = {header[6] | header[7] << 8, header[8] | header[9] << 8};
  // The stream owns a movable copy, released with it.
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  if (void* dst = GlobalLock(copy)) {
    memcpy(dst, bytes, size);
    GlobalUnlock(copy);
  }
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(copy, TRUE, stream.Put()))) {
    GlobalFree(copy);
    return nullptr;
  }
  if (FAILED(OleLoadPicture(stream.Get(), static_cast<LONG>(size), FALSE, IID_IPicture, gif_.PutVoid())))
    gif_.Reset();
  return gif_.Get();
}

SIZE PictureSet::Size(const std::string& name, int dpi) {
  int id = ResourceId(name);
  if (id == IDR_HOUSE_GIF) {
    if (!Gif()) return {0, 0};
    return {Scale(gifPixels_.cx, dpi), Scale(gifPixels_.cy, dpi)};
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
    IPicture* pic = Gif();
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    pic->get_Width(&w);
    pic->get_Height(&h);
    // The whole picture, scaled to the box; the source rectangle in HIMETRIC runs bottom-up.
    pic->Render(dc, box.left, box.top, size.cx, size.cy, 0, h, w, -h, nullptr);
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

// Loaded once, from System32 only; on a Windows 7 without the search flags
// the plain load is as safe, shell32 being a KnownDLL.
HMODULE Shell32Module() {
  static const HMODULE module = [] {
    HMODULE m = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return m ? m : LoadLibraryW(L"shell32.dll");
  }();
  return module;
}

template <class Fn>
Fn Shell32(const char* name) {
  HMODULE shell32 = Shell32Module();
  return shell32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(shell32, name))) : nullptr;
}

bool StockLocation(SHSTOCKICONID id, SHSTOCKICONINFO* info) {
  static const auto getInfo = Shell32<StockIconInfoFn>("SHGetStockIconInfo");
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
  static const auto extract = Shell32<ExtractIconFn>("SHDefExtractIconW");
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
