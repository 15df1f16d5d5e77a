#!/usr/bin/env bash
# Stops the report endpoint that report-setup.sh started, by its pid.
pid_file="$WINEPREFIX/report-server.pid"
[ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null
exit 0
