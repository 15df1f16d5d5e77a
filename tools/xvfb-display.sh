# shellcheck shell=bash
# Sourced by scripts that need a display of their own: start_xvfb starts Xvfb
# on the first free display from :90 to :190, exports DISPLAY and leaves the
# server's pid in xvfb_pid for the caller to stop; extra arguments go to Xvfb.
# Returns 1 when no display could be started.
start_xvfb() {
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 "$@" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      return 0
    fi
    xvfb_pid=""
  done
  return 1
}
