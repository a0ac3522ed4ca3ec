# Sourced by the run and test commands from the repository's root:
# `configure <tree> [cmake options...]` configures a build tree with Ninja and
# the compiler cache.
# ccache keeps compile results between runs, also of other clones: paths
# below this folder count as relative, and the folder a file is compiled in
# does not count (the debug information may name another clone's folder).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
configure() {
  local tree=$1 options=() option
  shift
  for option in "$@"; do
    # cmake reads the toolchain only when it makes a tree; given again, it
    # warns that the value went unused.
    [[ $option == -DCMAKE_TOOLCHAIN_FILE=* && -f $tree/CMakeCache.txt ]] && continue
    options+=("$option")
  done
  cmake -S . -B "$tree" -G Ninja -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    "${options[@]}" >/dev/null
}
