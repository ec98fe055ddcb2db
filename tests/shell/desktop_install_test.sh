#!/usr/bin/env bash
# The installed desktop app: `cmake --install` lays out the programs, the
# desktop entry that claims quorvix:// links, the icons and the qx that the
# app copies onto the command path when it starts.
#
#   desktop_install_test.sh BUILD_DIR
#
# The start-up part runs the installed app in a private mount namespace with
# an empty /usr/local/bin, so the machine's own is never touched; it needs
# root, unshare and a virtual display, and is skipped (77) without them.
set -uo pipefail

BUILD=$1
SKIP=77

if [ -z "${QUORVIX_INSTALL_TEST_INNER:-}" ]; then
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  PREFIX=$WORK/prefix
  failures=0
  check() {
    local what=$1
    shift
    if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
  }

  if ! cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1; then
    cat "$WORK/install.log"
    echo "FAIL - cmake --install"
    exit 1
  fi
  entry=$PREFIX/share/applications/ai.quorvix.mac.desktop
  for program in bin/quorvix bin/qx bin/quorvix-headless lib/ai.quorvix.mac/qx; do
    check "$program is installed and runs" test -x "$PREFIX/$program"
  done
  check "the shipped qx is the qx program" cmp -s "$PREFIX/bin/qx" "$PREFIX/lib/ai.quorvix.mac/qx"
  check "the icon is installed" test -s "$PREFIX/share/icons/hicolor/scalable/apps/ai.quorvix.mac.svg"
  for line in 'Name=Quorvix' 'Exec=quorvix %u' 'MimeType=x-scheme-handler/quorvix;' \
    'Icon=ai.quorvix.mac' 'Terminal=false' 'Categories=Development;Utility;'; do
    check "the desktop entry says $line" grep -qxF -- "$line" "$entry"
  done
  if command -v desktop-file-validate >/dev/null 2>&1; then
    check "the desktop entry is valid" desktop-file-validate "$entry"
  fi

  if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v xvfb-run >/dev/null ||
    ! command -v dbus-run-session >/dev/null || ! command -v xdotool >/dev/null ||
    ! unshare -m true 2>/dev/null; then
    echo "SKIP: starting the installed app needs root, unshare, xvfb-run and xdotool"
    [ "$failures" -eq 0 ] && exit $SKIP
    exit 1
  fi
  QUORVIX_INSTALL_TEST_INNER=1 unshare -m "$0" "$PREFIX" "$WORK"
  inner=$?
  [ "$failures" -eq 0 ] && [ "$inner" -eq 0 ] && echo "all install checks passed" && exit 0
  exit 1
fi

# --- inside a private mount namespace: the start-up installation of qx ---

PREFIX=$1
WORK=$2
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}

# Starts the installed app on a fresh display, waits until its page is
# drawn, quits it with Ctrl+Q in its window and leaves its standard output
# in $WORK/run.out; answers the app's exit status.
run_app() {
  xvfb-run -a dbus-run-session -- bash -c '
    export NO_AT_BRIDGE=1
    "$1" >"$2" 2>/dev/null &
    app=$!
    for _ in $(seq 1 200); do grep -q "page drawn" "$2" && break; sleep 0.1; done
    xdotool key --clearmodifiers ctrl+q
    for _ in $(seq 1 100); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
    kill $app 2>/dev/null && exit 99
    wait $app' _ "$PREFIX/bin/quorvix" "$WORK/run.out" 2>/dev/null
}
mode_of() { stat -c %a "$1"; }

export HOME=$WORK/home
unset XDG_DATA_HOME XDG_STATE_HOME
mkdir -p "$HOME"

# A writable system folder takes the tool.
mount -t tmpfs none /usr/local/bin
run_app
status=$?
check "Ctrl+Q in the window quits with status 0 (got $status)" test "$status" = 0
check "the first start installs qx into /usr/local/bin" cmp -s /usr/local/bin/qx "$PREFIX/bin/qx"
check "with mode 755 (got $(mode_of /usr/local/bin/qx))" test "$(mode_of /usr/local/bin/qx)" = 755
check "and logs one line saying where" \
  test "$(grep -c 'Installed qx CLI to /usr/local/bin/qx$' "$WORK/run.out")" = 1
check "nothing lands in the home folder" test ! -e "$HOME/.local/bin/qx"
run_app
check "a second start installs nothing and says nothing" bash -c "! grep -q 'Installed qx' '$WORK/run.out'"

# A read-only system folder hands over to the home folder.
umount /usr/local/bin
mount -t tmpfs -o ro none /usr/local/bin
run_app
check "with /usr/local/bin read-only, qx lands in ~/.local/bin" cmp -s "$HOME/.local/bin/qx" "$PREFIX/bin/qx"
check "and the line says so" grep -q "Installed qx CLI to $HOME/.local/bin/qx\$" "$WORK/run.out"
umount /usr/local/bin

[ "$failures" -eq 0 ]
