#!/usr/bin/env python3
"""Installs the game into a fresh prefix and runs it from another folder: it must find its
content under the prefix and write only into its data folder."""

import argparse
import os
import subprocess
import sys
import tempfile


def snapshot(root, skip=None):
    found = {}
    for folder, dirs, files in os.walk(root):
        if skip and os.path.commonpath([folder, skip]) == skip:
            dirs[:] = []
            continue
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            path = os.path.join(folder, name)
            stat = os.lstat(path)
            found[path] = (stat.st_size, stat.st_mtime_ns)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "prefix")
        elsewhere = os.path.join(scratch, "elsewhere")
        home = os.path.join(scratch, "home")
        os.makedirs(elsewhere)
        os.makedirs(home)
        subprocess.run(["cmake", "--install", args.build_dir, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        game = os.path.join(prefix, "bin", "openmoto")
        content = os.path.join(prefix, "share", "openmoto", "content")
        if not os.path.isfile(os.path.join(content, "config", "game.json")):
            print(f"FAIL: no content installed under {content}")
            return 1

        data = os.path.join(home, ".local", "share", "openmoto")
        before = snapshot(scratch)
        env = {k: v for k, v in os.environ.items() if k not in ("XDG_DATA_HOME", "DISPLAY")}
        env["HOME"] = home
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        run = subprocess.run([game, "--headless", "--frames", "60", "--dt", "0.02"], cwd=elsewhere,
                             env=env, capture_output=True, text=True, timeout=240)
        if run.returncode != 0:
            print(f"FAIL: the installed game exited with {run.returncode}\n{run.stderr[-3000:]}")
            return 1
        if f"Content folder: {content}" not in run.stderr:
            print(f"FAIL: the game did not report the installed content folder\n{run.stderr[-3000:]}")
            return 1

        after = snapshot(scratch, skip=data)
        changed = sorted(p for p in after if before.get(p) != after[p])
        if changed:
            print("FAIL: files written outside the data folder:\n  " + "\n  ".join(changed))
            return 1
        written = sorted(os.listdir(data)) if os.path.isdir(data) else []
        for expected in ("openmoto.log", "prefs.sqlite"):
            if expected not in written:
                print(f"FAIL: {expected} missing from the data folder (found {written})")
                return 1
        print(f"installed run: content from {content}; wrote only {written} in the data folder")
        return 0


if __name__ == "__main__":
    sys.exit(main())
