#!/usr/bin/env bash
# The operator's working day, end to end: zel starts against the instrument emulator, run
# as the start script runs it, on an X server with a window manager. Every main-menu entry
# is chosen as the operator chooses it (mouse on the menu bar, arrow keys, Enter), each
# window or dialog it opens must appear, show its texts whole and go again through its own
# OK or Close; the manual window closes and opens both barriers; an isotherm runs to its
# end and its graph shows its whole table; each accessory window, a Y-type deposition of
# one cycle, a dipping run and a typed script run to their ends and leave their data sets
# on disk; the calibration read back from the device leaves the surface pressure as it
# was; File > Exit must end the process and leave zel.ini written. What the program
# sent is checked in the emulator's log of received frames, what it kept in the files it
# wrote. A screenshot of each step is kept in the screenshot folder.
# The day comes in parts, each a session of its own: its own X server, program folder,
# emulator and screenshot folder, starting the program afresh on the day's settings, so
# that the parts run side by side and none waits for another:
#   calibration  the calibration read back from the device, kept in zel.ini at File > Exit
#   menus        the Help menu's dialogs
#   menus-device the File menu's settings and the Device menu's dialog and entries
#   views        the first five windows the View menu lists
#   views-rest   the other windows the View menu lists, and the Window menu's arrangements
#   manual       the manual window's Close and Open
#   isotherm     an isotherm and its graph
#   accessories  the tape window's run
#   accessories-second  the roll window's run
#   accessories-middle  the disk window's run
#   accessories-fourth  the cylinder membrane window's run
#   accessories-rest    the tape and rinse window's run
#   deposition   a Y-type deposition with the values typed, its set file, register and graph
#   dipping      a dipping run
#   script       a typed script
#   windows      every window docked and floating, closed and back again: the first two
#                pages of the dock area
#   windows-second, windows-middle, windows-fourth, windows-fifth  the same for the
#                next two pages of the dock area each
#   windows-rest the same for the other pages of the dock area
#   windows-isotherm  the isotherm window floating, closed to a page of the dock area and
#                looked at there
#   view-windows the View menu's own windows, closed and opened again from the menu
# Each part ends with File > Exit, which must end the process and leave zel.ini written.
# usage: operator-session.sh PROGRAM_FOLDER SCREENSHOT_FOLDER SOURCE_FOLDER PART SCREEN_GRAB
# (SCREEN_GRAB: the session's screen-grab tool, built beside this script.)
set -uo pipefail
bin="$1"
shots="$2"
source_dir="$3"
part="${4:-}"
grabber="${5:-}"
# Every wait is for a condition; its deadline is only the last resort for a session that
# hangs. A loaded machine (a sanitized build beside other builds) stretches each step
# many times over, so each deadline is the time the step takes on a quiet machine times
# this factor.
patience="${ZEL_OPERATOR_PATIENCE:-4}"
parts=(calibration menus menus-device views views-rest manual isotherm accessories accessories-second
  accessories-middle accessories-fourth accessories-rest deposition dipping script windows windows-second
  windows-middle windows-fourth windows-fifth windows-rest windows-isotherm view-windows)
case " ${parts[*]} " in
  *" $part "*) ;;
  *)
    echo "usage: operator-session.sh PROGRAM_FOLDER SCREENSHOT_FOLDER SOURCE_FOLDER PART SCREEN_GRAB"
    echo "PART is one of: ${parts[*]}"
    exit 2
    ;;
esac

if ! command -v Xvfb > /dev/null; then
  echo "SKIPPED: Xvfb is not installed, so there is no X server for the operator session"
  exit 77
fi
for tool in openbox xdotool convert compare; do
  if ! command -v "$tool" > /dev/null; then
    echo "the operator session needs $tool (see tools/packages.txt)"
    exit 1
  fi
done
if [ ! -x "$grabber" ]; then
  echo "the operator session needs its screen-grab tool (the build makes it): ${grabber:-none given}"
  exit 1
fi
# The image tool's threads only compete with the program for the cores on a busy machine.
export MAGICK_THREAD_LIMIT=1

# shellcheck source=../../tools/demo-settings.sh
source "$source_dir/tools/demo-settings.sh"

