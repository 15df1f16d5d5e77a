#!/usr/bin/env bash
# Pictures of the installer's windows as a user meets them: each scene runs
# Installer.exe in a fresh prefix copied from the template, on its own Xvfb
# display with xcompmgr composing the layered shadow, drives it with xdotool
# and saves the window with its shadow as a PNG.
#
# Usage: tools/render-windows.sh [build-folder] [out-folder]
#        (defaults: build, docs/images; build Installer.exe first, and
#        installer_high_contrast for the high-contrast pictures;
#        RENDER_ONLY="main-zh-CN main-ru" makes only those pictures)
#
# Every wait polls for the state it needs (a window mapped, a menu open, the
# picture no longer changing, the progress bar's fill) with a time limit.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=${2:-$top/docs/images}
installer="$build/bin/Installer.exe"
# The same program with the high-contrast switch answered "on" (Wine cannot
# turn it on): the high-contrast pictures are made with it.
high_contrast_installer="$build/bin/installer_high_contrast.exe"
config="$top/src/resources/config/installer.ini"
[ -f "$installer" ] || { echo "render-windows: no $installer (build it first)" >&2; exit 2; }
for tool in xcompmgr xdotool import convert Xvfb; do
  command -v "$tool" >/dev/null || { echo "render-windows: $tool is missing (tools/deps.sh installs it)" >&2; exit 2; }
done
# shellcheck source=tools/xvfb-display.sh
. "$top/tools/xvfb-display.sh"
template=$("$top/tools/wine-template.sh" win64) || exit 2
mkdir -p "$out" || exit 2
out=$(cd "$out" && pwd)

# The shadow reaches this far beyond the window on every side.
shadow=20
# Points of the main window a user clicks, in client coordinates; they follow
# the window's layout (552 by 434, close button 22 wide at 10 from the right
# edge, the language button 20 further left, the install button centred at
# y 310, the options button above y 426 at 10 from the right edge).
install_point="276 328"
language_point="489 21"
options_point="500 414"
# A row through the middle of the progress bar (placed at y 270) while installing.
bar_row=272

prefix="" xvfb_pid="" comp_pid="" frames=""
# Per scene: the program to run and the screen (defaults: Installer.exe, 1024 x 768).
scene_program="" xvfb_screen=""
# The X class of the scene program's windows: its file name, dots escaped.
window_class=""
end_scene() {
  if [ -n "$prefix" ]; then
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
  fi
  [ -n "$comp_pid" ] && kill "$comp_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$frames" ] && rm -rf "$frames"
  prefix="" xvfb_pid="" comp_pid="" frames="" scene_program="" xvfb_screen=""
}
trap end_scene EXIT
trap 'exit 130' INT TERM

fail() { echo "render-windows: $*" >&2; end_scene; return 1; }

# Windows 10 smooths screen fonts with ClearType unless a user turns it off,
# and a Simplified Chinese Windows has Microsoft YaHei, an outline face; a
# fresh Wine prefix smooths nothing and falls back to a face whose small
# sizes are hinted for black and white only. WenQuanYi Micro Hei (Debian's
# fonts-wqy-microhei), smoothed at every size, stands in for YaHei.
smooth_fonts() {
  local key='HKCU\Control Panel\Desktop'
  wine reg add "$key" /v FontSmoothing /t REG_SZ /d 2 /f >/dev/null 2>&1 &&
    wine reg add "$key" /v FontSmoothingType /t REG_DWORD /d 2 /f >/dev/null 2>&1 &&
    wine reg add "$key" /v FontSmoothingGamma /t REG_DWORD /d 1400 /f >/dev/null 2>&1 &&
    wine reg add "$key" /v FontSmoothingOrientation /t REG_DWORD /d 1 /f >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei' /t REG_SZ \
      /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
}

# Windows hides access-key underlines until Alt is pressed unless a user asks
# for them always; a fresh Wine prefix asks (UserPreferencesMask's 0x20 bit).
hide_access_keys() {
  wine reg add 'HKCU\Control Panel\Desktop' /v UserPreferencesMask /t REG_BINARY \
    /d 1000028012000000 /f >/dev/null 2>&1
}

