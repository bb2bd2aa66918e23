# Shared by the scripts: installs what is missing, starts a private X server,
# makes the Wine prefix. Sourced, never run on its own.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 4)

# need_packages PKG... : installs the Debian packages that are not installed yet.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local i386=""
  for p in "${missing[@]}"; do case "$p" in *:i386) i386=1 ;; esac; done
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them as root with:" >&2
    [ -n "$i386" ] && echo "  dpkg --add-architecture i386 && apt-get update" >&2
    echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  if [ -n "$i386" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_packages=(cmake ninja-build g++ googletest g++-mingw-w64-i686-posix)
wine_packages=(wine wine32:i386 xvfb xauth x11-utils xdotool imagemagick)

# configure_and_build DIR [cmake args...]
configure_and_build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

build_windows() {
  configure_and_build "$root/build/win" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
}

# start_xvfb: a private X server on a display that the server itself chose as
# free, so runs started at the same moment never share one; sets DISPLAY.
start_xvfb() {
  local fifo n=""
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/tomecraft-xvfb.XXXXXX")
  mkfifo "$fifo" || return 1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null; wineserver -k 2>/dev/null' EXIT
  # The server writes its display number once it is ready for clients.
  read -r -t 30 n <"$fifo"
  rm -f "$fifo"
  if [ -z "$n" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
}

# wine_prefix [managed|unmanaged]: the build folder's own Wine prefix, made once.
wine_prefix() {
  export WINEPREFIX="$root/build/win/wineprefix" WINEDEBUG=-all WINEARCH=win32
  export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko install prompts
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX (once)"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  # Without a window manager (a private Xvfb), Wine waits two seconds for one
  # each time a shown top-level window is hidden or destroyed: there it is told
  # that its windows are unmanaged. On a real desktop they stay managed.
  local mode=${1:-unmanaged} value=N
  [ "$mode" = managed ] && value=Y
  if [ "$(cat "$WINEPREFIX/.window-mode" 2>/dev/null)" != "$mode" ]; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$value" /f >/dev/null 2>&1
    wineserver -w
    echo "$mode" > "$WINEPREFIX/.window-mode"
  fi
}
