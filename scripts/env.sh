# Shared settings of the build scripts (sourced, not run).
# The compiler cache lives outside the clone so that fresh clones reuse it;
# paths inside the clone are hashed relative to it (base_dir, no build folder
# in the hash), so clones and work trees at other paths share its entries.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/zelk-ccache}"
# A cold normal build leaves about 1.2 GB and the sanitizer build more (its
# objects are larger); the room above that keeps the entries of the branches
# being worked on side by side.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
# Always this clone: a base folder inherited from a shell that sourced
# another clone's copy would make every path here absolute in the hash.
export CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
mkdir -p "$CCACHE_DIR"
ZELK_JOBS="${ZELK_JOBS:-$(nproc)}"
# The compiler: Debian's clang 14 (scripts/setup installs it), which builds the
# tree in about half the processor time of g++ 12 (tests and sanitizer builds
# alike). The tree builds warning-free with either; CC and CXX, when set,
# choose another. A build folder keeps the compiler it was first configured with.
if [ -z "${CXX:-}" ] && command -v clang++-14 >/dev/null 2>&1; then
  export CC=clang-14 CXX=clang++-14
fi
