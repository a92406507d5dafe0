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

# suite_data: the user's folder (Unix path) where both programs keep what
# they write, one subfolder per product; after install_suite.
suite_data() { "$wine_loader" winepath -u "$local_app_data\\Tandemix" 2>/dev/null; }

# wallpaper_image: where the installed Orbiscape writes its wallpaper picture.
wallpaper_image() { echo "$(suite_data)/Orbiscape/Orbiscape.bmp"; }

# start_suite SECONDS: Orbiscape in the notification area and the rubber
# plant on the desktop; returns once the Earth is the wallpaper, or fails
# after SECONDS. The program first shows its start image as the wallpaper
# (black with one grey word, a few dozen colours), then the Earth (thousands).
start_suite() {
  local data plants wallpaper
  data=$(suite_data)
  wallpaper=$(wallpaper_image)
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

# plant_drawing PLT BASE WxH: the plant engine's drawing of a plant file as
# its server draws it at start on a screen of that size (the native
# leafkeeper-sim): BASE.bmp, black being transparent, and BASE.at ("X Y").
plant_drawing() {
  "$wine_root/build/native/bin/leafkeeper-sim" "$1" --steps 0 --render "$2.bmp" --screen "$3" |
    sed -n 's/.* at=\([0-9]*\),\([0-9]*\) .*/\1 \2/p' >"$2.at"
  [ -s "$2.at" ]
}

# screen_state BASE...: what the screen shows now. For each plant drawing
# BASE (plant_drawing), "shown" when its pixels are on the screen at its
# place (98 % of them within 8 levels per colour), "gone" when hardly any
# are, else "partly(SHARE)"; then the wallpaper in rows 120 to 260 (below a
# flat map's black band, above the dialogs and plants): "earth" (thousands
# of colours), its colours ("#2a5d8f+#c8a040") when at most four, else
# "colours(N)".
screen_state() {
  local shot
  shot=$(mktemp --suffix=.ppm)
  if ! import -window root -depth 8 "$shot" 2>/dev/null; then
    rm -f "$shot"; echo "no-screen"; return
  fi
  python3 - "$shot" "$@" <<'EOF'
import sys
def ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace(): pos += 1
        end = pos
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[pos:end]); pos = end
    return int(fields[1]), int(fields[2]), data[pos + 1:]
def bmp(path):
    data = open(path, "rb").read()
    offset = int.from_bytes(data[10:14], "little")
    w, h = int.from_bytes(data[18:22], "little", signed=True), int.from_bytes(data[22:26], "little", signed=True)
    stride = (w * 3 + 3) & ~3
    return w, h, [data[offset + (h - 1 - y) * stride: offset + (h - 1 - y) * stride + w * 3] for y in range(h)]
sw, sh, pixels = ppm(sys.argv[1])
def screen(x, y):
    if not (0 <= x < sw and 0 <= y < sh): return (-99, -99, -99)
    i = (y * sw + x) * 3
    return pixels[i], pixels[i + 1], pixels[i + 2]
words = []
for base in sys.argv[2:]:
    left, top = map(int, open(base + ".at").read().split())
    w, h, rows = bmp(base + ".bmp")
    total = same = 0
    for y in range(h):
        for x in range(w):
            b, g, r = rows[y][3 * x: 3 * x + 3]
            if (r, g, b) == (0, 0, 0): continue  # transparent
            total += 1
            sr, sg, sb = screen(left + x, top + y)
            same += max(abs(sr - r), abs(sg - g), abs(sb - b)) <= 8
    share = same / total if total else 0
    words.append("shown" if share >= 0.98 else "gone" if share <= 0.05 else f"partly({share:.2f})")
colours = {screen(x, y) for y in range(120, min(260, sh), 3) for x in range(0, sw, 3)}
words.append("earth" if len(colours) > 1000 else
             "+".join(sorted("#%02x%02x%02x" % c for c in colours)) if len(colours) <= 4 else f"colours({len(colours)})")
print(" ".join(words))
EOF
  rm -f "$shot"
}
