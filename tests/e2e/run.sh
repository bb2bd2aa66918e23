#!/usr/bin/env bash
# Uses tomecraft.exe as a person would, from outside the process, with real X
# input on the display: makes a help file with a topic and two subjects, types
# a text into each, names the application, exits; starts again, opens the
# file, checks the caption and both texts, and opens the program's own help.
# A screenshot of each window is saved in OUT; a failed run leaves one of the
# screen as it was (e2e-failure.png), which the next run that passes removes.
# Only the windows of the program that the test started are looked at, so a
# Tomecraft that the user has open on the display is left alone: the test
# starts one such bystander first, above every other window but out of the
# way of the clicks, and checks at the end that it still runs.
#
#   run.sh TOMECRAFT_EXE PROBE_EXE HELP_TDB OUT
#
# Needs DISPLAY (an X server without a window manager) and WINEPREFIX.
set -euo pipefail

exe=$1 probe_exe=$2 help_tdb=$3 out=$4
mkdir -p "$out"
work=$(mktemp -d)
app="" bystander="" # Windows process ids
cleanup() {
  [ -n "$app" ] && probe "$app" end >/dev/null || true
  [ -n "$bystander" ] && probe "$bystander" end >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  import -window root "$out/e2e-failure.png" 2>/dev/null || true
  [ -n "$app" ] && echo "windows: $(probe "$app" windows | tr '\n' '|')" >&2
  exit 1
}

