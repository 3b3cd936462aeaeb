#!/usr/bin/env python3
"""The longest frames of a start-up of the game: the start notice, then the game scene.

Runs openmoto headless on the real clock under strace and reads the frame pacer's sleeps of
the main thread: the work of a frame lies between two sleeps. Use a release build:

    cmake --preset release && cmake --build --preset release -j 6
    python3 bench/audio_startup_frames.py build/release/app/openmoto

Needs strace. A frame slower than the pacer's period skips its sleep, so a gap may hold two
frames; the long ones stand out all the same.
"""

import argparse
import collections
import re
import subprocess
import sys
import tempfile


def sleeps_of_main_thread(trace_path):
    lines = open(trace_path).read().splitlines()
    counts = collections.Counter(l.split()[0] for l in lines if "clock_nanosleep" in l)
    if not counts:
        return []
    main = counts.most_common(1)[0][0]
    sleeps, pending = [], None
    for line in lines:
        m = re.match(r"(\d+) (\d+):(\d+):(\d+\.\d+) (.*)", line)
        if not m or m.group(1) != main:
            continue
        t = int(m.group(2)) * 3600 + int(m.group(3)) * 60 + float(m.group(4))
        rest = m.group(5)
        took = re.search(r"<(\d+\.\d+)>\s*$", rest)
        if rest.startswith("clock_nanosleep") and took:
            sleeps.append((t, t + float(took.group(1))))
        elif rest.startswith("clock_nanosleep") and "unfinished" in rest:
            pending = t
        elif "resumed" in rest and took and pending is not None:
            sleeps.append((pending, pending + float(took.group(1))))
            pending = None
    return sleeps


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("openmoto")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    for run in range(args.runs):
        with tempfile.TemporaryDirectory() as data, tempfile.NamedTemporaryFile() as trace:
            subprocess.run(["strace", "-f", "-tt", "-T", "-e", "trace=clock_nanosleep",
                            "-o", trace.name, args.openmoto, "--headless", "--data-dir", data,
                            "--frames", str(args.frames)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            sleeps = sleeps_of_main_thread(trace.name)
        gaps = sorted(((sleeps[i][0] - sleeps[i - 1][1], i) for i in range(1, len(sleeps))),
                      reverse=True)
        if not gaps:
            sys.exit("no frames were seen: is strace there?")
        print(f"run {run + 1}: longest frames " +
              ", ".join(f"{gap * 1000:.1f} ms (frame {frame})" for gap, frame in gaps[:3]))


if __name__ == "__main__":
    main()
