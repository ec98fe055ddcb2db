#!/usr/bin/env bash
# The desktop app as a user meets it, on a virtual X display with its own
# session bus: the window, the keys, the clipboard, the tray menu, quorvix://
# links from a second start, and quitting.
#
#   desktop_test.sh QUORVIX [SCREENSHOT_DIR]
#
# Exits 77 (skipped) when the virtual display or the X tools are missing.
set -uo pipefail

QUORVIX=$1
SHOTS=${2:-}
SKIP=77

if [ -z "${QUORVIX_DESKTOP_TEST_INNER:-}" ]; then
  for tool in xvfb-run dbus-run-session xdotool xclip xprop xwininfo jq gdbus; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit $SKIP
    fi
  done
  export QUORVIX_DESKTOP_TEST_INNER=1
  # Without key repeat (-r): on a starved machine a key's release can come
  # late enough for the server to repeat it, and one Enter runs twice.
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -r" dbus-run-session -- "$0" "$@"
fi

# --- the world the app runs in ---

WORK=$(mktemp -d)
export HOME=$WORK/home
unset XDG_DATA_HOME XDG_STATE_HOME XDG_CONFIG_HOME XDG_CACHE_HOME WAYLAND_DISPLAY
export NO_AT_BRIDGE=1  # no accessibility bus to start: quieter, quicker
DATA=$HOME/.local/share/ai.quorvix.mac/quorvix.json
LOG=$HOME/.local/state/ai.quorvix.mac/quorvix.log
mkdir -p "$(dirname "$DATA")"
# A returning user: the welcome overlay has been dismissed before.
printf '{\n  "onboarded": true\n}' >"$DATA"
# A stand-in for the user's browser and mail program, which notes every
# address it is asked to open.
OPENED=$WORK/opened.txt
mkdir -p "$HOME/.local/share/applications" "$HOME/.config"
printf '#!/bin/sh\necho "$1" >>"%s"\n' "$OPENED" >"$WORK/browser.sh"
chmod +x "$WORK/browser.sh"
printf '%s\n' '[Desktop Entry]' 'Type=Application' 'Name=Test Browser' \
  "Exec=$WORK/browser.sh %u" \
  'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;' \
  >"$HOME/.local/share/applications/test-browser.desktop"
printf '%s\n' '[Default Applications]' 'x-scheme-handler/http=test-browser.desktop' \
  'x-scheme-handler/https=test-browser.desktop' 'x-scheme-handler/mailto=test-browser.desktop' \
  >"$HOME/.config/mimeapps.list"

