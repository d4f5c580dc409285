#!/bin/sh
# Prepares a Wine prefix for the Win32 tests: drive q: as a CD-ROM with no medium and,
# where this machine lets us mount, drive f: on a 1 MB disk. Safe to run again.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 PREFIX" >&2
  exit 2
fi
prefix=$1
case $prefix in
  /*) ;;
  *) prefix=$PWD/$prefix ;;
esac
WINEPREFIX=$prefix
WINEDEBUG=-all
LC_ALL=C.UTF-8
export WINEPREFIX WINEDEBUG LC_ALL

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  echo "prefix: created $prefix"
fi

# Wine 8 draws with the fonts of the prefix only: without them the dialog font
# falls back to a wider face and the close box loses its glyph.
if [ -d /usr/share/wine/fonts ]; then
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp -u /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
fi

# A CD-ROM drive whose medium is missing: the link leads nowhere. Wine reads
# drive types as its server starts, so setting one takes a fresh server.
ln -sfn /nonexistent "$prefix/dosdevices/q:"
if ! wine reg query 'HKLM\Software\Wine\Drives' /v q: 2>/dev/null | grep -qi cdrom; then
  wine reg add 'HKLM\Software\Wine\Drives' /v q: /d cdrom /f >/dev/null 2>&1
  wineserver -k  # this prefix's own server; it saves the registry as it ends
  wineserver -w
fi
echo "drive q: CD-ROM with no medium"

# A disk that fills up after 1 MB, for the copy that must fail cleanly.
disk=$(dirname "$prefix")/fulldisk
mkdir -p "$disk"
reason=""
mounted_now=""
if mountpoint -q "$disk"; then
  find "$disk" -mindepth 1 -delete  # our own disk: start each run empty
elif ! reason=$(mount -t tmpfs -o size=1m tmpfs "$disk" 2>&1); then
  reason=${reason:-mount refused}
else
  mounted_now=1
fi
if [ -z "$reason" ] && mountpoint -q "$disk"; then
  printf '%s' 'Disco lleno ñ' >"$disk/.windows-label"  # Wine reads a drive's label from here
  ln -sfn "$disk" "$prefix/dosdevices/f:"
  # A server the queries above started still knows the folder under the new disk, without its
  # label: the next one must look again.
  if [ -n "$mounted_now" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w
  fi
  echo "full disk: mounted"
else
  rm -f "$prefix/dosdevices/f:"
  echo "full disk: not available (${reason:-not a mount point})"
fi

# A server started above (by wine reg) has read the drives' labels already, f:'s before its disk
# was mounted: this prefix's own server ends, so that the next one reads the disk as it is now.
wineserver -k 2>/dev/null || true
wineserver -w
