# Sourced by scripts/run and scripts/help-pictures, after cmake/wine-env.sh
# and wine_use: the suite installed from its installers and started in a Wine
# virtual desktop, as a user sees it.

# start_xvfb FIRST SIZE: an Xvfb of our own on the first free display number
# from FIRST; sets DISPLAY and xvfb_pid.
start_xvfb() {
  local display
  for display in $(seq "$1" $(($1 + 40))); do
    [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ] || break
  done
  Xvfb ":$display" -screen 0 "$2" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && return 0; sleep 0.1; done
  return 1
}

winpath() { echo "Z:${1//\//\\}"; }

# in_desktop PROGRAM [ARGS...]: starts a Windows program in the suite's
# virtual desktop (made by the first call), without waiting for it.
in_desktop() { "$wine_loader" explorer /desktop=Suite,1280x800 "$@" >/dev/null 2>&1 & }

# install_suite INSTALLERS_FOLDER: both products, silently, for the current
# user (the installers' default); sets program_files (the user's own program
# folder) and local_app_data, where the programs keep what they write.
install_suite() {
  "$wine_loader" "$(winpath "$PWD/$1/OrbiscapeSetup.exe")" /S
  "$wine_loader" "$(winpath "$PWD/$1/LeafkeeperSetup.exe")" /S
  local_app_data=$("$wine_loader" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
  program_files="$local_app_data\\Programs"
}

# start_suite SECONDS: Orbiscape in the notification area and the rubber
# plant on the desktop; returns once the Earth is the wallpaper, or fails
# after SECONDS. The program first shows its start image as the wallpaper
# (black with one grey word, a few dozen colours), then the Earth (thousands).
start_suite() {
  local data plants
  data=$("$wine_loader" winepath -u "$local_app_data\\Tandemix" 2>/dev/null)
  local wallpaper=$data/Orbiscape/Orbiscape.bmp
  # A picture left by an earlier run would pass for the rendered one.
  rm -f "$wallpaper"
  in_desktop "$program_files\\Orbiscape\\Orbiscape.exe" -MINIMIZE
  sleep 2
  # The plant grows in the user's plant folder, as the manager puts it there.
  plants=$data/Leafkeeper/Data
  mkdir -p "$plants"
  cp -n "$("$wine_loader" winepath -u "$program_files\\Leafkeeper\\Data\\ROVUZ10E.PLT" 2>/dev/null)" "$plants/"
  in_desktop "$program_files\\Leafkeeper\\LKServer.exe" "$local_app_data\\Tandemix\\Leafkeeper\\Data\\ROVUZ10E.PLT"
  for _ in $(seq "$1"); do
    [ -s "$wallpaper" ] && [ "$(identify -format %k "$wallpaper" 2>/dev/null || echo 0)" -gt 1000 ] && return 0
    sleep 1
  done
  return 1
}