work="$(mktemp -d)"
rm -rf "$shots"
mkdir -p "$shots"
# Only what still runs is ended: the number of a process that has ended and was reaped may
# already belong to another session's X server on a busy machine.
cleanup() {
  local running
  running="$(jobs -rp)"
  [ -z "$running" ] || kill $running 2> /dev/null
  wait 2> /dev/null
  # What the instrument saw and the settings as the program left them, beside the pictures.
  cp "$work/emulator.log" "$work/zel.log" "$shots/" 2> /dev/null
  cp "$work/prog/zel.ini" "$shots/zel.ini.after" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# pause SECONDS: a wait that starts no process (a read that times out on a pipe nobody
# writes to).
mkfifo "$work/never"
exec {never}<> "$work/never"
pause() { read -rt "$1" -u "$never" _ || :; }
# pace TRY: the pause before the next look of a wait, TRY (from 0) looks in: a condition
# met at once costs little time, and one that takes long does not take the cores the
# program needs with looking.
pace() {
  local pauses=(0.05 0.1 0.15 0.2 0.3)
  pause "${pauses[$1]:-0.4}"
}
# until_true SECONDS COMMAND...: true as soon as COMMAND succeeds, polled at a growing pace;
# false when it has not within SECONDS (times the patience), the last resort for a session
# that hangs.
until_true() {
  local end=$((SECONDS + $1 * patience)) try=0
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    pace "$try"
    try=$((try + 1))
  done
}
step=0
next_shot() {
  step=$((step + 1))
  printf -v last_shot '%s/%02d-%s.png' "$shots" "$step" "$1"
}
shot() {
  next_shot "$1"
  "$grabber" "$last_shot" 2> /dev/null || fail "no screenshot for $1"
}
# keep NAME: the last snap (see snap) kept as the step's screenshot.
keep() {
  next_shot "$1"
  "$grabber" -f "$work/screen.ppm" "$last_shot" || fail "no screenshot for $1: no snap to keep"
}

# The program folder: the program, its modules and its folders, with a settings file of
# its own.
prog="$work/prog"
mkdir -p "$prog"
for item in zel hwzel.so zelfiler.so Language Help; do
  if [ -e "$bin/$item" ]; then cp -r "$bin/$item" "$prog/"; fi
done

# The X server picks a free display and tells which; the window manager has taken the
# screen once it names its own window on the root. On a busy machine either has been seen
# to fail now and then (the window manager could not open the display): what they said is
# printed, and the pair starts again, up to three times.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; }
wm_settled() { wm_up || ! kill -0 "$wm" 2> /dev/null; }
start_x() {
  local attempt xvfb
  for attempt in 1 2 3; do
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    wm=""
    if until_true 10 test -s "$work/display"; then
      export DISPLAY=":$(head -n 1 "$work/display")"
      openbox > "$work/openbox.log" 2>&1 &
      wm=$!
      until_true 10 wm_settled
      wm_up && return 0
      echo "the window manager did not start on $DISPLAY (attempt $attempt):"
      cat "$work/openbox.log"
    else
      echo "the X server did not tell its display (attempt $attempt)"
    fi
    if kill -0 "$xvfb" 2> /dev/null; then echo "(the X server still runs)"; else echo "(the X server has ended)"; fi
    echo "the X server said:"
    cat "$work/xvfb.log"
    # shellcheck disable=SC2086
    kill $wm "$xvfb" 2> /dev/null
    wait $wm "$xvfb" 2> /dev/null
  done
  return 1
}
start_x || exit 1

mkfifo "$work/emulator-input"
# One model speed for the whole day, as the start script takes it: fast enough that each
# run lasts seconds.
speed_up=60
"$bin/trough-emulator" --info-ms 500 --speed-up "$speed_up" < "$work/emulator-input" > "$work/emulator.log" 2>&1 &
exec 4> "$work/emulator-input"
until_true 10 test -s "$work/emulator.log"
port="$(head -n 1 "$work/emulator.log")"
ini="$prog/zel.ini"
zel_demo_settings "$ini" "$port"
# keys SECTION KEY=VALUE...: lines for zel_set_keys, which writes them all in one pass.
keys() {
  local section="$1" pair
  shift
  for pair in "$@"; do printf '%s\t%s\t%s\n' "$section" "${pair%%=*}" "${pair#*=}"; done
}
{
  # A short isotherm: from the clean surface to 40 mN/m, in its own window.
  keys IsothermControl Docked=0 RecOptions=0 TargetOptions=0 Pressure=40 Rate=200 ProcBarrierStep=2
  # Yesterday's deposition and dipping settings: one Y-type cycle with quick strokes and no
  # waits, on the demonstration's substrate area (the emulator's plate over a 30 mm stroke).
  # The pressure and the dipper limits are typed in today; "Save data" is ticked.
  keys DepositionControl DepositionType=1 NumCycles=1 ySpeedUp=120 ySpeedDown=120 WaitWhenUp=0 \
    WaitWhenDown=0 BarrierSpeed=100 Pressure=20 UpperLimit=0 LowerLimit=0 DepositionMethod=0 \
    IsotermControl=0 KeepPressureControl=0
  keys DippingControl NumCycles=1 PlateArea=100 UpperLimit=50 LowerLimit=40 SpeedUp=60 SpeedDown=60 \
    WaitWhenUp=0 WaitWhenDown=0 DippingMethod=0
} | zel_set_keys "$ini"
cp "$ini" "$work/zel.ini.before"

# The desktop's own libraries keep a little memory to the end; a leak of the program's
# own still counts (in builds that check for leaks).
printf 'leak:libdbus\nleak:libfontconfig\nleak:libxcb\n' > "$work/leaks.supp"
export LSAN_OPTIONS="suppressions=$work/leaks.supp:print_suppressions=0"
start_zel() {
  QT_QPA_PLATFORM=xcb "$prog/zel" >> "$work/zel.log" 2>&1 &
  zel=$!
}
start_zel

# wait_window NAME [SECONDS]: the id of a visible window whose title is NAME (the case of
# letters aside), other than the main window.
main_window=""
wait_window() {
  local id ids end=$((SECONDS + ${2:-10} * patience)) try=0
  while :; do
    ids="$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null)"
    for id in $ids; do
      [ "$id" = "${main_window:-none}" ] && continue
      echo "$id"
      return 0
    done
    [ "$SECONDS" -lt "$end" ] || return 1
    pace "$try"
    try=$((try + 1))
  done
}
# wait_gone ID: true once the window is no longer shown.
shown_windows() { xdotool search --onlyvisible --name '.' 2> /dev/null; }
not_shown() {
  local ids
  ids="$(shown_windows)"
  [[ $'\n'$ids$'\n' != *$'\n'$1$'\n'* ]]
}
wait_gone() { until_true 10 not_shown "$1"; }
# alive: the program this session started still runs (its number not yet reaped, and not
# only its exit status left).
alive() {
  local state parent
  read -r _ _ state parent _ 2> /dev/null < "/proc/$zel/stat" && [ "$parent" = "$$" ] && [ "$state" != Z ]
}

# Pictures only this script reads are binary PPM: nothing to encode or decode, and two
# pictures written the same way have the same pixels exactly when they have the same bytes.
# snap [NAME]: the whole screen into screen.ppm, for reading pixels; with NAME, the same
# picture also kept as the step's screenshot.
snap() {
  if [ -n "${1:-}" ]; then
    next_shot "$1"
    "$grabber" "$work/screen.ppm" "$last_shot" 2> /dev/null
  else
    "$grabber" "$work/screen.ppm" 2> /dev/null
  fi
}
# colours X Y WIDTH HEIGHT: "x y colour" for each pixel of that part of the last snap.
colours() { "$grabber" -f "$work/screen.ppm" -t "$3x$4+$1+$2" 2> /dev/null; }
# screen_colours X Y WIDTH HEIGHT: the same, read from that part of the screen now.
screen_colours() { "$grabber" -t "$3x$4+$1+$2" 2> /dev/null; }
# piece NAME X Y WIDTH HEIGHT [NAME X Y WIDTH HEIGHT]...: the text of each such part of the
# last snap (its dark pixels, cut to what they cover) as NAME-text.pgm for comparing; the
# snap is read once for all.
piece() {
  local args=("$work/screen.ppm" -write mpr:screen +delete)
  while [ $# -ge 5 ]; do
    args+=(\( mpr:screen -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 50% -trim +repage -depth 8
      -write "$work/$1-text.pgm" +delete \))
    shift 5
  done
  convert "${args[@]}" null: 2> /dev/null
}
# same_text A B: two pieces show the same text: their texts are alike (a label that was
# laid out again may sit a pixel apart).
same_text() { cmp -s "$work/$1-text.pgm" "$work/$2-text.pgm"; }
# grab_drawn ID FILE: the window's picture, as the screen shows it with the window in front
# of the others, into FILE once the program has drawn it: a window just shown is of one
# colour until then, one just raised shows what covered it until it is drawn again; drawn,
# two pictures in a row are alike. (The screen, not the window's own pixels: a window that
# holds a window of another depth reads black there.) False when the window is gone or
# not whole on the screen.
grab_drawn() {
  local end=$((SECONDS + 10 * patience)) place try=0
  xdotool windowraise "$1" 2> /dev/null
  place="$(xwininfo -id "$1" 2> /dev/null | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ +Width:/ { w = $NF } /^ +Height:/ { h = $NF }
    END { if (w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 800) print w "x" h "+" x "+" y }')"
  [ -n "$place" ] || return 1
  "$grabber" -g "$place" "$2" 2> /dev/null || return 1
  while :; do
    pace "$try"
    try=$((try + 1))
    mv "$2" "$work/grab-before.ppm"
    "$grabber" -g "$place" "$2" 2> /dev/null || return 1
    cmp -s "$work/grab-before.ppm" "$2" &&
      [ "$(convert "$2" -unique-colors -format '%w' info: 2> /dev/null)" != 1 ] && return 0
    [ "$SECONDS" -lt "$end" ] || return 0
  done
}
# edge_measures FILE: what both edge checks ask of a window's picture, in one look:
# "DARK_RIGHT DARK_BOTTOM COLOURS_RIGHT COLOURS_BOTTOM": how many pixels as dark as text the
# last three columns and the last three rows hold (see unclipped), and how many colours the
# right two columns above the bottom two rows, and those rows left of the columns, show
# (see edges_clear).
edge_measures() {
  convert "$1" -write mpr:whole +delete \
    \( mpr:whole -colorspace gray -threshold 35% -gravity East -crop 3x+0+0 +repage \
    -format '%[fx:round(w*h*(1-mean))] ' -write info: +delete \) \
    \( mpr:whole -colorspace gray -threshold 35% -gravity South -crop x3+0+0 +repage \
    -format '%[fx:round(w*h*(1-mean))] ' -write info: +delete \) \
    \( mpr:whole -gravity South -chop 0x2 -gravity East -crop 2x+0+0 +repage -unique-colors \
    -format '%w ' -write info: +delete \) \
    \( mpr:whole -gravity East -chop 2x0 -gravity South -crop x2+0+0 +repage -unique-colors \
    -format '%w' -write info: +delete \) null: 2> /dev/null
  echo
}
# unclipped ID NAME: no text of the window runs into its right or bottom edge: the last
# pixels of its client area hold nothing as dark as text.
grabbed="" grabbed_edges=""
unclipped() {
  local right bottom
  grabbed=""
  grab_drawn "$1" "$work/window.ppm" || return 0
  grabbed="$1"
  grabbed_edges="$(edge_measures "$work/window.ppm")"
  read -r right bottom _ <<< "$grabbed_edges"
  if [ "${right:-0}" != 0 ] || [ "${bottom:-0}" != 0 ]; then
    "$grabber" -f "$work/window.ppm" "$shots/clipped-$2.png"
    fail "$2: its texts run into the window's edge ($right pixels at the right, $bottom at the bottom)"
  fi
}
# unclipped_windows: every window now shown and not yet looked at, checked once.
checked_windows=" "
unclipped_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name '.' 2> /dev/null); do
    [ "$id" = "$main_window" ] && continue
    case "$checked_windows" in *" $id "*) continue ;; esac
    checked_windows="$checked_windows$id "
    unclipped "$id" "$(xdotool getwindowname "$id" 2> /dev/null | tr -c 'A-Za-z0-9\n' '-')"
  done
}

