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
  wine_use_seat
}

# Under scripts/test, ctest runs test programs side by side, each on a seat:
# a display and a prefix (so a Wine server, a registry and a desktop) that
# no other test program uses meanwhile. scripts/test lists the seats'
# displays in WINE_SEAT_DISPLAYS and ctest names the seat it handed to the
# test (CTEST_RESOURCE_GROUP_0_WINE_SEAT=id:N,slots:1, from the test's
# RESOURCE_GROUPS wine_seat:1). Seat N uses the architecture's prefix with
# -seatN after its name. Outside scripts/test nothing changes.
wine_use_seat() {
  [ -n "${WINE_SEAT_DISPLAYS:-}" ] || return 0
  local handed=${CTEST_RESOURCE_GROUP_0_WINE_SEAT:-}
  if [ -z "$handed" ]; then
    # Run anywhere, it would meet another test's windows and registry.
    echo "wine-env: this test has no seat: add it with add_unit_test, or call use_wine_seat on it" >&2
    return 1
  fi
  local seat=${handed#id:}
  seat=${seat%%,*}
  local displays
  read -r -a displays <<<"$WINE_SEAT_DISPLAYS"
  [ -n "${displays[$seat]:-}" ] || { echo "wine-env: no display for seat $seat" >&2; return 1; }
  export DISPLAY=${displays[$seat]} WINEPREFIX=$WINEPREFIX-seat$seat
}

# Makes the prefix of the architecture in use, once, with Wine's own fonts
# (Tahoma for the dialogs, Marlett for the caption buttons): this Wine looks
# for them only in the prefix's Fonts folder, not where fonts-wine puts them.
# Its top-level windows are Wine's own, not a window manager's: on a display
# without one (Xvfb) Wine would otherwise wait 2 s for a manager that never
# answers whenever such a window hides or closes, and would leave the frames
# it hands to a manager undrawn.
wine_prepare_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine_loader" wineboot -i >/dev/null 2>&1 </dev/null && wineserver -w || return 1
  fi
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  if [ -d /usr/share/wine/fonts ] && [ ! -e "$fonts/marlett.ttf" ]; then
    cp -n /usr/share/wine/fonts/* "$fonts/"
  fi
  local unmanaged=$WINEPREFIX/.windows-unmanaged
  if [ ! -e "$unmanaged" ]; then
    "$wine_loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null &&
      touch "$unmanaged" || return 1
  fi
  return 0
}

# wine_clone_prefix FROM TO: a prefix made from a finished one (no server
# running on it) in seconds rather than the half minute wineboot takes. The
# Windows folders of Wine's own programs and libraries, most of its size,
# are hard links: nothing writes them but an update of Wine itself, which
# writes the same bytes to every prefix.
wine_clone_prefix() {
  local from=$1 to=$2 shared=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
  # The file naming the folder of the server's socket belongs to the source's server.
  local part excludes=(--exclude=./wineserver)
  rm -rf "$to.partial" && mkdir -p "$to.partial" || return 1
  for part in "${shared[@]}"; do
    excludes+=(--exclude="./$part")
    if [ -d "$from/$part" ]; then
      mkdir -p "$(dirname "$to.partial/$part")" && cp -al "$from/$part" "$to.partial/$part" || return 1
    fi
  done
  tar -C "$from" "${excludes[@]}" -cf - . | tar -C "$to.partial" -xf - || return 1
  rm -rf "$to" && mv "$to.partial" "$to"
}

# True when this machine can run 32-bit Linux programs, and so Wine's 32-bit
# loader: some kernels are built without 32-bit emulation.
# ORBISCAPE_NO_WIN32_RUN=1 makes a machine that can behave as one that cannot.
wine_can_run_32bit() {
  [ -z "${ORBISCAPE_NO_WIN32_RUN:-}" ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}
