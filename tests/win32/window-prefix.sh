#!/bin/sh
# Makes a Wine prefix for the window tests, with the fonts that prepare-wine-prefix.sh
# copies in or bare as Wine makes it, or stops that prefix's server.
# usage: window-prefix.sh make PREFIX fonts|bare  |  window-prefix.sh stop PREFIX
set -eu
usage() { echo "usage: $0 make PREFIX fonts|bare | stop PREFIX" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1 prefix=$2
WINEPREFIX=$prefix WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEPREFIX WINEDEBUG LC_ALL
unset DISPLAY  # the desktop starts with the first window test, on its display

case $action in
  make)
    [ $# -eq 3 ] || usage
    if [ ! -f "$prefix/system.reg" ]; then
      mkdir -p "$prefix"
      wineboot -i >/dev/null 2>&1
    fi
    # A virtual desktop: with no window manager on the display, Wine waits two
    # seconds for each top-level window it hides to be withdrawn.
    if ! grep -q '^"Desktop"="Default"' "$prefix/user.reg" 2>/dev/null; then
      wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
      wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    fi
    wineserver -w
    fonts=$prefix/drive_c/windows/Fonts
    case $3 in
      fonts)
        mkdir -p "$fonts"
        cp -u /usr/share/wine/fonts/*.ttf "$fonts/"
        ;;
      bare)
        # Bare means the faces Wine falls back on: a copied face would hide what it draws.
        if [ -n "$(find "$fonts" -name '*.ttf' 2>/dev/null | head -n 1)" ]; then
          echo "$prefix has fonts of its own" >&2
          exit 1
        fi
        ;;
      *) usage ;;
    esac
    echo "prefix $prefix: $3"
    ;;
  stop)
    [ -d "$prefix" ] && wineserver -k 2>/dev/null || true
    ;;
  *) usage ;;
esac
