# Sourced by the build scripts: the compiler cache's settings and the timing of stages.
# Expects $root, the clone's root.

# Two clones of one commit share their cache entries: paths below the clone's root are hashed
# relative to it, and the build folder's name is left out of the hash (debug information of a
# hit then names the other clone's folders, which only a debugger would read). Settings the
# user made in the environment win; the user's ccache configuration file is not touched.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if command -v ccache >/dev/null; then
  # Compiles that use a precompiled header are stored only with these (cmake/Pelvar.cmake).
  if [ -z "${CCACHE_SLOPPINESS:-}" ]; then
    CCACHE_SLOPPINESS=$(ccache --get-config sloppiness 2>/dev/null || true)
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros
  fi
fi

# stage <name> <command...>: runs the command and prints how long it took. When
# PELVAR_STAGE_TIMES names a file, a line "<name> <seconds>" is appended to it too.
stage() {
  local name=$1 start end status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  end=$(date +%s)
  echo "stage: $name $((end - start))s$([ $status -eq 0 ] || echo " (failed: $status)")"
  if [ -n "${PELVAR_STAGE_TIMES:-}" ]; then
    echo "$name $((end - start))" >>"$PELVAR_STAGE_TIMES"
  fi
  return $status
}
