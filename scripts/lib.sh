# Shared by the scripts: installs what is missing, builds, starts a private X
# server, makes the Wine prefixes. Sourced, never run on its own.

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
bench_packages=(libbenchmark-dev libsqlite3-dev)
fuzz_packages=(clang libclang-rt-dev)

# configure_and_build DIR [cmake args...]
configure_and_build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The Windows build: the program, its tests and the File Open benchmark.
build_windows() {
  configure_and_build "$root/build/win" -DCMAKE_BUILD_TYPE=Release -DTOMECRAFT_BENCH=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
}

# build_bench: the native benchmark program, in build/bench.
build_bench() {
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOMECRAFT_BENCH=ON >/dev/null &&
    cmake --build "$root/build/bench" -j "$jobs" --target tabledb_bench
}

# build_fuzz: the fuzz targets and the seed writer, in build/fuzz: fuzzers
# where clang and its libFuzzer are installed, else (g++) programs that replay
# the files they are given (fuzz/replay.cpp).
build_fuzz() {
  local cc=gcc cxx=g++
  command -v clang++ >/dev/null && cc=clang cxx=clang++
  CC=$cc CXX=$cxx cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOMECRAFT_FUZZ=ON >/dev/null &&
    cmake --build "$root/build/fuzz" -j "$jobs" --target tabledb_fuzz_seeds tabledb_open_fuzz \
      tabledb_frames_fuzz tabledb_ops_fuzz
}

# start_xvfb: a private X server on a display that the server itself chose as
# free, so runs started at the same moment never share one; sets DISPLAY.
start_xvfb() {
  local fifo n=""
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/tomecraft-xvfb.XXXXXX")
  mkfifo "$fifo" || return 1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
  # The server writes its display number once it is ready for clients.
  read -r -t 30 n <"$fifo"
  rm -f "$fifo"
  if [ -z "$n" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
}

# wine_prefix NAME: the Wine prefix build/win/NAME, made once. scripts/test and
# scripts/run each have their own, so that neither waits for the other's
# programs to end nor ends them when it exits.
wine_prefix() {
  export WINEPREFIX="$root/build/win/${1:?wine_prefix needs the prefix folder name}" WINEDEBUG=-all WINEARCH=win32
  export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko install prompts
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX (once)"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
}

# window_mode managed|unmanaged: how the programs started from now on in this
# prefix treat their windows. Without a window manager (a private Xvfb), Wine
# waits two seconds for one each time a shown top-level window is hidden or
# destroyed: there it is told that its windows are unmanaged. On a real
# desktop they stay managed. A program already running keeps its mode.
window_mode() {
  local value=N
  [ "$1" = managed ] && value=Y
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$value" /f >/dev/null 2>&1
}
