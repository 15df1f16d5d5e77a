#!/usr/bin/env python3
"""Which threads of a Wine program used the processor while it ran.

Runs a command (normally `wine <program> ...`), samples every thread of each
Linux process whose command line names the Windows program, and prints one
line per thread that used at least --min-ms of processor time, busiest
first, then how many of them were busy in the same --window-ms stretch at
most. Wine runs each Windows thread as a Linux thread of the program's
process, so /proc shows them all without a debugger or a trace channel.

Usage: busy_threads.py [--name Installer.exe] [--min-ms 100] -- wine C:\\x.exe ...
"""
import argparse
import os
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(stat_path):
    """utime + stime of one task, or None when it has ended."""
    try:
        with open(stat_path) as f:
            text = f.read()
    except OSError:
        return None
    # The name field may hold blanks; everything after its closing bracket splits cleanly.
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def io_counters(pid):
    try:
        with open(f"/proc/{pid}/io") as f:
            pairs = (line.split(":") for line in f)
            return {key: int(value) for key, value in pairs}
    except (OSError, ValueError):
        return None


def matching_pids(name):
    lowered = name.lower()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode("utf-8", "replace").lower()
        except OSError:
            continue
        # A running Windows program shows its own path as argv[0]; wine's
        # launcher ("wine", "start.exe") only names it as an argument.
        if argv0.replace("/", "\\").endswith("\\" + lowered):
            pids.append(entry)
    return pids


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", required=True, help="the Windows program's file name")
    parser.add_argument("--min-ms", type=int, default=100)
    parser.add_argument("--window-ms", type=int, default=200)
    parser.add_argument("--interval-ms", type=int, default=20)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")

    samples = {}  # (pid, tid) -> list of (seconds since start, ticks)
    io = {}  # pid -> the last counters of /proc/<pid>/io
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while child.poll() is None:
        now = time.monotonic() - start
        for pid in matching_pids(args.name):
            counters = io_counters(pid)
            if counters:
                io[pid] = counters
            try:
                tids = os.listdir(f"/proc/{pid}/task")
            except OSError:
                continue
            for tid in tids:
                ticks = cpu_ticks(f"/proc/{pid}/task/{tid}/stat")
                if ticks is not None:
                    samples.setdefault((pid, tid), []).append((now, ticks))
        time.sleep(args.interval_ms / 1000)
    wall = time.monotonic() - start

    busy = []
    for key, series in samples.items():
        used_ms = (series[-1][1] - series[0][1]) * 1000 / TICK
        if used_ms >= args.min_ms:
            busy.append((used_ms, key, series))
    busy.sort(reverse=True)
    print(f"wall {wall:.2f} s, exit {child.returncode}, threads sampled {len(samples)}")
    for used_ms, (pid, tid), series in busy:
        print(f"thread {pid}/{tid}: {used_ms:.0f} ms of processor, seen {series[0][0]:.2f} to {series[-1][0]:.2f} s")

    # The most threads that each used at least a quarter of one window's time in
    # the same window: two means the work really ran on both cores at once.
    window = args.window_ms / 1000
    most = 0
    t = 0.0
    while t < wall:
        running = 0
        for _, _, series in busy:
            inside = [ticks for at, ticks in series if t <= at < t + window]
            if len(inside) >= 2 and (inside[-1] - inside[0]) * 1000 / TICK >= args.window_ms / 4:
                running += 1
        most = max(most, running)
        t += window
    print(f"busy threads at once (in {args.window_ms} ms windows): {most}")
    for pid, counters in io.items():
        mib = {k: v / 1048576 for k, v in counters.items()}
        print(f"process {pid}: read {mib['rchar']:.1f} MiB ({mib['read_bytes']:.1f} MiB from disk), "
              f"wrote {mib['wchar']:.1f} MiB ({mib['write_bytes']:.1f} MiB to disk)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
