# Shared by the Wayland test and bench (sourced): a work folder that an
# unprivileged user can use, and sway on it without a screen.

# unprivileged_work USER SUBDIR...: makes $WORK (mode 755) with a runtime
# folder of mode 0700, a home and the SUBDIRs, and leaves in `as_user` what
# runs a command as USER (created when missing) when the caller is root:
# sway refuses to run as root.
unprivileged_work() {
  local user=$1 dir
  shift
  WORK=$(mktemp -d)
  chmod 755 "$WORK"
  mkdir -p "$WORK/runtime" "$WORK/home"
  for dir in "$@"; do mkdir -p "$WORK/$dir"; done
  chmod 700 "$WORK/runtime"
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    if ! id "$user" >/dev/null 2>&1; then
      useradd --no-create-home --user-group --shell /usr/sbin/nologin "$user" || return 1
    fi
    as_user=(runuser -u "$user" --)
  fi
}

# start_sway: sway without a screen, its pid in SWAY, its sockets in
# WAYLAND_DISPLAY and SWAYSOCK; false when no socket came within 20 s (what
# it said is in $WORK/sway.log).
start_sway() {
  export NO_AT_BRIDGE=1
  export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
  sway -c /dev/null >"$WORK/sway.log" 2>&1 &
  SWAY=$!
  local socket="" deadline=$((SECONDS + 20))
  while [ -z "$socket" ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
    socket=$(ls "$XDG_RUNTIME_DIR" 2>/dev/null | grep -E '^wayland-[0-9]+$' | head -1)
  done
  [ -n "$socket" ] || return 1
  export WAYLAND_DISPLAY=$socket
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -1)
  export SWAYSOCK
  unset DISPLAY
}
