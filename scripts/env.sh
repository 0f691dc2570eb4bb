# Shared settings of the build scripts (sourced, not run).
# The compiler cache lives outside the clone so that fresh clones reuse it.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/zelk-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
mkdir -p "$CCACHE_DIR"
ZELK_JOBS="${ZELK_JOBS:-$(nproc)}"
