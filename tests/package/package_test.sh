#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from this build,
# checked by lintian, installed with dpkg into a throwaway root (never the
# machine's own /usr), used from there (qx on PATH, its manual page, bash
# completion with a user alias, the desktop entry) and removed again,
# leaving nothing behind.
#
#   package_test.sh BUILD_DIR
#
# Exits 77 (skipped) where cpack, dpkg, lintian or bash-completion's tools
# are missing, or when not root (dpkg installs into a root as root only).
set -uo pipefail

BUILD=$1
SKIP=77
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps lintian desktop-file-validate \
  update-desktop-database man; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit $SKIP; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing into a throwaway root needs root"; exit $SKIP; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok   - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}

# --- the package ---

if ! cpack --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1; then
  cat "$WORK/cpack.log"
  echo "FAIL - cpack made no package"
  exit 1
fi
deb=$(find "$WORK/out" -maxdepth 1 -name 'quorvix_*.deb' | head -n 1)
check "cpack made quorvix_VERSION_ARCH.deb ($(basename "$deb"))" test -f "$deb"
lintian --fail-on error "$deb" >"$WORK/lintian.log" 2>&1
lintian_status=$?
sed 's/^/       /' "$WORK/lintian.log"
check "lintian reports no error" test "$lintian_status" = 0
depends=$(dpkg-deb -f "$deb" Depends)
check "Depends comes from the libraries the programs load ($depends)" \
  bash -c "grep -q 'libwebkit2gtk-4.1' <<<'$depends' && grep -q 'libc6' <<<'$depends'"
check "it recommends desktop-file-utils, whose trigger registers quorvix:// links" \
  test "$(dpkg-deb -f "$deb" Recommends)" = desktop-file-utils
check "the package has no maintainer scripts: the system's triggers do the rest" \
  bash -c "! dpkg-deb -I '$deb' | grep -Eq ' (pre|post)(inst|rm) '"
check "apt resolves what the package depends on" \
  apt-get install -s -qq --no-install-recommends "$deb" >"$WORK/apt.log" 2>&1

# --- installed into a throwaway root ---

ROOT=$WORK/root
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
touch "$ROOT/var/lib/dpkg/status" "$ROOT/var/lib/dpkg/available"
# The root holds none of the libraries: dpkg is told not to look for them;
# the programs load the machine's own.
dpkg_root() { dpkg --root="$ROOT" --log=/dev/null --force-depends --force-script-chrootless "$@"; }
if ! dpkg_root -i "$deb" >"$WORK/dpkg.log" 2>&1; then
  cat "$WORK/dpkg.log"
  echo "FAIL - dpkg installs the package"
  exit 1
fi
usr=$ROOT/usr
for path in bin/quorvix bin/qx bin/quorvix-headless share/applications/ai.quorvix.mac.desktop \
  share/icons/hicolor/scalable/apps/ai.quorvix.mac.svg share/icons/hicolor/48x48/apps/ai.quorvix.mac.png \
  share/icons/hicolor/256x256/apps/ai.quorvix.mac.png share/man/man1/qx.1.gz \
  share/man/man1/quorvix.1.gz share/man/man1/quorvix-headless.1.gz \
  share/bash-completion/completions/qx share/zsh/vendor-completions/_qx \
  share/fish/vendor_completions.d/qx.fish share/doc/quorvix/copyright; do
  check "it installs /usr/$path" test -s "$usr/$path"
done
check "the copy of qx the app would install itself is not shipped" test ! -e "$usr/lib/ai.quorvix.mac/qx"

export HOME=$WORK/home
export XDG_DATA_HOME=$HOME/data
unset XDG_CONFIG_HOME XDG_STATE_HOME
mkdir -p "$HOME"
export PATH=$usr/bin:$PATH
check "qx on PATH is the package's" test "$(command -v qx)" = "$usr/bin/qx"
check "qx 'b64 hello' prints aGVsbG8=" test "$(qx 'b64 hello')" = "aGVsbG8="
man_text=$(MANPATH=$usr/share/man MANWIDTH=100 man -P cat qx 2>/dev/null)
check "man qx opens the page" grep -q '^ *qx - ' <<<"$man_text"
for program in quorvix quorvix-headless; do
  check "man $program opens the page" \
    bash -c "MANPATH='$usr/share/man' man -P cat '$program' 2>/dev/null | grep -q '^ *$program - '"
done

qx '/alias jsq = json' >/dev/null
# What bash offers after `qx <cur>` with the completion bash-completion would load.
complete_qx() {
  bash -c 'source "$1"; COMP_WORDS=("${@:2}"); COMP_CWORD=$(($# - 2)); _qx
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' _ "$usr/share/bash-completion/completions/qx" qx "$@" | sort | tr '\n' ' '
}
check "bash completes qx js to json, jsondiff and the user's alias jsq ($(complete_qx js))" \
  test "$(complete_qx js)" = "json jsondiff jsq "
check "bash completes options ($(complete_qx --n))" test "$(complete_qx --n)" = "--names "
check "bash completes nothing after the first word" test -z "$(complete_qx json j)"
# An alias name is the user's text: completion offers it and never runs it.
mkdir -p "$WORK/cwd"
(cd "$WORK/cwd" && qx "/alias \$(touch\${IFS}ran)x = json" >/dev/null)
offered=$(cd "$WORK/cwd" && complete_qx '$(t')
check "an alias named like a command substitution is offered as it is ($offered)" \
  test "$offered" = '$(touch${IFS}ran)x '
check "and nothing in it runs" test ! -e "$WORK/cwd/ran"
if command -v zsh >/dev/null 2>&1; then
  check "the zsh completion parses" zsh -n "$usr/share/zsh/vendor-completions/_qx"
fi
if command -v fish >/dev/null 2>&1; then
  check "the fish completion parses" fish -n "$usr/share/fish/vendor_completions.d/qx.fish"
  fish_offers=$(fish -c 'source $argv[1]; complete -C "qx js"' "$usr/share/fish/vendor_completions.d/qx.fish" |
    cut -f1 | tr '\n' ' ')
  check "fish completes qx js to json, jsondiff and jsq ($fish_offers)" \
    test "$fish_offers" = "json jsondiff jsq "
fi

entry=$usr/share/applications/ai.quorvix.mac.desktop
check "the desktop entry is valid" desktop-file-validate "$entry"
check "it has the Toggle Quorvix action running quorvix --toggle" \
  bash -c "grep -qx 'Name=Toggle Quorvix' '$entry' && grep -qx 'Exec=quorvix --toggle' '$entry'"
# What the desktop-file-utils trigger runs when the package lands in
# /usr/share/applications, on a copy of the folder.
cp -r "$usr/share/applications" "$WORK/applications"
update-desktop-database "$WORK/applications"
check "the desktop database then names the app for quorvix:// links" \
  grep -qx 'x-scheme-handler/quorvix=ai.quorvix.mac.desktop;' "$WORK/applications/mimeinfo.cache"

# --- removed ---

if ! dpkg_root -r quorvix >"$WORK/remove.log" 2>&1; then
  cat "$WORK/remove.log"
  echo "FAIL - dpkg removes the package"
  exit 1
fi
left=$(find "$ROOT" -mindepth 1 -not -path "$ROOT/var" -not -path "$ROOT/var/lib" \
  -not -path "$ROOT/var/lib/dpkg" -not -path "$ROOT/var/lib/dpkg/*")
check "removing it leaves nothing of it${left:+: $left}" test -z "$left"

[ "$failures" -eq 0 ] && echo "all package checks passed"
[ "$failures" -eq 0 ]