# The dock area at the right of the main window: its pages lie left of a column of tabs.
# page_origin: "X Y" of the active page's top left corner, from the last snap: the page
# begins where the line along the top of the dock area's caption begins (that line runs
# from there to the window's edge; windows in front of the main window lie left of it),
# and below the page's caption.
tab_column=1256
page_origin() {
  local x y
  x="$(colours 300 64 975 1 | awk '$3 != "#9F9F9F" { start = 0; next } !start { start = $1 } END { if (start) print start + 1 }')"
  [ -n "$x" ] || return 1
  y="$(colours "$((x + 1))" 60 1 100 | awk '{ c[NR] = $3; if ($3 == "#FBFBFB" && c[NR - 1] == "#ABABAB") { print $2; exit } }')"
  [ -n "$y" ] || return 1
  echo "$x $y"
}
# page_click X Y: a click on the active page, at the place of the page's own layout.
page_click() {
  local origin
  snap
  origin="$(page_origin)" || {
    fail "dock: no page shown in the dock area"
    return 1
  }
  xdotool mousemove "$((${origin% *} + $1))" "$((${origin#* } + $2))" click 1
}
# page_unclipped NAME [SHOT]: nothing of the active page runs under the column of tabs. The
# screen looked at is kept as the step's screenshot SHOT.
page_unclipped() {
  snap "${2:-}"
  local dark
  dark="$(convert "$work/screen.ppm" -crop "5x660+$((tab_column - 8))+90" +repage -colorspace gray \
    -threshold 35% -format '%[fx:round(w*h*(1-mean))]' info: 2> /dev/null)"
  if [ "${dark:-0}" != 0 ]; then
    "$grabber" -f "$work/screen.ppm" "$shots/clipped-$1.png"
    fail "$1: the page runs under the dock area's tabs ($dark dark pixels at its right edge)"
  fi
}
# tab_mids: the middle height of each tab in sight in the dock area's column of tabs, top to
# bottom; "active Y" for the active one. The tabs are the light runs of the column, the
# active one white.
tab_mids() {
  screen_colours "$tab_column" 85 1 680 | awk '
    function tab() { if ((c == "#E4E4E4" || c == "#FBFBFB") && n > 10) print (c == "#FBFBFB" ? "active " : "") start + int(n / 2) }
    $3 != c { tab(); c = $3; start = $2; n = 0 }
    { n++ }
    END { tab() }'
}
# next_page COUNT: the page COUNT tabs further down than the active one becomes active.
next_page() {
  local y
  y="$(tab_mids | awk -v k="$1" '
    { n++; if ($1 == "active") { active = n; mid[n] = $2 } else mid[n] = $1 }
    END { if (active && mid[active + k]) print mid[active + k] }')"
  if [ -z "$y" ]; then
    fail "dock: no tab $1 tabs after the active one"
    return 1
  fi
  xdotool mousemove "$tab_column" "$y" click 1
  settled
}

# What the program sent: the emulator's log lines of received frames from a mark on.
mark() { wc -l < "$work/emulator.log"; }
frames_since() { tail -n "+$(($1 + 1))" "$work/emulator.log" | grep '^frame '; }
# The data sets on disk, newest last.
data_sets() { find "$work" -name '*.mps' -printf '%T@ %p\n' 2> /dev/null | sort -n | cut -d' ' -f2-; }
# new_set NAME BEFORE: the set file a run added (BEFORE: the list before it), or nothing.
new_set() { data_sets | grep -vxF -f <(printf '%s\n' "$2") | tail -n 1; }

# run_to_end NAME SECONDS: after START the run ends by itself with the box that says so,
# which Enter closes. False when no box came.
run_to_end() {
  local box
  box="$(wait_window 'Zelmora Control' "$2")"
  shot "$1-ended"
  if [ -z "$box" ]; then
    fail "$1: the run did not end by itself within $2 s"
    return 1
  fi
  xdotool windowactivate --sync "$box" 2> /dev/null
  xdotool key Return
  wait_gone "$box" || fail "$1: the box at the run's end did not close"
  return 0
}
# type_into X Y TEXT: an entry of the active page gets TEXT in place of its value.
type_into() {
  page_click "$1" "$2" || return
  xdotool key ctrl+a
  xdotool type --delay 20 "$3"
  xdotool key Tab
}

main_window="$(wait_window 'Zelmora control' 60)"
if [ -z "$main_window" ]; then
  shot start
  echo "the main window did not appear; the program said:"
  cat "$work/zel.log"
  exit 1
