# shellcheck shell=bash
# Sourced by every script that needs a display of its own: start_xvfb starts
# Xvfb, exports DISPLAY and leaves the server's pid in xvfb_pid for the caller
# to stop; extra arguments go to Xvfb. Returns 1 when no display could be
# started. The screen is 1024 x 768 unless xvfb_screen says otherwise
# (WIDTHxHEIGHTxDEPTH).
#
# Xvfb picks the display itself and names it once it accepts connections
# (-displayfd). Looking for a free number first and starting a server on it
# afterwards lets two jobs pick the same number: the loser's server exits, the
# loser sees the winner's socket and runs there, and whichever ends first
# takes the display away from the other.
start_xvfb() {
  local report n=""
  report=$(mktemp "${TMPDIR:-/tmp}/norvale-xvfb.XXXXXX") || return 1
  Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1024x768x24}" "$@" -nolisten tcp 3>"$report" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    # The number arrives with its newline in one write; a read without the
    # newline is a server still starting.
    IFS= read -r n < "$report" 2>/dev/null && break
    n=""
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$report"
  if [[ $n =~ ^[0-9]+$ ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    export DISPLAY=":$n"
    return 0
  fi
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  return 1
}