APP=""
cleanup() {
  [ -n "$APP" ] && kill -KILL "$APP" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

source "$(dirname "$0")/checks.sh"

window_id() { xdotool search --name '^Quorvix$' 2>/dev/null | while read -r id; do
  [ "$(xwininfo -id "$id" | awk '/Width:/ {print $2}')" -gt 100 ] && echo "$id" && break
done; }
is_viewable() { xwininfo -id "$WIN" | grep -q 'Map State: IsViewable'; }
is_hidden() { ! is_viewable; }
is_focused() { [ "$(xdotool getwindowfocus)" = "$WIN" ]; }
is_shown_and_focused() { is_viewable && is_focused; }
app_alive() { kill -0 "$APP" 2>/dev/null; }
log_has() { grep -qF -- "$1" "$WORK/out.log"; }
# True once the data file's history holds an entry with command $1.
history_has() { jq -e --arg c "$1" 'any(.history[]?; .command == $c)' "$DATA" >/dev/null 2>&1; }
# True once the history holds an entry whose command begins with $1 (a long
# command is kept as its beginning beside the data file).
history_has_prefix() {
  jq -e --arg c "$1" 'any(.history[]?; (.command // "") | startswith($c))' "$DATA" >/dev/null 2>&1
}
clipboard_is() { [ "$(timeout 20 xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
screenshot() { [ -n "$SHOTS" ] && import -window root "$SHOTS/$1" 2>/dev/null; }

# --- without a display: a plain failure, on standard error ---

env -u DISPLAY -u WAYLAND_DISPLAY "$QUORVIX" >"$WORK/bare.out" 2>"$WORK/bare.err"
bare_status=$?
check "without a display, start-up fails with status 1 (got $bare_status)" test "$bare_status" = 1
check "and says so on standard error alone" bash -c "[ ! -s '$WORK/bare.out' ] &&
  grep -q 'running the application failed: cannot open the display' '$WORK/bare.err'"

# --- with none running, --hide starts nothing ---

timeout 20 "$QUORVIX" --hide >"$WORK/hide.log" 2>&1
hide_status=$?
check "quorvix --hide with no app running ends with 0 (got $hide_status)" test "$hide_status" = 0
check "and leaves no app running" bash -c "! pgrep -f '^$QUORVIX' >/dev/null"

# --- start-up: the window (--toggle with none running starts it shown) ---

"$QUORVIX" --toggle >"$WORK/out.log" 2>"$WORK/err.log" &
APP=$!
if ! within 20 log_has "Launcher page drawn"; then
  fail "the page is drawn after start"
  cat "$WORK/out.log" "$WORK/err.log"
  exit 1
fi
WIN=$(window_id)
check "one main window titled Quorvix" test -n "$WIN"

geometry=$(xwininfo -id "$WIN")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
check "the window is 720 x 520 (got ${width} x ${height})" test "$width x $height" = "720 x 520"
check "the window is centred (got ${left},${top})" test "$left,$top" = "280,252"
check "the window is shown and has the focus" within 5 is_shown_and_focused
check "the window stays above others" bash -c "xprop -id $WIN _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"
# Motif hints: flags, functions, decorations, ... ; flag 2 says decorations
# are given, and they are none.
hints=$(xprop -id "$WIN" _MOTIF_WM_HINTS)
check "the window has no system title bar or frame ($hints)" \
  bash -c "grep -Eq '= 0x2, 0x0, 0x0' <<<'$hints'"
# A press on the title bar's free part drags the window along.
position() { xwininfo -id "$WIN" | awk '/Absolute upper-left X:/ { x = $4 }
  /Absolute upper-left Y:/ { y = $4 } END { print x "," y }'; }
moved() { [ "$(position)" = "380,312" ]; }
xdotool mousemove --window "$WIN" 400 20 mousedown 1 sleep 0.2 mousemove_relative 60 40 \
  sleep 0.2 mousemove_relative 40 20 sleep 0.2 mouseup 1
check "dragging the title bar moves the window by as much as the pointer" within 3 moved
check "the resource folder is missing in the build tree, so nothing installs qx" \
  bash -c "! grep -q 'Installed qx CLI' '$WORK/out.log'"
screenshot desktop-start.png

# --- closing only hides ---

xdotool key --clearmodifiers ctrl+w
check "Ctrl+W hides the window" within 5 is_hidden
check "the app lives on after Ctrl+W" app_alive

# --- the global shortcut toggles ---

xdotool key super+shift+space
check "Super+Shift+Space shows and focuses the hidden window" within 5 is_shown_and_focused
xdotool key super+shift+space
check "Super+Shift+Space again hides it" within 5 is_hidden
xdotool key super+shift+space
check "and a third press shows it again" within 5 is_shown_and_focused

# --- quorvix --toggle, --hide and --show reach the running app ---

# Runs `quorvix ARGS` as a second start; true when it ends with 0.
ask() { timeout 20 "$QUORVIX" "$@" >>"$WORK/asks.log" 2>&1; }
check "a second quorvix --toggle ends with 0" ask --toggle
check "and hides the shown window" within 5 is_hidden
check "a third quorvix --toggle ends with 0" ask --toggle
check "and shows it again, focused" within 5 is_shown_and_focused
ask --hide
check "quorvix --hide hides it" within 5 is_hidden
ask --hide
check "and again keeps it hidden" is_hidden
ask --show
check "quorvix --show shows it" within 5 is_shown_and_focused
ask --show
check "and again keeps it shown" is_shown_and_focused
check "only one app runs after the requests" test "$(pgrep -c -f "^$QUORVIX")" -le 1

# --- a pasted token is decoded, and Enter copies its payload ---

b64url() { base64 -w0 | tr '+/' '-_' | tr -d '='; }
header=$(printf '{"alg":"HS256","typ":"JWT"}' | b64url)
payload=$(printf '{"sub":"desk-42","name":"Ada","admin":true}' | b64url)
token="$header.$payload.c2lnbmF0dXJl"
printf '%s' "$token" | xclip -selection clipboard
within 2 clipboard_is "$token"
xdotool key --clearmodifiers ctrl+v
check "the pasted token runs by itself and lands in the history" within 10 history_has "$token"
xdotool key --clearmodifiers Return
expected_payload=$'{\n  "sub": "desk-42",\n  "name": "Ada",\n  "admin": true\n}'
check "Enter puts the payload's JSON on the system clipboard" within 5 clipboard_is "$expected_payload"
screenshot desktop-jwt.png

# --- a 20 MB paste runs, and the window keeps answering keys ---

# One line of JSON, as a document copied from a log or a response.
awk 'BEGIN { printf "["; for (i = 0; i < 360000; i++) { if (i) printf ",";
  printf "{\"id\":%d,\"name\":\"item %d\",\"tags\":[\"alpha\",\"beta\"]}", i, i }
  printf "]" }' >"$WORK/big.json"
big_bytes=$(stat -c %s "$WORK/big.json")
# A reader that gets no answer from the clipboard's owner would wait for ever.
clipboard_bytes_are() { [ "$(timeout 20 xclip -o -selection clipboard 2>/dev/null | wc -c)" = "$1" ]; }
clipboard_begins() { [ "$(timeout 20 xclip -o -selection clipboard 2>/dev/null | head -c ${#1})" = "$1" ]; }
xdotool key --clearmodifiers Escape Escape
echo "# the big paste: clipboard set at $(date +%T)"
xclip -selection clipboard <"$WORK/big.json"
within 10 clipboard_bytes_are "$big_bytes"
pasted_at=$(date +%s%N)
echo "# the big paste: Ctrl+V at $(date +%T)"
xdotool key --clearmodifiers ctrl+v
check "the $((big_bytes / 1000000)) MB paste runs by itself and lands in the history" \
  within 60 history_has_prefix '[{"id":0,"name":"item 0"'
xdotool key --clearmodifiers Return
check "Enter puts its formatted JSON on the clipboard ($((($(date +%s%N) - pasted_at) / 1000000)) ms after the paste)" \
  within 60 clipboard_begins $'[\n  {\n    "id": 0,\n    "name": "item 0",'
screenshot desktop-big-paste.png
# Escape clears the result, then the text; what is typed next runs alone.
xdotool key --clearmodifiers Escape Escape
xdotool type --delay 20 'b64 hi'
xdotool key --clearmodifiers Return
sleep 1
xdotool key --clearmodifiers Return
check "after Escape the window answers the next command" within 15 clipboard_is "aGk="
sleep 2
check "and the app still runs" app_alive
# The app answers a paste of its own copy itself, not through the server.
xdotool key --clearmodifiers Escape Escape
xdotool type --delay 20 'url '
xdotool key --clearmodifiers ctrl+v Return
check "its own copy pastes back whole" within 15 history_has_prefix 'url aGk='

# --- keys pressed right after a paste act after it ---

# A text that runs only on Enter, copied anew: the app is still reading it
# when Ctrl+V and Enter arrive, and Enter must run the line with the paste,
# not the bare tool name.
awk 'BEGIN { for (i = 0; i < 600000; i++) printf "line %d of the copied notes\n", i }' >"$WORK/notes.txt"
xdotool key --clearmodifiers Escape Escape
xdotool type --delay 20 'b64 '
xclip -selection clipboard <"$WORK/notes.txt"
xdotool key --clearmodifiers ctrl+v Return
check "Enter right after a $(($(stat -c %s "$WORK/notes.txt") / 1000000)) MB paste runs the line with it" \
  within 60 history_has_prefix $'b64 line 0 of the copied notes\nline 1'
# Its result is one line of 26 MB, drawn only up to a length: laid out
# whole, it held the window for over a minute. Ctrl+L clears it all, with
# no regard to how far the run and its drawing have come.
xdotool key --clearmodifiers ctrl+l
xdotool type --delay 20 'b64 ok'
xdotool key --clearmodifiers Return
sleep 1
xdotool key --clearmodifiers Return
check "after a result of one line of megabytes the window answers the next command" \
  within 30 clipboard_is "b2s="

# --- a second start hands its link to the first, which stays hidden ---

xdotool key --clearmodifiers ctrl+w
within 5 is_hidden
second_started=$(date +%s%N)
timeout 20 "$QUORVIX" 'quorvix://json?q=%5B1%2C2%5D' >"$WORK/second.log" 2>&1
second_status=$?
second_ms=$((($(date +%s%N) - second_started) / 1000000))
check "the second start hands over and ends with 0 (got $second_status after ${second_ms} ms)" \
  test "$second_status" = 0
check "the link runs json [1,2] in the first instance" within 10 history_has "json [1,2]"
check "the link leaves the window hidden" is_hidden
check "only one app runs" test "$(pgrep -c -f "^$QUORVIX\$")" -le 1
timeout 20 "$QUORVIX" >/dev/null 2>&1
again_status=$?
check "starting it again without a link ends with 0 (got $again_status)" test "$again_status" = 0
check "and shows nothing" is_hidden

# --- the window shown again for what follows ---

xdotool key super+shift+space
within 5 is_shown_and_focused

# --- links in a result open in the browser, never in the window ---

xdotool key --clearmodifiers ctrl+l
markdown='/md [site](https://example.com/a) and [mail](mailto:ada@example.com)'
xdotool type --delay 5 "$markdown"
sleep 0.3
xdotool key Return
within 10 history_has "$markdown"
sleep 0.5  # drawn on the page's next frame
# The rendered text "site and mail" begins the result panel's first line.
xdotool mousemove --window "$WIN" 242 190 click 1
sleep 0.3
xdotool mousemove --window "$WIN" 290 190 click 1
opened() { [ "$(cat "$OPENED" 2>/dev/null)" = $'https://example.com/a\nmailto:ada@example.com' ]; }
check "a web link and a mail link open in the default programs" within 10 opened
screenshot desktop-markdown.png
check "and the window stays on the page, focused" is_shown_and_focused

# --- quitting from the tray menu ---

menu=/org/ayatana/NotificationItem/ai_quorvix_mac/Menu
layout=$(gdbus call --session --dest ai.quorvix.mac --object-path $menu \
  --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' 2>&1)
check "the tray menu offers Show Quorvix then Quit Quorvix" \
  bash -c "grep -Eq \"'Show Quorvix'.*'Quit Quorvix'\" <<<\"\$1\"" _ "$layout"
quit_id=$(grep -oE "\(([0-9]+), \{[^}]*'label': <'Quit Quorvix'>" <<<"$layout" | grep -oE '^\([0-9]+' | tr -d '(')
show_id=$(grep -oE "\(([0-9]+), \{[^}]*'label': <'Show Quorvix'>" <<<"$layout" | grep -oE '^\([0-9]+' | tr -d '(')

xdotool key --clearmodifiers ctrl+w
within 5 is_hidden
gdbus call --session --dest ai.quorvix.mac --object-path $menu \
  --method com.canonical.dbusmenu.Event -- "${show_id:-0}" clicked '<0>' 0 >/dev/null 2>&1
check "Show Quorvix brings the hidden window back, focused" within 5 is_shown_and_focused

# Another program already holding the shortcut stops a start: a second
# app on its own session bus (so it does not hand over) cannot grab it.
HOME=$WORK/other dbus-run-session -- timeout 30 "$QUORVIX" >"$WORK/taken.out" 2>"$WORK/taken.err"
taken_status=$?
check "with the shortcut taken, start-up fails with status 1 (got $taken_status)" \
  test "$taken_status" = 1
check "and says that running the application failed" \
  grep -q "running the application failed: .*Super+Shift+Space" "$WORK/taken.err"

xdotool key --clearmodifiers ctrl+w
within 5 is_hidden
gdbus call --session --dest ai.quorvix.mac --object-path $menu \
  --method com.canonical.dbusmenu.Event -- "${quit_id:-0}" clicked '<0>' 0 >/dev/null 2>&1
exited() { ! app_alive; }
within 10 exited
wait "$APP"
status=$?
APP=""
check "Quit Quorvix ends the hidden app with status 0 (got $status)" test "$status" = 0
check "the data file is whole JSON with every run (got: $(jq -c '[.history[].command[0:12]]' "$DATA" 2>&1))" \
  bash -c "jq -e '(.history | length) >= 5 and .onboarded == true' '$DATA' >/dev/null"
check "the log file holds what standard output showed" \
  bash -c "grep -q 'Launcher page drawn' '$LOG'"

# --- a start from the login autostart entry: hidden until summoned ---

menu_ready() {
  gdbus call --session --dest ai.quorvix.mac --object-path $menu \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' >/dev/null 2>&1
}
no_window_shown() {
  local id
  for id in $(xdotool search --name '^Quorvix$' 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' && return 1
  done
  return 0
}
"$QUORVIX" --hidden >"$WORK/hidden.log" 2>&1 &
APP=$!
check "quorvix --hidden starts with its tray menu ready" within 20 menu_ready
sleep 1  # time enough for a window to show, were one to
check "and no window shown" no_window_shown
summoned=$(date +%s%N)
ask --toggle
WIN=""
shown() { WIN=$(window_id) && [ -n "$WIN" ] && is_viewable; }
within 10 shown
summon_ms=$((($(date +%s%N) - summoned) / 1000000))
check "quorvix --toggle then shows the window (after ${summon_ms} ms)" shown
check "focused" within 5 is_focused
ask --toggle
check "and a second --toggle hides it" within 5 is_hidden
kill -TERM "$APP"
wait "$APP"
status=$?
APP=""
check "SIGTERM ends the hidden-started app with status 0 (got $status)" test "$status" = 0

if [ "$failures" -gt 0 ]; then
  echo "--- app output"
  cat "$WORK/out.log" "$WORK/err.log"
  echo "$failures check(s) failed"
  exit 1
fi
echo "all desktop checks passed"