fi
# The program has opened the link: the instrument received its first frames.
until_true 30 grep -q '^frame ' "$work/emulator.log" || fail "start: the program sent the instrument nothing"

# menu_open: a menu of the main window is shown: a window of the program that the window
# manager does not frame (a menu or a tooltip), just under the menu bar at the top of the
# screen, where no tooltip shows.
menu_open() {
  local geometry at_top=$'\n''Y=([0-9]|[1-5][0-9]|60)'$'\n'
  geometry="$(xdotool search --maxdepth 1 --onlyvisible --class '^zel$' getwindowgeometry --shell %@ 2> /dev/null)"
  [[ $'\n'$geometry$'\n' =~ $at_top ]]
}
menu_closed() { ! menu_open; }
# open_menu_bar: a click on the menu bar's first title has opened its menu. On a loaded X
# server the click is now and then lost: the operator clicks again.
open_menu_bar() {
  local attempt
  for attempt in 1 2 3; do
    xdotool windowactivate --sync "$main_window" 2> /dev/null
    xdotool mousemove --window "$main_window" 12 10 click 1
    until_true 3 menu_open && return 0
  done
  return 1
}
# settled: the program has handled everything sent to it so far: a click on the menu bar,
# which comes after it, has opened a menu (then closed again).
settled() {
  open_menu_bar || return 1
  xdotool key Escape Escape
  until_true 10 menu_closed
}

# choose MENU POSITION NAME: the menu's title on the bar is found from the first one (File,
# at the bar's left end) by arrow keys; POSITION counts the menu's enabled entries from 0.
# The open menu with the entry about to be chosen is kept as NAME-menu. Returns once the
# menu has closed on the entry.
choose() {
  local menu="$1" position="$2" i keys=()
  if [ "$menu" = 0 ]; then keys+=(Down); fi
  for ((i = 0; i < menu; i++)); do keys+=(Right); done
  for ((i = 0; i < position; i++)); do keys+=(Down); done
  if ! open_menu_bar; then
    shot "$3-no-menu"
    fail "$3: a click on the menu bar opened no menu"
    return 1
  fi
  xdotool key "${keys[@]}"
  snap "$3-menu"
  # As the screen showed the open menu: a window under it keeps the menu's pixels until the
  # program draws it again (see shown).
  mv "$work/screen.ppm" "$work/menu.ppm"
  xdotool key Return
  until_true 10 menu_closed || fail "$3: the menu stayed open after its entry was picked"
}
# pick MENU POSITION NAME: choose, for an entry that opens no modal dialog: returns once the
# program has done what the entry does and drawn it.
pick() { choose "$@" && settled; }

# dialog MENU POSITION TITLE NAME CLOSE...: the entry opens a window with that title; the
# keys CLOSE (or "click X Y" inside it) close it again through its own button.
dialog() {
  local menu="$1" position="$2" title="$3" name="$4" id
  shift 4
  choose "$menu" "$position" "$name"
  id="$(wait_window "$title" 10)"
  local attempt
  for attempt in again once-more; do
    [ -z "$id" ] || break
    # On a loaded X server the click that opens the menu, or the Return that picks the
    # entry, is now and then lost: the operator closes whatever is open and picks again.
    shot "$name-not-picked"
    xdotool key Escape Escape
    until_true 10 menu_closed
    choose "$menu" "$position" "$name-$attempt"
    id="$(wait_window "$title" 10)"
  done
  shot "$name"
  if [ -z "$id" ]; then
    fail "$name: no window \"$title\" appeared"
    xdotool key Escape
    return
  fi
  unclipped "$id" "$name"
  xdotool windowactivate --sync "$id" 2> /dev/null
  if [ "$1" = click ]; then
    xdotool mousemove --window "$id" "$2" "$3" click 1
  else
    xdotool key "$@"
  fi
  wait_gone "$id" || fail "$name: \"$title\" did not close through its own button"
  shot "$name-closed"
}

# shown MENU POSITION NAME [optional]: the entry shows something: the screen changes. An
# optional entry (a window this instrument's set-up leaves out) only must not end the program.
shown() {
  snap "$3-before"
  mv "$work/screen.ppm" "$work/before.ppm"
  choose "$1" "$2" "$3"
  # What the entry shows is drawn after its menu closed: the screen is looked at until it
  # changed. The closed menu's pixels stay on the screen until the windows under it are
  # drawn again, so a screen that still shows the open menu has not changed yet.
  changed() {
    snap
    ! cmp -s "$work/before.ppm" "$work/screen.ppm" && ! cmp -s "$work/menu.ppm" "$work/screen.ppm"
  }
  if ! until_true 3 changed; then
    if [ -n "${4:-}" ]; then echo "note: $3 showed nothing"; else fail "$3: nothing appeared on the screen"; fi
  fi
  keep "$3"
  settled
  alive || fail "$3: the program ended"
  unclipped_windows
}

# The status bar's readings (from its left end: connection, pressure, barrier position,
# area, dipper position).
status_bar_y=782

# The View menu of this instrument lists nine windows; the others (the layer-by-layer and
# pump manual windows, the accessory windows, which are pages of the dock area) are not
# listed. Where more are listed, the entries are found at their places in that longer list.
# The menu's length: the highlight on its first entry, then (Up wraps) on its last.
highlight_y() {
  screen_colours 60 30 1 760 | awk '$3 == "#308CC6" { n++; s += $2 } END { if (n) print int(s / n) }'
}
# The View menu opens with its first entry lit (the File menu, open before it, has none).
first_y="" last_y=""
highlight_moved() {
  last_y="$(highlight_y)"
  [ -n "$last_y" ] && [ "$last_y" != "$first_y" ]
}
if open_menu_bar; then
  xdotool key Right
  until_true 5 highlight_moved
  first_y="$last_y" last_y=""
  xdotool key Up
  until_true 5 highlight_moved
else
  fail "start: a click on the menu bar opened no menu"
fi
shot view-menu-whole
xdotool key Escape Escape
until_true 10 menu_closed
# The program as it started (and has drawn: the menu it opened is closed again).
shot started
view_names=(experimental-setup layer-by-layer-setup manual-control deposition-feedback calibrate
  isotherm-control deposition-control dipping-control script-control)
if [ -n "$first_y" ] && [ -n "$last_y" ] && [ $((last_y - first_y)) -gt 300 ]; then
  fail "view menu: it lists the windows this instrument does not offer (about $(((last_y - first_y) / 23 + 1)) entries, not 9)"
  view_names=(experimental-setup layer-by-layer-setup manual-control lbl-manual-control pump-control
    deposition-feedback calibrate isotherm-control deposition-control dipping-control script-control)
fi
# view NAME: the View menu's position of the window.
view() {
  local i
  for i in "${!view_names[@]}"; do
    [ "${view_names[$i]}" = "$1" ] && echo "$i" && return
  done
  echo 0
}