# Starts a fresh prefix and display; the optional function $1 prepares the
# prefix (registry, files) before the installer starts.
start_scene() {
  [ -f "${scene_program:-$installer}" ] || { fail "no ${scene_program:-$installer}"; return 1; }
  window_class=$(basename "${scene_program:-$installer}" | tr 'A-Z' 'a-z' | sed 's/\./\\./g')
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/norvale-render.XXXXXX")
  frames=$(mktemp -d "${TMPDIR:-/tmp}/norvale-frames.XXXXXX")
  cp -a "$template/." "$prefix/" || { fail "cannot copy the template prefix"; return 1; }
  export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  start_xvfb +extension Composite || { fail "no free X display"; return 1; }
  xcompmgr >/dev/null 2>&1 &
  comp_pid=$!
  smooth_fonts || { fail "cannot turn font smoothing on"; return 1; }
  hide_access_keys || { fail "cannot hide the access keys"; return 1; }
  if [ $# -ge 1 ]; then "$1" || { fail "preparing the prefix failed"; return 1; }; fi
  wine "${scene_program:-$installer}" >/dev/null 2>&1 &
}

# Geometry "x y w h" of each mapped window of the installer process.
installer_windows() {
  local id
  for id in $(xdotool search --onlyvisible --class "$window_class" 2>/dev/null); do
    xdotool getwindowgeometry --shell "$id" 2>/dev/null |
      awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{if (w > 1 && h > 1) print x, y, w, h}'
  done
}

# "x y w h" of the main window: the installer's only mapped window with a title.
main_window() {
  local id
  for id in $(xdotool search --onlyvisible --class "$window_class" 2>/dev/null); do
    [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] || continue
    xdotool getwindowgeometry --shell "$id" 2>/dev/null |
      awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{if (w) print x, y, w, h; else exit 1}'
    return
  done
  return 1
}

# ImageMagick geometry of the union of the installer's mapped windows: the
# shadow already covers the main window and the unfolded options panel.
union_geometry() {
  installer_windows | awk '
    NR == 1 { l = $1; t = $2; r = $1 + $3; b = $2 + $4 }
    NR > 1 { if ($1 < l) l = $1; if ($2 < t) t = $2
             if ($1 + $3 > r) r = $1 + $3; if ($2 + $4 > b) b = $2 + $4 }
    END { if (NR) printf "%dx%d+%d+%d\n", r - l, b - t, l, t }'
}

# Polls the command "$@" every 0.1 s for at most $1 seconds.
poll() {
  local limit=$1; shift
  local tries=$((limit * 10))
  while [ $tries -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

main_shown() { main_window >/dev/null; }
any_shown() { [ -n "$(installer_windows)" ]; }
# The union is taller than the main window with its shadow: the panel is open.
options_shown() {
  local g h main_h
  g=$(union_geometry); h=${g#*x}; h=${h%%+*}
  read -r _ _ _ main_h < <(main_window) || return 1
  [ -n "$g" ] && [ "$h" -gt $(( main_h + 2 * shadow + 40 )) ]
}
window_count() { installer_windows | wc -l; }
shadow_shown() { [ "$(window_count)" -ge 2 ]; }

# Waits until three screenshots of geometry $1 taken 0.15 s apart are equal.
wait_still() {
  local geometry=$1 previous="" current same=0
  for _ in $(seq 1 60); do
    current=$(import -window root -crop "$geometry" +repage ppm:- 2>/dev/null | md5sum)
    if [ "$current" = "$previous" ]; then same=$((same + 1)); else same=0; fi
    [ $same -ge 2 ] && return 0
    previous=$current
    sleep 0.15
  done
  return 1
}

# Saves geometry $1 of the screen as $out/$2 once it is still.
shoot() {
  wait_still "$1" || echo "render-windows: $2 kept changing; taken as it was" >&2
  import -window root -crop "$1" +repage -strip "$out/$2" || return 1
  echo "render-windows: wrote $out/$2 ($1)"
}

# Clicks client point "$1 $2" of the main window.
click_main() {
  local x y
  read -r x y _ < <(main_window) || return 1
  xdotool mousemove $(( x + $1 )) $(( y + $2 )) click 1
}

park_mouse() { xdotool mousemove 1 1; }

# Scenes -------------------------------------------------------------------

scene_main() {  # $1: picture; $2: optional prefix preparation
  start_scene ${2:+"$2"} || return 1
  poll 60 main_shown || { fail "$1: the main window did not appear"; return 1; }
  # The shadow follows the first frame; at scales drawn from another set's
  # images that frame comes later.
  poll 30 shadow_shown || { fail "$1: the shadow did not appear"; return 1; }
  park_mouse
  shoot "$(union_geometry)" "$1"
  end_scene
}

# An existing installation: the product's App Paths entry names a folder whose
# config.ini keeps the English interface.
prepare_update() {
  local folder='C:\Program Files (x86)\Norvale\Vanta Security'
  local unix="$prefix/drive_c/Program Files (x86)/Norvale/Vanta Security"
  mkdir -p "$unix" && printf '[UI]\r\nlanguage=en\r\n' > "$unix/config.ini" || return 1
  wine reg add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\VIRiziRozo.exe' \
    /v Path /t REG_SZ /d "$folder" /f /reg:32 >/dev/null 2>&1
}

# A conflicting product: its uninstall entry names an existing program, so
# the start-up check refuses with its message.
prepare_conflict() {
  wine reg add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Pelmora Antivirus' \
    /v UninstallString /t REG_SZ /d 'C:\windows\notepad.exe' /f /reg:32 >/dev/null 2>&1
}

# A screen at 150 % (144 DPI): Wine reads it when the installer starts.
prepare_150_percent() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
}

# Windows' "Make text bigger" at 150 %, which the installer honours from
# Windows 10 1809 on: the installer is told it runs on Windows 10.
prepare_text_150_percent() {
  wine reg add 'HKCU\Software\Microsoft\Accessibility' /v TextScaleFactor /t REG_DWORD /d 150 /f \
    >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\AppDefaults\Installer.exe' /v Version /t REG_SZ /d win10 /f \
      >/dev/null 2>&1
}

# A screen at 175 % (168 DPI). The window is 966 by 760 then, 1036 by 830
# with its shadow: the scene's screen is larger than the usual 1024 by 768.
prepare_175_percent() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 168 /f >/dev/null 2>&1
}

# Windows' "High Contrast Black" scheme, written where Windows keeps the
# user's colours when high contrast goes on; Wine reads them at its start.
prepare_high_contrast() {
  local key='HKCU\Control Panel\Colors' pair
  for pair in 'Window=0 0 0' 'WindowText=255 255 255' 'HotTrackingColor=255 255 0' \
              'ButtonFace=0 0 0' 'ButtonText=255 255 255' 'GrayText=63 242 63' \
              'Hilight=26 235 255' 'HilightText=0 0 0' 'ButtonHilight=255 255 255' \
              'ButtonLight=255 255 255' 'ButtonShadow=128 128 128' 'ButtonDkShadow=255 255 255' \
              'Background=0 0 0' 'InfoWindow=0 0 0' 'InfoText=255 255 255'; do
    wine reg add "$key" /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null 2>&1 || return 1
  done
}

# The high-contrast scheme beside a conflicting product's refusal.
prepare_high_contrast_conflict() { prepare_high_contrast && prepare_conflict; }

# The install folder cannot be made: a file already has the name of its parent.
prepare_blocked_folder() {
  local parent="$prefix/drive_c/Program Files (x86)/Norvale"
  rm -rf "$parent" && printf 'not a folder\r\n' > "$parent"
}

# Install pressed with a folder that cannot be made: the message the user
# meets over the window.
scene_install_refused() {
  local before
  start_scene prepare_blocked_folder || return 1
  poll 60 main_shown || { fail "refused install: the main window did not appear"; return 1; }
  wait_still "$(union_geometry)" >/dev/null
  before=$(window_count)
  click_main $install_point
  more_windows() { [ "$(window_count)" -gt "$before" ]; }
  poll 20 more_windows || { fail "refused install: no message appeared"; return 1; }
  park_mouse
  shoot "$(union_geometry)" message-install-failed.png
  end_scene
}

# The keyboard focus ring: a key shows it (a mouse user never sees one); Tab
# moves on to the close button and Shift+Tab back to the install button.
scene_focus() {
  start_scene || return 1
  poll 60 main_shown || { fail "focus: the main window did not appear"; return 1; }
  wait_still "$(union_geometry)" >/dev/null
  park_mouse
  xdotool key Tab && sleep 0.3 && xdotool key shift+Tab
  shoot "$(union_geometry)" main-focus-ring.png
  end_scene
}

# Alt held: the access keys are underlined (and the focus ring shows).
scene_access_keys() {
  start_scene || return 1
  poll 60 main_shown || { fail "access keys: the main window did not appear"; return 1; }
  wait_still "$(union_geometry)" >/dev/null
  park_mouse
  xdotool keydown alt && sleep 0.5
  shoot "$(union_geometry)" main-access-keys.png
  xdotool keyup alt
  end_scene
}

scene_options() {  # $1: picture (main-options.png); $2: optional prefix preparation
  start_scene ${2:+"$2"} || return 1
  poll 60 main_shown || { fail "options: the main window did not appear"; return 1; }
  click_main $options_point
  poll 10 options_shown || { fail "options: the panel did not unfold"; return 1; }
  park_mouse
  shoot "$(union_geometry)" "$1"
  end_scene
}

scene_message_box() {  # $1: picture (message-box.png); $2: prefix preparation
  start_scene "$2" || return 1
  poll 60 any_shown || { fail "message box: nothing appeared"; return 1; }
  park_mouse
  shoot "$(union_geometry)" "$1"
  end_scene
}

# Picks a language from the language menu with the keyboard, as a user would.
scene_language() {  # $1: language code as the configuration lists it
  local code=$1 index before
  index=$(sed -n 's/^languages=//p' "$config" | head -n 1 | tr -d '\r' | tr ';' '\n' |
          awk -v c="$code" '$0 == c { print NR; exit }')
  [ -n "$index" ] || { echo "render-windows: $code is not a configured language" >&2; return 1; }
  start_scene || return 1
  poll 60 main_shown || { fail "$code: the main window did not appear"; return 1; }
  wait_still "$(union_geometry)" >/dev/null
  before=$(window_count)
  click_main $language_point
  menu_open() { [ "$(window_count)" -gt "$before" ]; }
  menu_closed() { [ "$(window_count)" -le "$before" ]; }
  poll 10 menu_open || { fail "$code: the language menu did not open"; return 1; }
  # The first Down selects the first item.
  for _ in $(seq 1 "$index"); do xdotool key Down; done
  xdotool key Return
  poll 10 menu_closed || { fail "$code: the language menu did not close"; return 1; }
  park_mouse
  shoot "$(union_geometry)" "main-$code.png"
  end_scene
}

# Share of the progress bar's fill in frame $1 (0 to 1): fill pixels are
# blue, the track is grey.
fill_share() {
  convert "$1" -crop "${bar_width}x1+$bar_x+$bar_y" +repage -fx 'b - r > 0.3' \
    -format '%[fx:mean]' info: 2>/dev/null
}

# Whether frame $1 still shows the shadow: the pixel 3 pixels right of the
# window's edge on the bar's row is darker than the frame's corner, which the
# shadow leaves clear.
shadow_drawn() {
  local beside corner
  beside=$(convert "$1" -format "%[fx:int(255 * p{$((bar_x + bar_width + 3)),$bar_y}.intensity)]" info: 2>/dev/null)
  corner=$(convert "$1" -format '%[fx:int(255 * p{0,0}.intensity)]' info: 2>/dev/null)
  [ -n "$beside" ] && [ -n "$corner" ] && [ $((corner - beside)) -ge 8 ]
}

# Clicks install and takes frames until the window goes; keeps the frame
# nearest 40 % and, as the finished state, the last frame with the bar full
# and the window whole: when the run ends, the shadow goes some time before
# the window's image leaves the screen, and that remnant is not a state of
# the window.
scene_install() {
  local attempt geometry n best best_gap last share gap frame before gx gy mx my
  for attempt in 1 2 3; do
    start_scene || return 1
    poll 60 main_shown || { fail "install: the main window did not appear"; return 1; }
    wait_still "$(union_geometry)" >/dev/null
    before=$(main_window)
    click_main $install_point
    park_mouse
    shrunk() { [ "$(main_window)" != "$before" ]; }
    poll 30 shrunk || { fail "install: the window did not change to installing"; return 1; }
    geometry=$(union_geometry)
    # The bar's row in the frames' own coordinates.
    read -r mx my bar_width _ < <(main_window)
    gx=${geometry#*+}; gy=${gx#*+}; gx=${gx%%+*}
    bar_x=$(( mx - gx )); bar_y=$(( my - gy + bar_row ))
    n=0
    while main_shown && [ $n -lt 600 ]; do
      n=$((n + 1))
      import -window root -crop "$geometry" +repage "$frames/$(printf %04d $n).png" 2>/dev/null
    done
    best="" best_gap="" last=""
    for frame in "$frames"/*.png; do
      share=$(fill_share "$frame") || continue
      if awk -v s="$share" 'BEGIN { exit !(s >= 0.99) }' && shadow_drawn "$frame"; then last=$frame; fi
      gap=$(awk -v s="$share" 'BEGIN { g = s - 0.4; if (g < 0) g = -g; if (s < 0.3 || s > 0.6) g = 9; print g }')
      if [ "$gap" != 9 ] && { [ -z "$best" ] || awk -v a="$gap" -v b="$best_gap" 'BEGIN { exit !(a < b) }'; }; then
        best=$frame best_gap=$gap
      fi
    done
    if [ -n "$last" ]; then
      convert "$last" -strip "$out/main-finished.png" && echo "render-windows: wrote $out/main-finished.png"
    else
      echo "render-windows: no frame of the finished window with its shadow; main-finished.png not made" >&2
    fi
    if [ -n "$best" ]; then
      convert "$best" -strip "$out/main-installing.png" &&
        echo "render-windows: wrote $out/main-installing.png (bar at $(fill_share "$best"))"
      end_scene
      return 0
    fi
    echo "render-windows: install attempt $attempt: no frame between 30 and 60 %" >&2
    end_scene
  done
  return 1
}

# RENDER_ONLY (picture names without .png, blank-separated) limits the run.
want() { [ -z "${RENDER_ONLY:-}" ] || [[ " $RENDER_ONLY " == *" $1 "* ]]; }

status=0
want main-fresh && { scene_main main-fresh.png || status=1; }
want main-update && { scene_main main-update.png prepare_update || status=1; }
want main-options && { scene_options main-options.png || status=1; }
want main-window-150 && { scene_main main-window-150.png prepare_150_percent || status=1; }
want main-text-150 && { scene_main main-text-150.png prepare_text_150_percent || status=1; }
want main-window-175 && {
  xvfb_screen=1280x1024x24
  scene_main main-window-175.png prepare_175_percent || status=1
}
want main-high-contrast && {
  scene_program=$high_contrast_installer
  scene_options main-high-contrast.png prepare_high_contrast || status=1
}
want message-box-high-contrast && {
  scene_program=$high_contrast_installer
  scene_message_box message-box-high-contrast.png prepare_high_contrast_conflict || status=1
}
want main-focus-ring && { scene_focus || status=1; }
want main-access-keys && { scene_access_keys || status=1; }
want message-box && { scene_message_box message-box.png prepare_conflict || status=1; }
want main-zh-CN && { scene_language zh-CN || status=1; }
want main-ru && { scene_language ru || status=1; }
want message-install-failed && { scene_install_refused || status=1; }
want main-installing && { scene_install || status=1; }
exit $status
