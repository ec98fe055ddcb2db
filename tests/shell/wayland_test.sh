#!/usr/bin/env bash
# The desktop app on a headless Wayland compositor (sway) with its own
# session bus and no desktop portal: start-up, keys, the Wayland clipboard,
# hiding, --toggle, links from a second start and the window's place; then
# with a stand-in for a desktop portal that has global shortcuts.
#
#   wayland_test.sh QUORVIX [SCREENSHOT_DIR [PORTAL_STANDIN]]
#
# sway refuses to run as root, so a root caller runs the checks as an
# unprivileged user (created when missing) with a runtime folder of its own.
# Exits 77 (skipped) when the compositor or the Wayland tools are missing.
set -uo pipefail

QUORVIX=$1
SHOTS=${2:-}
STANDIN=${3:-}
SKIP=77
TEST_USER=quorvix-test

if [ -z "${QUORVIX_WAYLAND_TEST_INNER:-}" ]; then
  for tool in sway swaymsg wtype wl-copy wl-paste grim convert dbus-run-session jq; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit $SKIP
    fi
  done
  source "$(dirname "$0")/wayland_session.sh"
  unprivileged_work "$TEST_USER" shots bin || exit 1
  # The checks and the programs run from copies the user can reach
  # wherever the build lies (a home folder is often closed to others).
  cp "$0" "$(dirname "$0")/checks.sh" "$(dirname "$0")/wayland_session.sh" "$QUORVIX" "$WORK/bin/"
  [ -n "$STANDIN" ] && cp "$STANDIN" "$WORK/bin/"
  [ "$(id -u)" -eq 0 ] && chown -R "$TEST_USER:" "$WORK"
  "${as_user[@]}" env -i PATH="$PATH" LANG=C.UTF-8 HOME="$WORK/home" \
    XDG_RUNTIME_DIR="$WORK/runtime" WORK="$WORK" QUORVIX_WAYLAND_TEST_INNER=1 \
    dbus-run-session -- "$WORK/bin/$(basename "$0")" "$WORK/bin/$(basename "$QUORVIX")" "$SHOTS" \
    ${STANDIN:+"$WORK/bin/$(basename "$STANDIN")"}
  status=$?
  [ -n "$SHOTS" ] && cp "$WORK"/shots/*.png "$SHOTS"/ 2>/dev/null
  rm -rf "$WORK"
  exit $status
fi

# --- the compositor ---

SWAY=""
APP=""
PORTAL=""
cleanup() {
  [ -n "$APP" ] && kill -KILL "$APP" 2>/dev/null
  [ -n "$PORTAL" ] && kill "$PORTAL" 2>/dev/null
  [ -n "$SWAY" ] && kill "$SWAY" 2>/dev/null
}
trap cleanup EXIT

source "$(dirname "$0")/checks.sh"
source "$(dirname "$0")/wayland_session.sh"

if ! start_sway; then
  echo "sway did not start:"
  cat "$WORK/sway.log"
  exit 1
fi

# --- the world the app runs in ---

DATA=$HOME/.local/share/ai.quorvix.mac/quorvix.json
mkdir -p "$(dirname "$DATA")"
# A returning user: the welcome overlay has been dismissed before.
printf '{\n  "onboarded": true\n}' >"$DATA"

app_alive() { kill -0 "$APP" 2>/dev/null; }
log_has() { grep -qF -- "$1" "$WORK/out.log"; }
history_has() { jq -e --arg c "$1" 'any(.history[]?; .command == $c)' "$DATA" >/dev/null 2>&1; }
lacks_history() { ! history_has "$1"; }
clipboard_is() { [ "$(wl-paste -n 2>/dev/null)" = "$1" ]; }
# The screen as the compositor draws it; nothing of ours is shown when it
# holds a single colour (sway's bare background).
grab() { grim "$WORK/screen.png" 2>/dev/null; }
colours() { grab && convert "$WORK/screen.png" -format '%k' info: 2>/dev/null; }
is_shown() { [ "$(colours)" -gt 1 ]; }
is_hidden() { [ "$(colours)" = 1 ]; }
# The rectangle of what is drawn over the background: WIDTHxHEIGHT+X+Y.
drawn_area() { grab && convert "$WORK/screen.png" -trim -format '%wx%h%X%Y' info: 2>/dev/null; }
output_size() { swaymsg -t get_outputs -r | jq -r '.[0].rect | "\(.width)x\(.height)"'; }
# Each wtype is a new virtual keyboard, whose keymap the focused window
# must take before the first key means anything: a pause comes first.
key() { wtype -s 300 "$@"; }
# ctrl KEY CODE: Ctrl+KEY, where CODE is KEY's position on a keyboard (its
# Linux key code). The page takes its shortcuts by position, as a person's
# keyboard reports it, but wtype numbers the keys of its keymap in the
# order they are first typed; so keys that type nothing fill the places
# before KEY's.
FILLERS=(XF86Launch0 XF86Launch1 XF86Launch2 XF86Launch3 XF86Launch4 XF86Launch5 XF86Launch6
  XF86Launch7 XF86Launch8 XF86Launch9 XF86LaunchA XF86LaunchB XF86LaunchC XF86LaunchD
  XF86LaunchE XF86LaunchF F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24 F25 F26 F27 F28 F29
  F30 F31 F32 F33 F34 F35)
ctrl() {
  local args=() i
  for ((i = 0; i < $2 - 1; i++)); do args+=(-P "${FILLERS[i]}" -p "${FILLERS[i]}"); done
  wtype -s 300 "${args[@]}" -M ctrl -k "$1" -m ctrl
}
KEY_W=17
KEY_L=38
outside_tree() { ! swaymsg -t get_tree -r | jq -e --argjson p "$APP" '.. | objects | select(.pid? == $p)' >/dev/null; }
ask() { timeout 20 "$QUORVIX" "$@" >>"$WORK/asks.log" 2>&1; }
shot() { cp "$WORK/screen.png" "$WORK/shots/$1" 2>/dev/null; }

# --- start-up with no desktop portal ---

# The probe tells what the window shows (SIGUSR2, once it is shown).
QUORVIX_TEST_VISIBLE_TEXT_FILE=$WORK/seen.json "$QUORVIX" >"$WORK/out.log" 2>"$WORK/err.log" &
APP=$!
if ! within 30 log_has "Launcher page drawn"; then
  fail "the page is drawn after start"
  cat "$WORK/out.log" "$WORK/err.log"
  exit 1
fi
check "with no desktop portal the app keeps running" holds 2 app_alive
check "its log says how to bind quorvix --toggle" log_has 'bind the command `quorvix --toggle`'
check "the window is shown" within 10 is_shown
# An overlay layer surface: above every window, outside sway's tree of
# tiled and floating windows, centred by the compositor.
output=$(output_size)
area=$(drawn_area)
shot wayland-start.png
check "the window is 720 x 520 and centred on the ${output} output (drawn: $area)" \
  test "$area" = "720x520+$(((${output%x*} - 720) / 2))+$(((${output#*x} - 520) / 2))"
check "as an overlay, not one of sway's windows" outside_tree

# --- keys reach the shown window; Enter twice copies the result ---

key 'b64 hello'
key -k Return
check "a typed b64 hello runs" within 10 history_has "b64 hello"
key -k Return
check "and Enter puts aGVsbG8= on the Wayland clipboard" within 5 clipboard_is "aGVsbG8="
grab && shot wayland-b64.png
check "which stays there" holds 2 clipboard_is "aGVsbG8="
# The app answers a paste of its own copy itself; once another program has
# copied, a paste is that program's text.
paste() { wtype -s 300 -M ctrl -k v -m ctrl; }
ctrl l $KEY_L
key 'url '
paste
key -k Return
check "its own copy pastes back whole" within 10 history_has "url aGVsbG8="
wl-copy 'fromElsewhere'
ctrl l $KEY_L
key 'url '
paste
key -k Return
check "another program's later copy pastes in its place" within 10 history_has "url fromElsewhere"

# --- Ctrl+W hides; keys typed then reach nothing of it ---

ctrl w $KEY_W
check "Ctrl+W hides the window" within 5 is_hidden
key 'b64 unseen'
key -k Return
check "keys typed while hidden reach nothing of it" holds 2 lacks_history "b64 unseen"
check "the app lives on after Ctrl+W" holds 2 app_alive

# --- quorvix --toggle shows it with the keyboard focus, again hides it ---

check "quorvix --toggle ends with 0" ask --toggle
check "and shows the window" within 5 is_shown
ctrl l $KEY_L
key 'b64 focus'
key -k Return
check "which holds the keyboard focus" within 10 history_has "b64 focus"
check "a second quorvix --toggle ends with 0" ask --toggle
check "and hides it" within 5 is_hidden
check "which stays hidden" holds 2 is_hidden

# --- the clipboard: a copy made while hidden is picked up when focused ---

# The clipboard list's first row, in the sidebar, as drawn; there is no way
# to read the list but to look at it.
first_clip_row() { grab && convert "$WORK/screen.png" -crop 180x22+290+175 rgb:- | md5sum; }
check "quorvix --toggle shows it again" ask --toggle
within 5 is_shown
key -P XF86Launch0 -p XF86Launch0
sleep 1.5  # the clipboard is looked at once a second
row_before=$(first_clip_row)
ask --toggle
within 5 is_hidden
# sway offers the clipboard only to the window with the keyboard focus.
wl-copy '{"copied":"while hidden"}'
ask --toggle
within 5 is_shown
# The seat has a keyboard only while wtype types; a key that types nothing
# brings the focus a person's keyboard would.
key -P XF86Launch0 -p XF86Launch0
row_changed() { [ "$(first_clip_row)" != "$row_before" ]; }
check "a text copied while hidden tops the clipboard list within a second of the focus" \
  within 2 row_changed
shot wayland-clipboard.png
ask --toggle
within 5 is_hidden

# --- a copy of megabytes pasted with Ctrl+V ---

# shows JQ_FILTER: what the window shows passes the filter.
shows() {
  rm -f "$WORK/seen.json"
  kill -USR2 "$APP"
  within 10 jq -e "$1" "$WORK/seen.json" >/dev/null 2>&1
}
# One line of JSON, 15 MB, copied in another program while the window is
# shown, and pasted.
BIG=$WORK/big.json
awk 'BEGIN { printf "["; for (i = 0; i < 250000; i++) printf "%s{\"id\":%d,\"name\":\"item %d\",\"tags\":[\"alpha\",\"beta\"]}", (i ? "," : ""), i, i; printf "]" }' >"$BIG"
ask --toggle
within 5 is_shown
ctrl l $KEY_L
wl-copy <"$BIG"
paste
check "a 15 MB copy pasted with Ctrl+V shows its formatted result" \
  within 20 shows '.text | contains("\"name\": \"item 0\"")'
check "the box shows the text's beginning" shows '.box | startswith("[{\"id\":0,")'
key -k Return
all_of_result_copied() { [ "$(wl-paste -n 2>/dev/null | md5sum)" = "$(jq . "$BIG" | head -c -1 | md5sum)" ]; }
check "Enter copies all of the formatted result" within 20 all_of_result_copied
# The app serves the copy from a source of its own, which marks its offers
# with a type of its own; the toolkit's would not.
offered_by_the_app() { wl-paste -l 2>/dev/null | grep -q '^application/x-quorvix-copy;'; }
check "which the app offers itself, not through the toolkit" offered_by_the_app
# A reader that stops taking the text halfway (its pipe closed under the
# writer) must not end the app.
wl-paste -n 2>/dev/null | head -c 100000 >/dev/null
check "a reader that stops halfway leaves the app running" holds 2 app_alive
check "and the next paste still has all of it" all_of_result_copied
ask --toggle
within 5 is_hidden

# --- a second start hands its link over ---

timeout 20 "$QUORVIX" 'quorvix://json?q=%5B1%2C2%5D' >"$WORK/second.log" 2>&1
second_status=$?
check "a second start with a link ends with 0 (got $second_status)" test "$second_status" = 0
check "the first instance runs json [1,2]" within 10 history_has "json [1,2]"
check "only one app runs" test "$(pgrep -c -x -u "$(id -u)" quorvix)" = 1
check "and it lives on" holds 2 app_alive

stop_app() {
  kill -TERM "$APP" 2>/dev/null
  wait "$APP" 2>/dev/null
  APP=""
}
stop_app

# --- with a desktop portal that offers global shortcuts ---

# start_portal MODE [TRIGGER]: the stand-in on this session bus, ready.
start_portal() {
  "$STANDIN" "$@" >"$WORK/portal.log" 2>&1 &
  PORTAL=$!
  within 10 grep -qx ready "$WORK/portal.log"
}
portal_said() { grep -qxF -- "$1" "$WORK/portal.log"; }
press() { kill -USR1 "$PORTAL"; }
# start_app NAME: the app, started hidden as from the login autostart entry.
start_app() {
  "$QUORVIX" --hidden >"$WORK/$1.log" 2>&1 &
  APP=$!
}
app_log_has() { grep -qF -- "$2" "$WORK/$1.log"; }

if [ -n "$STANDIN" ]; then
  # The user chose Ctrl+Alt+K in the desktop's settings; the portal says so.
  check "the stand-in portal starts" start_portal grant "Ctrl+Alt+K"
  start_app bound
  check "the app asks the portal for a session" within 20 bash -c \
    "grep -q '^CreateSession /org/freedesktop/portal/desktop/session/' '$WORK/portal.log'"
  check "and to bind Super+Shift+Space" within 10 portal_said "BindShortcuts toggle-window LOGO+SHIFT+space"
  check "the app keeps the user's own key" within 10 app_log_has bound "Global shortcut: Ctrl+Alt+K"
  check "and starts hidden" holds 2 is_hidden
  press
  check "the portal's activation shows the window" within 5 is_shown
  ctrl l $KEY_L
  key 'b64 portal'
  key -k Return
  check "with the keyboard focus" within 10 history_has "b64 portal"
  press
  check "and the next hides it" within 5 is_hidden
  check "which stays hidden" holds 2 is_hidden
  kill -TERM "$PORTAL"
  wait "$PORTAL" 2>/dev/null
  PORTAL=""
  check "when the portal goes away the app says so" within 5 app_log_has bound \
    'the global shortcut is gone (the desktop portal went away); to summon Quorvix, bind'
  check "and lives on" holds 2 app_alive
  check "quorvix --toggle still shows it" ask --toggle
  check "shown" within 5 is_shown
  stop_app

  start_portal refuse
  # A new user this time: the welcome overlay names the command to bind.
  printf '{}' >"$DATA"
  start_app refused
  check "a portal that refuses the binding: the app runs" within 20 app_log_has refused \
    "BindShortcuts: refused by the portal); to summon Quorvix, bind"
  check "and keeps running" holds 2 app_alive
  ask --toggle
  within 5 is_shown
  sleep 1
  grab && shot wayland-welcome.png
  stop_app
  kill -TERM "$PORTAL"
  wait "$PORTAL" 2>/dev/null

  start_portal unbound
  timeout 60 "$QUORVIX" --hidden >"$WORK/unbound.out" 2>"$WORK/unbound.err"
  unbound_status=$?
  kill -TERM "$PORTAL"
  wait "$PORTAL" 2>/dev/null
  PORTAL=""
  check "a portal that leaves the shortcut unbound stops start-up (status $unbound_status)" \
    test "$unbound_status" = 1
  check "and says why" grep -q "running the application failed: .*left Super+Shift+Space unbound" \
    "$WORK/unbound.err"
fi

if [ "$failures" -gt 0 ]; then
  echo "--- app output"
  cat "$WORK/out.log" "$WORK/err.log"
  echo "$failures check(s) failed"
  exit 1
fi
echo "all Wayland checks passed"