# The probe runs under Wine too; its lines end in CR LF.
probe() { wine "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }

# wait_for CAPTION: until a visible top-level window of the program has that
# caption.
wait_for() {
  local i
  for i in $(seq 1 100); do
    probe "$app" windows | grep -qxF "$1" && return 0
    sleep 0.2
  done
  fail "no window captioned \"$1\""
}

# wait_gone CAPTION
wait_gone() {
  local i
  for i in $(seq 1 100); do
    probe "$app" windows | grep -qxF "$1" || return 0
    sleep 0.2
  done
  fail "the window \"$1\" is still there"
}

# wait_focus CAPTION [CLASS]: until the keyboard focus lies in the top-level
# window of that caption (in a control of that class, when one is given), so
# that the keys typed next reach it.
wait_focus() {
  local focus i
  for i in $(seq 1 100); do
    focus=$(probe "$app" focus) || focus=""
    [ "${focus#* }" = "$1" ] && { [ $# -lt 2 ] || [ "${focus%% *}" = "$2" ]; } && return 0
    sleep 0.1
  done
  fail "the focus is not in ${2:+the $2 of }\"$1\" but in \"$focus\""
}

# menu KEYS...: presses the keys that open a menu (alt+f, or nothing after a
# right click) and waits until the menu is shown, ready for its mnemonics.
menu() {
  local i
  [ $# -gt 0 ] && xdotool key --delay 80 "$@"
  for i in $(seq 1 100); do
    probe "$app" menu && return 0
    sleep 0.1
  done
  fail "no menu opened"
}

# item_point CAPTION TEXT: the screen centre of the tree item with that text,
# waited for: the program may still be busy with the command that adds it.
item_point() {
  local point i
  for i in $(seq 1 50); do
    point=$(probe "$app" items "$1" | awk -v t="$2" '{ x = $1; y = $2; $1 = ""; $2 = ""; sub(/^  /, ""); if ($0 == t) { print x, y; exit } }')
    [ -n "$point" ] && { echo "$point"; return 0; }
    sleep 0.2
  done
  fail "no tree item \"$2\" in \"$1\""
}

# click_at X Y [BUTTON]
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click "${3:-1}"
  sleep 0.3
}

click_item() { click_at $(item_point "$1" "$2") "${3:-1}"; }

# The middle of the tree, where no item stands while it holds a few.
click_tree_space() {
  local x y
  read -r x y < <(probe "$app" point "$1" SysTreeView32 0)
  click_at "$x" "$y" "${2:-1}"
}

# Types into the window that has the keyboard focus.
type_text() { xdotool type --delay 30 "$1"; sleep 0.2; }
key() { xdotool key --delay 80 "$@"; sleep 0.3; }

# answer_prompt TITLE TEXT: the text prompt opens with the focus in its edit;
# what the edit holds is selected and typed over.
answer_prompt() {
  wait_for "$1"
  wait_focus "$1" Edit
  key End shift+Home
  type_text "$2"
  key Return
  wait_gone "$1"
}

# expect_text CAPTION CLASS N EXPECTED: what the control shows, waited for.
expect_text() {
  local got i
  for i in $(seq 1 25); do
    got=$(probe "$app" text "$1" "$2" "$3")
    [ "$got" = "$4" ] && return 0
    sleep 0.2
  done
  fail "$2 $3 of \"$1\" reads \"$got\", expected \"$4\""
}

start_app() {
  # The program inherits the probe's output: a file, never a pipe, which it
  # would hold open until it ends.
  wine "$probe_exe" start "$(winepath -w "$work")" "$(winepath -w "$exe")" </dev/null >"$work/app" 2>/dev/null ||
    fail "tomecraft.exe did not start"
  app=$(tr -d '\r' <"$work/app")
  wait_for "Tomecraft v0.1"
  # The window takes the keyboard once it has been clicked.
  click_at $(probe "$app" point "Tomecraft v0.1" msctls_statusbar32 0)
}

exit_app() {
  menu alt+f
  key x
  local i
  for i in $(seq 1 100); do
    probe "$app" running || { app=""; return 0; }
    sleep 0.2
  done
  fail "tomecraft.exe did not end after E&xit"
}

help_path=$(winepath -w "$work/help.tdb" 2>/dev/null)
first="The first subject's text."
second="The second subject, typed after the first."
app_name="Widget Works"

echo "== a Tomecraft already open"
start_app
probe "$app" aside
bystander=$app

echo "== a new help file, a topic, two subjects and their texts"
start_app
menu alt+f
key n
wait_for "Save As"
wait_focus "Save As"
type_text "${help_path%.tdb}"
key Return
wait_for "Tomecraft - Untitled"
main="Tomecraft - Untitled"

click_tree_space "$main" 3
menu
key t
answer_prompt "New Topic" "Basics"
for subject in First Second; do
  click_item "$main" Basics 3
  menu
  key s
  answer_prompt "New Subject" "$subject"
  item_point "$main" "$subject" >/dev/null
done

click_item "$main" First
click_at $(probe "$app" point "$main" Edit 0)
type_text "$first"
click_item "$main" Second
click_at $(probe "$app" point "$main" Edit 0)
type_text "$second"
click_item "$main" First
expect_text "$main" Edit 0 "$first"
click_item "$main" Second
expect_text "$main" Edit 0 "$second"

echo "== the application name"
menu alt+o
key a
answer_prompt "Set Application Name" "$app_name"
main="Tomecraft - $app_name"
wait_for "$main"
import -window root "$out/e2e-editor.png"
exit_app

echo "== the file opened again"
cp "$help_tdb" "$work/tomecraft.tdb"
start_app
menu alt+f
key o
wait_for "Open"
wait_focus "Open"
type_text "$help_path"
key Return
wait_for "$main"
expect_text "$main" msctls_statusbar32 0 "$help_path"
click_item "$main" First
expect_text "$main" Edit 0 "$first"
click_item "$main" Second
expect_text "$main" Edit 0 "$second"
import -window root "$out/e2e-reopened.png"

echo "== the program's own help"
menu alt+h
key h
viewer="Help for Tomecraft"
wait_for "$viewer"
click_item "$viewer" Overview
expect_text "$viewer" Static 0 Overview
probe "$app" text "$viewer" Edit 0 | grep -q "help file" || fail "the viewer shows no text for Overview"
import -window root "$out/e2e-viewer.png"
click_at $(probe "$app" point "$main" msctls_statusbar32 0)
wait_focus "$main"
exit_app
probe "$bystander" running || fail "the Tomecraft that was open before the test ended"
probe "$bystander" end
bystander=""
rm -f "$out/e2e-failure.png"
echo "end-to-end: every step passed; screenshots in $out"