# The calibration window reads the device's stored calibration, which is the
# demonstration trough's that the program already has, so the surface pressure of the
# clean surface stays as it was (its reading in the status bar, steady over two updates
# before, and after two updates), and File > Exit keeps that calibration in zel.ini.
part_calibration() {
choose 1 "$(view calibrate)" calibrate
calibrate="$(wait_window 'Calibrate Device' 10)"
if [ -z "$calibrate" ]; then
  fail "calibrate: no window \"Calibrate Device\" appeared"
else
  snap
  piece pressure-steady 84 "$status_bar_y" 110 16
  sleep 1.5
  snap
  piece pressure-before 84 "$status_bar_y" 110 16
  same_text pressure-steady pressure-before || echo "note: the surface pressure moved before the calibration was read"
  xdotool windowactivate --sync "$calibrate" 2> /dev/null
  # "Get calibrate from device", at the foot of the LB page: the device is asked for its
  # calibration, and the reading is looked at over the instrument's next few reports.
  from="$(mark)"
  xdotool mousemove --window "$calibrate" 98 326 click 1
  until_true 10 eval '[ -n "$(frames_since "$from")" ]' || fail "calibrate: the device was not asked for its calibration"
  sleep 2
  snap calibrate-from-device
  piece pressure-after 84 "$status_bar_y" 110 16
  same_text pressure-before pressure-after ||
    fail "calibrate: \"Get calibrate from device\" changed the surface pressure in the status bar"
  xdotool windowactivate --sync "$calibrate" 2> /dev/null
  xdotool key alt+F4
  wait_gone "$calibrate" || fail "calibrate: the window did not close"
fi
}
# After File > Exit: the calibration read back is the one zel.ini keeps.
after_exit_calibration() {
for pair in ballance.hwMin=4016 ballance.hwMax=11296; do
  kept="$(awk -F= -v k="${pair%%=*}" 'tolower($1) == tolower(k) { print $2 }' "$ini" | tr -d '\r')"
  [ "$kept" = "${pair#*=}" ] || fail "calibrate: zel.ini keeps ${pair%%=*}=${kept:-nothing}, not the demonstration's ${pair#*=}"
done
cp "$ini" "$shots/zel.ini.calibration"
}

part_menus() {
# Help: About (its OK panel, clicked), Device Info (Enter), Help (a viewer or a box).
dialog 4 2 "About" about click 170 216
dialog 4 1 "Device Info" device-info Return
# The help ships as HTML pages; without a viewer on the desktop a box says so.
[ -f "$prog/Help/index.htm" ] || fail "help: the program folder has no Help/index.htm"
if command -v xdg-open > /dev/null; then
  pick 4 0 help
  shot help
  alive || fail "help: the program ended"
else
  dialog 4 0 "Help" help Return
fi
}

part_menus_device() {
dialog 0 2 "Settings" settings Escape
# The port set-up of the device link.
dialog 2 3 "Port settings" port-settings Escape
for entry in "1 disconnect" "0 connect" "2 init-device"; do
  pick 2 "${entry%% *}" "device-${entry#* }"
  shot "device-${entry#* }"
  alive || fail "device-${entry#* }: the program ended"
done
}

part_views() {
# The views, each as the menu lists them.
shown 1 "$(view experimental-setup)" view-experimental-setup
shown 1 "$(view layer-by-layer-setup)" view-layer-by-layer-setup optional
shown 1 "$(view manual-control)" view-manual-control
shown 1 "$(view deposition-feedback)" view-deposition-feedback optional
shown 1 "$(view calibrate)" view-calibrate
}

part_views_rest() {
shown 1 "$(view isotherm-control)" view-isotherm-control
shown 1 "$(view deposition-control)" view-deposition-control optional
shown 1 "$(view dipping-control)" view-dipping-control optional
shown 1 "$(view script-control)" view-script-control optional
for entry in "0 cascade" "1 tile-horizontal" "2 tile-vertical" "3 arrange-all"; do
  pick 3 "${entry%% *}" "window-${entry#* }"
  shot "window-${entry#* }"
  alive || fail "window-${entry#* }: the program ended"
done
}

part_manual() {
# The manual window, a page of the dock area: Close moves both barriers in (each
# barrier's position changes, and the area in the status bar); Open takes both back to the
# open end, where they started (each position and the area as before).
pick 1 "$(view manual-control)" manual
snap
origin="$(page_origin)"
if [ -z "$origin" ]; then
  fail "manual: no page shown in the dock area"
else
  ox="${origin% *}" oy="${origin#* }"
  barrier_pieces() {
    snap
    piece "right-$1" $((ox + 112)) $((oy + 22)) 60 16 "left-$1" $((ox + 112)) $((oy + 138)) 60 16 \
      "area-$1" 196 "$status_bar_y" 230 16
  }
  barrier_pieces start
  keep manual
  page_unclipped manual
  page_click 43 265
  # Close runs until Stop: the readings are looked at until each has moved (the checks
  # below say which one did not).
  moved() {
    barrier_pieces closed
    ! same_text right-start right-closed && ! same_text left-start left-closed && ! same_text area-start area-closed
  }
  until_true 8 moved
  page_click 112 265
  keep manual-closed
  same_text right-start right-closed && fail "manual: Close did not move the right barrier"
  same_text left-start left-closed && fail "manual: Close did not move the left barrier"
  same_text area-start area-closed && fail "manual: the area did not follow Close"
  page_click 181 265
  # Open runs until both barriers are back at the open end, where they started: the
  # readings are looked at until they are the start's again (the checks below say which
  # one never came back).
  back() {
    barrier_pieces opened
    same_text right-start right-opened && same_text left-start left-opened && same_text area-start area-opened
  }
  until_true 8 back
  keep manual-opened
  same_text right-start right-opened || fail "manual: Open did not take the right barrier back to the open end"
  same_text left-start left-opened || fail "manual: Open did not take the left barrier back to the open end"
  same_text area-start area-opened || fail "manual: after Open the area is not the open trough's"
fi
}

part_isotherm() {
# A short isotherm in the isotherm window (its settings float it; the View menu shows it):
# START, then the box that says it is done.
isotherm="$(wait_window 'Isotherm' 0)" || {
  pick 1 "$(view isotherm-control)" isotherm
  isotherm="$(wait_window 'Isotherm' 5)"
}
if [ -z "$isotherm" ]; then
  fail "isotherm: the isotherm window is not shown"
else
  xdotool windowactivate --sync "$isotherm" 2> /dev/null
  xdotool mousemove --window "$isotherm" 58 482 click 1
  shot isotherm-running
  done_box="$(wait_window 'Zelmora Control' 120)"
  shot isotherm-completed
  if [ -z "$done_box" ]; then
    fail "isotherm: the run did not end with its box"
  else
    xdotool windowactivate --sync "$done_box" 2> /dev/null
    xdotool key Return
    wait_gone "$done_box" || fail "isotherm: the box did not close"
  fi
  shot isotherm-graph
fi
isotherm_graph
}

