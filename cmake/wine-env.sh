# Wine settings for one Windows architecture, shared by cmake/wine-run,
# scripts/test and scripts/run. Source it, then call wine_use ARCH.
#   ARCH: win32 (the 32-bit product) or win64; wine_arch_of EXE tells which.
# Each architecture has a prefix of its own under build/. The 64-bit runs
# call Wine's 64-bit loader directly: Debian's wine and wineboot wrappers pick
# the 32-bit loader whenever it is installed, even where the kernel cannot run it.

wine_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Prints win32 or win64 from a program's PE header (machine 0x14c or 0x8664).
wine_arch_of() {
  local header machine
  header=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 1
  [ -n "$header" ] || return 1
  machine=$(od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' ')
  case "$machine" in
    014c) echo win32 ;;
    8664) echo win64 ;;
    *) echo "wine-env: $1 is not a 32- or 64-bit x86 Windows program" >&2; return 1 ;;
  esac
}

# Exports WINEPREFIX, WINEARCH, WINELOADER and the quiet settings, and sets
# wine_loader to the command that starts a Windows program.
wine_use() {
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  case "$1" in
    win32)
      export WINEARCH=win32 WINEPREFIX=$wine_root/build/wineprefix
      wine_loader=/usr/lib/wine/wine
      [ -x "$wine_loader" ] || wine_loader=$(command -v wine) ;;
    win64)
      export WINEARCH=win64 WINEPREFIX=$wine_root/build/wineprefix64
      wine_loader=/usr/lib/wine/wine64
      [ -x "$wine_loader" ] || wine_loader=$(command -v wine64) ;;
    *) echo "wine-env: unknown architecture $1" >&2; return 1 ;;
  esac
  export WINELOADER=$wine_loader
}

# Makes the prefix of the architecture in use, once, with Wine's own fonts
# (Tahoma for the dialogs, Marlett for the caption buttons): this Wine looks
# for them only in the prefix's Fonts folder, not where fonts-wine puts them.
wine_prepare_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine_loader" wineboot -i >/dev/null 2>&1 </dev/null && wineserver -w || return 1
  fi
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  if [ -d /usr/share/wine/fonts ] && [ ! -e "$fonts/marlett.ttf" ]; then
    cp -n /usr/share/wine/fonts/* "$fonts/"
  fi
  return 0
}

# True when this machine can run 32-bit Linux programs, and so Wine's 32-bit
# loader: some kernels are built without 32-bit emulation.
# ORBISCAPE_NO_WIN32_RUN=1 makes a machine that can behave as one that cannot.
wine_can_run_32bit() {
  [ -z "${ORBISCAPE_NO_WIN32_RUN:-}" ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}