# The live graph ends where its table ends. Its picture as the run left it, saved by File >
# Save, must equal its picture once the graph has read its lines again, whole, from the
# table (changing the X column in its property dialog and back reloads every line); and
# the table, as the graph's text export writes it, must end at the run's target pressure.
# red_point: a point of the graph's red line (its first series) on the screen.
red_point() {
  local y
  "$grabber" "$work/find.ppm" 2> /dev/null
  # The highest row that holds red, then the first red pixel along it.
  y="$(convert "$work/find.ppm" -fill black +opaque '#FF0000' -trim -format '%Y' info: 2> /dev/null)"
  y="${y#+}"
  [ -n "$y" ] || return 0
  "$grabber" -f "$work/find.ppm" -t "1280x1+0+$y" 2> /dev/null | awk '$3 == "#FF0000" { print $1, $2; exit }'
}
# save_active FILE: File > Save on the active child window; FILE typed into the save dialog.
save_active() {
  local id
  choose 0 1 "save-$(basename "$1")"
  id="$(wait_window 'Save As' 10)"
  if [ -z "$id" ]; then
    shot "no-save-dialog"
    fail "graph: File > Save showed no save dialog for $(basename "$1")"
    xdotool key Escape
    return 1
  fi
  local attempt gone=1
  for attempt in first again once-more; do
    # On a loaded X server the dialog may not have the keyboard yet when the name is typed,
    # and the keys are lost: the operator clicks into the box and types the name again.
    xdotool windowactivate --sync "$id" 2> /dev/null
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    if wait_gone "$id"; then
      gone=0
      break
    fi
    shot "save-dialog-still-open-$attempt"
  done
  [ "$gone" = 0 ] || fail "graph: the save dialog did not close"
  until_true 5 test -s "$1" && return 0
  fail "graph: $(basename "$1") was not written"
  return 1
}
isotherm_graph() {
if [ -n "${isotherm:-}" ] && alive; then
  point="$(red_point)"
  if [ -z "$point" ]; then
    fail "graph: no graph line on the screen"
  else
    # shellcheck disable=SC2086
    xdotool mousemove $point click 1
    save_active "$work/graph-as-run.bmp"
    save_active "$work/graph-table.txt"
    # shellcheck disable=SC2086
    xdotool mousemove $point click --repeat 2 1
    properties="$(wait_window 'Graph Properties' 10)"
    shot graph-properties
    if [ -z "$properties" ]; then
      fail "graph: a double click on the graph opened no property dialog"
    else
      # The X column's box (its "Data" list): another column, then the first again. Each
      # change is awaited in the box's text (inside its frame, which focus colours); the
      # graph has reloaded its lines by then.
      read -r px py < <(xwininfo -id "$properties" 2> /dev/null |
        awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { print x, $NF }')
      data_column() {
        snap
        piece "data-$1" $((px + 16)) $((py + 250)) 150 12
      }
      list_shown() { xdotool search --maxdepth 1 --onlyvisible --class '^zel$' 2> /dev/null | grep -q .; }
      grab_drawn "$properties" "$work/properties.ppm"
      xdotool windowactivate --sync "$properties" 2> /dev/null
      xdotool mousemove --window "$properties" 100 256 click 1
      until_true 10 list_shown
      xdotool key Escape
      until_true 10 eval '! list_shown'
      data_column first
      xdotool key Down
      until_true 10 eval 'data_column other; ! same_text data-first data-other' ||
        fail "graph: the property dialog's X column did not change"
      xdotool key Up
      until_true 10 eval 'data_column again; same_text data-first data-again' ||
        fail "graph: the property dialog's X column did not go back to the first"
      settled
      shot graph-reloaded
      # shellcheck disable=SC2086
      xdotool mousemove $point click 1
      save_active "$work/graph-reloaded.bmp"
    fi
    if [ -s "$work/graph-as-run.bmp" ] && [ -s "$work/graph-reloaded.bmp" ]; then
      cp "$work/graph-as-run.bmp" "$work/graph-reloaded.bmp" "$shots/"
      # The same program wrote both the same way: the same bytes are the same pixels; only
      # pictures that differ are counted.
      differ=0
      cmp -s "$work/graph-as-run.bmp" "$work/graph-reloaded.bmp" ||
        differ="$(compare -metric AE "$work/graph-as-run.bmp" "$work/graph-reloaded.bmp" null: 2>&1 | cut -d' ' -f1)"
      [ "$differ" = 0 ] || fail "graph: the live graph differs in $differ pixels from its table read whole"
    fi
    if [ -s "$work/graph-table.txt" ]; then
      cp "$work/graph-table.txt" "$shots/"
      last="$(grep -E '^ +-?[0-9]' "$work/graph-table.txt" | tail -n 1 | awk '{print $2}')"
      awk -v p="${last:-0}" 'BEGIN {exit !(p >= 40 && p < 42)}' ||
        fail "graph: the table's last row holds ${last:-nothing} mN/m, not the run's end at 40"
    fi
  fi
fi
}

# accessories ENTRY...: the accessory windows, each "PAGES NAME X Y".
accessories() {
# The accessory windows, each a page of the dock area after the deposition page: START
# runs the process to its end, which the program records in a set file of its own.
# Each: pages after the deposition page, name, START on the page.
# The floating windows earlier steps left open (isotherm, script, calibration) are moved
# aside first, as the operator would: the wider pages (tape and rinse) reach under the
# places they opened at.
for id in $(xdotool search --onlyvisible --name '.' 2> /dev/null); do
  [ "$id" = "$main_window" ] && continue
  [ "$(xdotool getwindowname "$id" 2> /dev/null)" = Status ] && continue
  xdotool windowmove --sync "$id" 180 240 2> /dev/null
done
for entry in "$@"; do
  read -r pages name x y <<< "$entry"
  pick 1 "$(view deposition-control)" "$name-dock"
  next_page "$pages" || continue
  page_unclipped "$name" "$name-window"
  before="$(data_sets)"
  from="$(mark)"
  page_click "$x" "$y" || continue
  shot "$name-running"
  if ! run_to_end "$name" 45; then
    # Stop (where START was) ends it, so that the next window's run is its own.
    page_click "$x" "$y"
    box="$(wait_window 'Zelmora Control' 5)"
    if [ -n "$box" ]; then
      xdotool windowactivate --sync "$box" 2> /dev/null
      xdotool key Return
    fi
    shot "$name-stopped"
    continue
  fi
  frames_since "$from" | grep -q ' @.. 06 ' || fail "$name: the device was not asked to run the process"
  [ -n "$(new_set "$name" "$before")" ] || fail "$name: the run left no set file"
  alive || fail "$name: the program ended"
done
}

part_accessories() { accessories "2 tape 58 665"; }
part_accessories_second() { accessories "3 roll 58 346"; }
part_accessories_middle() { accessories "4 disk 58 454"; }
part_accessories_fourth() { accessories "5 cylinder-membrane 58 454"; }
part_accessories_rest() { accessories "6 tape-and-rinse 58 627"; }

# hex8 VALUE: a value as the frames carry it.
hex8() { printf '%08X' "$1"; }

part_deposition() {
# A Y-type deposition of one cycle on its page of the dock area: the operator types the
# pressure and the dipper's limits and ticks "Save data". The run ends by itself; the device
# was sent what was typed (35 mN/m is 11296 - 3500 balance counts, the dipper 400 steps per
# mm); the set file holds the deposition table and the register lists it; the graph shows
# its rows up to the run's end (as the graph's text export writes them).
pick 1 "$(view deposition-control)" deposition
if alive; then
  type_into 180 103 35
  type_into 68 261 50
  type_into 68 287 20
  page_click 16 409
  settled
  shot deposition-set
  page_unclipped deposition
  before="$(data_sets)"
  from="$(mark)"
  page_click 197 421
  shot deposition-running
  if run_to_end deposition 90; then
    sent="$(frames_since "$from")"
    for pair in "pressure $((11296 - 3500))" "upper-limit $((50 * 400))" "lower-limit $((20 * 400))"; do
      grep -q " $(hex8 "${pair#* }")\\\$" <<< "$sent" ||
        fail "deposition: the $(tr - ' ' <<< "${pair% *}") typed was not sent as $(hex8 "${pair#* }")"
    done
    set_file="$(new_set deposition "$before")"
    if [ -z "$set_file" ]; then
      fail "deposition: the run left no set file"
    else
      cp "$set_file" "$shots/deposition.mps"
      grep -qa 'Layer number (Z)' "$set_file" || fail "deposition: the set file $(basename "$set_file") holds no deposition table"
      grep -qaF "$(basename "$set_file")" "$prog/exp.d" 2> /dev/null ||
        fail "deposition: the register does not list $(basename "$set_file")"
    fi
    # The run's graph is the newest child window: the last of the Window menu's list.
    open_menu_bar || fail "deposition: a click on the menu bar opened no menu"
    xdotool key Right Right Right Up
    shot deposition-graph-menu
    xdotool key Return
    settled
    if save_active "$work/deposition-table.txt"; then
      cp "$work/deposition-table.txt" "$shots/"
      # Its first line (the transfer) runs into the cycle's second stroke (layers 1 to 2):
      # the rows of both strokes reached the graph. The device's last point may come a
      # little before the stroke's end, so the very end is not asked for.
      last="$(awk '/^ +[A-Za-z]/ { lines++ } lines == 1 && /^ +-?[0-9]/ { z = $1 } END { print z }' \
        "$work/deposition-table.txt")"
      awk -v z="${last:-x}" 'BEGIN {exit !(z > 1.5 && z <= 2)}' ||
        fail "deposition: the graph's transfer line ends at layer ${last:-none}, not in the second stroke (1.5 to 2)"
      # Its second line (R/Z): the 30 mm typed is the stroke the substrate area describes,
      # so the transfer ratio ends near 1.
      ratio="$(awk '/^ +[A-Za-z]/ { lines++ } lines == 2 && /^ +-?[0-9]/ { r = $2 } END { print r }' \
        "$work/deposition-table.txt")"
      awk -v r="${ratio:-x}" 'BEGIN {exit !(r >= 0.8 && r <= 1.2)}' ||
        fail "deposition: the graph's R/Z line ends at ${ratio:-none}, not near 1 (0.8 to 1.2)"
    fi
  fi
fi
}

part_dipping() {
# A dipping run on its page: one cycle between 50 and 40 mm, which the script window runs
# and records.
pick 1 "$(view dipping-control)" dipping
if alive; then
  snap dipping
  page_unclipped dipping
  before="$(data_sets)"
  from="$(mark)"
  page_click 58 429
  shot dipping-running
  if run_to_end dipping 60; then
    frames_since "$from" | grep -q ' @.. 03 ' || fail "dipping: the dipper was not moved"
    [ -n "$(new_set dipping "$before")" ] || fail "dipping: the run left no set file"
  fi
fi
}

part_script() {
# A script the operator types into the script window: recorded dipper moves down and up.
pick 1 "$(view script-control)" script
script="$(wait_window 'Script Control' 10)"
if [ -z "$script" ]; then
  fail "script: the script window is not shown"
else
  xdotool windowactivate --sync "$script" 2> /dev/null
  xdotool mousemove --window "$script" 200 150 click 1
  xdotool key ctrl+a Delete
  for line in "info Operator script" "PlateArea= 100.00" "RecordOn" "DipperSpeed= 60.00" \
    "DipperMoveDown 5.00" "Pause 1" "DipperMoveUp 5.00"; do
    xdotool type --delay 10 "$line"
    xdotool key Return
  done
  shot script-typed
  before="$(data_sets)"
  from="$(mark)"
  xdotool mousemove --window "$script" 400 372 click 1
  shot script-running
  if run_to_end script 60; then
    frames_since "$from" | grep -q ' @.. 03 ' || fail "script: the dipper was not moved"
    [ -n "$(new_set script "$before")" ] || fail "script: the run left no set file"
  fi
fi
}

# Every window as the operator meets it: docked at the dock area's width and floating at
# its own size, each shows its controls whole; each closed by the operator comes back
# without a restart: a window of the dock area goes back to its page, the others open
# again from the View menu.
# active_tab_last: the active tab is the last one, where a window that docks comes.
active_tab_last() {
  local mids
  mids="$(tab_mids)"
  [[ ${mids##*$'\n'} == "active "* ]]
}
# tabs_from_top: more tabs than the column holds scroll; its up arrow, above them, takes
# it back to the first.
tabs_from_top() {
  local i
  xdotool mousemove 1266 92 click --repeat 16 --delay 20 1
  settled
}
windows_now() { xdotool search --onlyvisible --name '.' 2> /dev/null | sort; }
# edges_clear ID NAME: nothing of the window is cut by its right or bottom edge: the last
# two columns and rows of its pixels are of one colour (a control or a group's frame cut by
# the edge would cross them).
# (The picture unclipped took of the same window just before serves.)
edges_clear() {
  local right bottom
  if [ "$grabbed" = "$1" ]; then
    cp "$work/window.ppm" "$work/whole.ppm"
  else
    grab_drawn "$1" "$work/whole.ppm" || return 0
    grabbed_edges="$(edge_measures "$work/whole.ppm")"
  fi
  # The right two columns above the bottom two rows, and those rows left of the columns.
  read -r _ _ right bottom <<< "$grabbed_edges"
  if [ "${right:-1}" != 1 ] || [ "${bottom:-1}" != 1 ]; then
    "$grabber" -f "$work/whole.ppm" "$shots/cut-$2.png"
    fail "$2: something runs into the window's edge ($right colours along the right edge, $bottom along the bottom)"
  fi
}
# to_front ID: the window in front of every other, drawn.
# (Whoever looks at it next waits until it is drawn: see grab_drawn.)
to_front() {
  xdotool windowactivate --sync "$1" 2> /dev/null
  xdotool windowraise "$1" 2> /dev/null
}
# close_window ID NAME: the operator closes the window by its frame (Alt+F4).
close_window() {
  xdotool windowactivate --sync "$1" 2> /dev/null
  xdotool key alt+F4
  wait_gone "$1" || fail "$2: the window did not close"
}
# The dock area's pages are gone through two at a time, each pair in a session of its own
# that starts from the dock area as the program opens it. The isotherm window, which floats,
# is a part of its own: closed, it adds a page at the end of the dock area.
part_windows() { every_window 0 2; }
part_windows_second() { every_window 2 2; }
part_windows_middle() { every_window 4 2; }
part_windows_fourth() { every_window 6 2; }
part_windows_fifth() { every_window 8 2; }
part_windows_rest() { every_window 10 0; }
part_windows_isotherm() { every_window_isotherm; }
part_view_windows() { view_windows; }
# close_others: the windows left open (the script and calibration windows stay on top of
# the others) go first, as the operator would close them to see the windows under them;
# the status window, which cannot be closed, keeps its corner, and the isotherm window is
# looked at in a part of its own.
close_others() {
  for id in $(windows_now); do
    [ "$id" = "$main_window" ] && continue
    title="$(xdotool getwindowname "$id" 2> /dev/null)"
    [ "$title" = Status ] || [ "$title" = Isotherm ] || close_window "$id" "every-first-$(tr -c 'A-Za-z0-9\n' '-' <<< "$title")"
  done
}
# every_window_isotherm: the isotherm window floats (its settings say so): looked at
# floating, closed, it goes to a page at the end of the dock area, looked at there.
every_window_isotherm() {
if alive; then
  close_others
  pick 1 "$(view isotherm-control)" every-isotherm
  isotherm="$(wait_window 'Isotherm' 5)"
  if [ -z "$isotherm" ]; then
    fail "every window: the isotherm window is not shown"
  else
    to_front "$isotherm"
    unclipped "$isotherm" every-isotherm-floating
    edges_clear "$isotherm" every-isotherm-floating
    close_window "$isotherm" every-isotherm
    until_true 5 active_tab_last
    if active_tab_last; then
      page_unclipped every-isotherm every-isotherm-docked
    else
      shot every-isotherm-closed
      fail "every window: the isotherm window, closed, did not go to a page of the dock area"
    fi
  fi
fi
}
# every_window FROM COUNT: the pages of the dock area from the FROM-th tab on (from 0),
# COUNT of them, or (COUNT 0) all up to the last.
every_window() {
local dock_from="$1" dock_count="$2"
if alive; then
  close_others
  # Each page of the dock area in turn: the FROM-th page is looked at docked, dragged out
  # by its tab, looked at floating, and closed; it comes back as the last page, so the rounds
  # go through every page from there until the first window comes round again (or COUNT
  # were looked at).
  looked=()
  for round in $(seq 20); do
    tabs_from_top
    mapfile -t mids < <(tab_mids)
    first="${mids[$dock_from]:-}"
    first="${first#active }"
    if [ -z "$first" ]; then
      fail "every window: round $round: the dock area shows no tab"
      break
    fi
    xdotool mousemove "$tab_column" "$first" click 1
    settled
    page_unclipped "every-page-$round" "every-page-$round-docked"
    before="$(windows_now)"
    xdotool mousemove "$tab_column" "$first" mousedown 1
    pause 0.2
    xdotool mousemove_relative -- -60 0
    pause 0.1
    xdotool mousemove_relative -- -840 120
    pause 0.1
    xdotool mouseup 1
    floating=""
    new_window() {
      floating="$(comm -13 <(echo "$before") <(windows_now) | head -n 1)"
      [ -n "$floating" ]
    }
    until_true 6 new_window
    shot "every-page-$round-floating"
    if [ -z "$floating" ]; then
      fail "every window: round $round: the first page did not float when its tab was dragged out"
      continue
    fi
    # In front, so that no window left open by an earlier step covers what is looked at.
    to_front "$floating"
    title="$(xdotool getwindowname "$floating" 2> /dev/null)"
    name="every-$(tr -c 'A-Za-z0-9\n' '-' <<< "$title")"
    # The first window come round again was looked at already.
    came_round=""
    [ "${#looked[@]}" -gt 0 ] && [ "${looked[0]}" = "$title" ] && came_round=1
    if [ -z "$came_round" ]; then
      unclipped "$floating" "$name-floating"
      edges_clear "$floating" "$name-floating"
    fi
    close_window "$floating" "$name"
    until_true 5 active_tab_last || fail "$name: closed, it did not go back to a page of the dock area"
    alive || break
    [ -n "$came_round" ] && break
    looked+=("$title")
    [ "$dock_count" -gt 0 ] && [ "${#looked[@]}" -ge "$dock_count" ] && break
  done
  echo "every window: looked at ${#looked[@]} windows of the dock area from its tab $dock_from on: ${looked[*]}"
  if [ "$dock_count" -gt 0 ]; then
    [ "${#looked[@]}" -ge "$dock_count" ] || fail "every window: ${#looked[@]} windows of the dock area came round, not the first $dock_count"
  else
    # Twelve pages as the program opens the dock area; the isotherm window's is the
    # thirteenth once it is closed (its own part).
    [ $((dock_from + ${#looked[@]})) -ge 12 ] ||
      fail "every window: ${#looked[@]} windows of the dock area came round from its tab $dock_from on, not all twelve"
  fi
fi
}
# The windows of their own that the View menu opens: closed, the menu opens them again.
view_windows() {
if alive; then
  for entry in "calibrate|Calibrate Device" "script-control|Script Control"; do
    name="${entry%%|*}" title="${entry#*|}"
    pick 1 "$(view "$name")" "every-$name"
    id="$(wait_window "$title" 10)"
    if [ -z "$id" ]; then
      fail "every window: View opened no \"$title\""
      continue
    fi
    to_front "$id"
    unclipped "$id" "every-$name"
    close_window "$id" "every-$name"
    pick 1 "$(view "$name")" "every-$name-again"
    id="$(wait_window "$title" 10)"
    shot "every-$name-again"
    if [ -z "$id" ]; then
      fail "every window: \"$title\", closed, did not come back through the View menu"
    else
      close_window "$id" "every-$name"
    fi
  done
fi
}

"part_${part//-/_}"

# File > Exit ends the process, whatever window is open, and writes the settings.
choose 0 3 exit
# The process ends once its windows closed and its settings are written; a build that
# checks for leaks then looks through its memory, which on a busy machine takes a while.
until_true 30 eval '! alive'
shot exited
if alive; then
  fail "exit: the program still runs after File > Exit"
  kill "$zel" 2> /dev/null
else
  wait "$zel"
  status=$?
  [ "$status" = 0 ] || fail "exit: the program ended with status $status"
fi
if cmp -s "$ini" "$work/zel.ini.before"; then fail "exit: zel.ini was not written"; fi
grep -qi '^UpdateStatusInterval=' "$ini" || fail "exit: zel.ini lacks the program's settings"
grep -qi '^Docked=' "$ini" || fail "exit: zel.ini lacks the windows' settings"
if [ "$part" = calibration ]; then after_exit_calibration; fi

if [ "$failures" -gt 0 ]; then
  echo "$failures step(s) failed; screenshots in $shots; the program said:"
  cat "$work/zel.log"
  exit 1
fi
echo "operator session passed; screenshots in $shots"
