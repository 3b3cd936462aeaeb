#!/usr/bin/env python3
"""Runs one scenario script headless and checks its dump lines against the expectations
written in the script itself.

A script is an ordinary `openmoto --script` file; the driver reads these comment lines:

    # args: --scene Game            extra command-line arguments (may repeat)
    # expect <path> <op> <json>     a check on the most recent `dump` above it
    # expect-exit <code>            the exit status the run must end with (default 0)
    # expect-error <text>           text the run's log (stderr) must contain
    # expect-not-printed            the dump above must never be printed (the run ended)
    # expect-rms <wav> <start> <length> <op> <value>
                                    the RMS (0..1, all channels) of a recorded 16-bit WAV
                                    file over seconds start..start+length
    # expect-png <png> <width> <height>
                                    a PNG file of that size was written (screenshots)
    # window                        this run opens a window, under Xvfb (skipped with
                                    status 77 where xvfb-run is missing)
    # deterministic                 the script runs twice, each time on a fresh data
                                    folder, and must print the same dumps both times
    # restart                       ends one run; the lines below run as a new start of
                                    the game on the same data folder, with the same
                                    arguments unless they give their own `# args:`

"{data}" anywhere in the script, its arguments and its expectations stands for the run's
data folder: "# args: --audio-out {data}/mix.wav", "screenshot {data}/menu.png".

<path> walks the dump: keys and list indices joined by dots ("popup.buttons.0",
"sound.playing.MenuMusic.volume"); "len(<path>)" is the length of a list, object or text. <op> is
one of == != < <= > >=, "~=" (then <json> is followed by a tolerance: "~= 0.5 0.01"),
"contains" (a list holds the value, an object the key, a text the substring) and "lacks"
(the opposite). A path that does not exist reads as null.

Every run gets a fresh data folder (unless --data-dir is given). Exit status: 0 when every
expectation holds, 1 otherwise, with each failure on stderr.
"""

import argparse
import array
import json
import math
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import wave

EXPECT = re.compile(r"^\s*#\s*expect\s+(\S+)\s+(==|!=|<=|>=|<|>|~=|contains|lacks)\s+(.*)$")
EXPECT_EXIT = re.compile(r"^\s*#\s*expect-exit\s+(-?\d+)\s*$")
EXPECT_ERROR = re.compile(r"^\s*#\s*expect-error\s+(.+?)\s*$")
EXPECT_NOT_PRINTED = re.compile(r"^\s*#\s*expect-not-printed\s*$")
EXPECT_RMS = re.compile(
    r"^\s*#\s*expect-rms\s+(\S+)\s+([\d.]+)\s+([\d.]+)\s+(==|!=|<=|>=|<|>|~=)\s+(.*)$")
ARGS = re.compile(r"^\s*#\s*args:\s*(.*)$")
EXPECT_PNG = re.compile(r"^\s*#\s*expect-png\s+(\S+)\s+(\d+)\s+(\d+)\s*$")
WINDOW = re.compile(r"^\s*#\s*window\s*$")
DETERMINISTIC = re.compile(r"^\s*#\s*deterministic\s*$")
RESTART = re.compile(r"^\s*#\s*restart\s*$")
DUMP = re.compile(r"^\s*dump\s*$")


class Part:
    """One run of the game: its script lines and what to check."""

    def __init__(self):
        self.lines = []          # (line number, text) of this part
        self.checks = []         # (dump line or None, path, op, value text, script line)
        self.exit_code = 0
        self.errors = []
        self.args = []
        self.inherited_args = False
        self.pngs = []           # (file, width, height, script line)
        self.window = False
        self.deterministic = False
        self.stdout = ""
        self.rms = []            # (file, start, length, op, value text, script line)

    def expectation_count(self):
        """Everything a run of this part is checked for; the exit status always is."""
        return 1 + len(self.errors) + len(self.checks) + len(self.pngs) + len(self.rms)


SKIPPED = 77


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError("not a PNG file")
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def wav_rms(path, start, length):
    """RMS of a 16-bit PCM WAV file over [start, start + length) seconds, all channels."""
    with wave.open(path, "rb") as wav:
        if wav.getsampwidth() != 2:
            raise ValueError(f"{path}: only 16-bit WAV files are measured")
        rate, channels = wav.getframerate(), wav.getnchannels()
        wav.setpos(min(int(start * rate), wav.getnframes()))
        samples = array.array("h", wav.readframes(int(length * rate)))
    if sys.byteorder == "big":
        samples.byteswap()
    if not samples:
        return 0.0
    return math.sqrt(sum(v * v for v in samples) / len(samples)) / 32768.0


def parse(script_path):
    parts = [Part()]
    last_dump = None
    with open(script_path, encoding="utf-8") as f:
        for number, text in enumerate(f.read().splitlines(), start=1):
            part = parts[-1]
            if RESTART.match(text):
                parts.append(Part())
                parts[-1].args = list(part.args)
                parts[-1].inherited_args = True
                last_dump = None
                continue
            part.lines.append((number, text))
            if m := ARGS.match(text):
                if part.inherited_args:
                    part.args, part.inherited_args = [], False
                part.args += shlex.split(m.group(1))
            elif m := EXPECT_EXIT.match(text):
                part.exit_code = int(m.group(1))
            elif m := EXPECT_ERROR.match(text):
                part.errors.append(m.group(1))
            elif m := EXPECT_RMS.match(text):
                part.rms.append((m.group(1), float(m.group(2)), float(m.group(3)), m.group(4),
                                 m.group(5), number))
            elif m := EXPECT_PNG.match(text):
                part.pngs.append((m.group(1), int(m.group(2)), int(m.group(3)), number))
            elif WINDOW.match(text):
                part.window = True
            elif DETERMINISTIC.match(text):
                part.deterministic = True
            elif EXPECT_NOT_PRINTED.match(text):
                part.checks.append((last_dump, None, "not-printed", None, number))
            elif m := EXPECT.match(text):
                part.checks.append((last_dump, m.group(1), m.group(2), m.group(3), number))
            elif DUMP.match(text):
                last_dump = number
    return parts


def lookup(tree, path):
    if path.startswith("len(") and path.endswith(")"):
        value = lookup(tree, path[4:-1])
        return len(value) if isinstance(value, (list, dict, str)) else None
    node = tree
    for key in path.split("."):
        if isinstance(node, dict):
            if key not in node:
                return None
            node = node[key]
        elif isinstance(node, list):
            try:
                node = node[int(key)]
            except (ValueError, IndexError):
                return None
        else:
            return None
    return node


def check(dump, path, op, value_text):
    """Returns None when the expectation holds, else why not."""
    try:
        if op == "~=":
            wanted_text, tolerance_text = value_text.rsplit(None, 1)
            wanted, tolerance = json.loads(wanted_text), float(tolerance_text)
        else:
            wanted = json.loads(value_text)
    except ValueError as error:
        return f"cannot read the expected value {value_text!r}: {error}"
    actual = lookup(dump, path)
    ok = False
    try:
        if op == "==":
            ok = actual == wanted
        elif op == "!=":
            ok = actual != wanted
        elif op == "~=":
            ok = actual is not None and abs(actual - wanted) <= tolerance
        elif op == "contains":
            ok = actual is not None and wanted in actual
        elif op == "lacks":
            ok = actual is None or wanted not in actual
        elif actual is not None:
            ok = {"<": actual < wanted, "<=": actual <= wanted,
                  ">": actual > wanted, ">=": actual >= wanted}[op]
    except TypeError:
        ok = False
    if ok:
        return None
    shown = json.dumps(actual, ensure_ascii=False)
    if len(shown) > 300:
        shown = shown[:300] + "..."
    return f"{path} {op} {value_text}: found {shown}"


def run_part(args, script_path, part, index, data_dir):
    # The part's own lines keep their numbers, so dump lines name the script's lines.
    last = part.lines[-1][0] if part.lines else 0
    text = [""] * last
    for number, line in part.lines:
        text[number - 1] = line.replace("{data}", data_dir)
    part_file = os.path.join(data_dir, f"part{index}.txt")
    with open(part_file, "w", encoding="utf-8") as f:
        f.write("\n".join(text) + "\n")
    extra = [a.replace("{data}", data_dir) for a in part.args]
    command = [args.openmoto, "--dt", str(args.dt), "--data-dir", data_dir,
               "--script", part_file] + extra
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    if part.window:
        # The desktop's own libraries keep a few allocations until exit.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        command = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24"] + command
    else:
        command.insert(1, "--headless")
    result = subprocess.run(command, capture_output=True, text=True, encoding="utf-8",
                            errors="replace", timeout=args.timeout, env=env)
    part.stdout = result.stdout
    failures = []
    if result.returncode != part.exit_code:
        failures.append(f"exit status {result.returncode}, expected {part.exit_code}")
    for wanted in part.errors:
        if wanted not in result.stderr:
            failures.append(f"the log does not mention {wanted!r}")
    dumps = {}
    garbage = []
    for raw in result.stdout.splitlines():
        try:
            dump = json.loads(raw)
        except ValueError:
            garbage.append(raw)
            continue
        dumps[dump.get("line")] = dump
    # Stray output is one problem however many lines it has, and it counts in the total
    # although no expectation asked for it.
    extra = 0
    if garbage:
        extra = 1
        failures.append(f"{len(garbage)} line(s) on stdout are not JSON, the first: "
                        f"{garbage[0][:200]}")
    for dump_line, path, op, value_text, line in part.checks:
        if dump_line is None:
            failures.append(f"line {line}: an expectation before any dump")
            continue
        if op == "not-printed":
            if dump_line in dumps:
                failures.append(f"line {line}: the dump of line {dump_line} was printed")
            continue
        if dump_line not in dumps:
            failures.append(f"line {line}: the dump of line {dump_line} was never printed")
            continue
        problem = check(dumps[dump_line], path, op, value_text)
        if problem:
            failures.append(f"line {line} (dump of line {dump_line}): {problem}")
    for file, width, height, line in part.pngs:
        path = file.replace("{data}", data_dir)
        try:
            size = png_size(path)
        except (OSError, ValueError) as error:
            failures.append(f"line {line}: {path}: {error}")
            continue
        if size != (width, height):
            failures.append(f"line {line}: {file} is {size[0]}x{size[1]}, not {width}x{height}")
    for file, start, length, op, value_text, line in part.rms:
        path = file.replace("{data}", data_dir)
        try:
            measured = {"rms": round(wav_rms(path, start, length), 4)}
        except (OSError, EOFError, ValueError, wave.Error) as error:
            failures.append(f"line {line}: {path}: {error}")
            continue
        problem = check(measured, "rms", op, value_text)
        if problem:
            failures.append(f"line {line}: {file} {start}+{length} s: {problem}")
    if failures:
        print(f"{script_path} (run {index + 1}): {' '.join(shlex.quote(c) for c in command)}",
              file=sys.stderr)
        for failure in failures:
            print(f"  FAIL {failure}", file=sys.stderr)
        tail = result.stderr.strip().splitlines()[-15:]
        if tail:
            print("  last log lines:\n    " + "\n    ".join(tail), file=sys.stderr)
    return failures, part.expectation_count() + extra


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--openmoto", required=True, help="the game executable")
    parser.add_argument("--script", required=True)
    parser.add_argument("--dt", type=float, default=0.02, help="seconds per frame")
    parser.add_argument("--data-dir", help="use this data folder instead of a fresh one")
    parser.add_argument("--timeout", type=float, default=300.0)
    args = parser.parse_args()

    parts = parse(args.script)
    # Every failure is one of `checks`, so the summary never reads "5 of 3".
    checks = 0
    failures = []
    with tempfile.TemporaryDirectory(prefix="openmoto-scenario-") as fresh:
        data_dir = args.data_dir or fresh
        os.makedirs(data_dir, exist_ok=True)
        if any(p.window for p in parts) and shutil.which("xvfb-run") is None:
            print(f"{args.script}: skipped, xvfb-run is not installed")
            return SKIPPED
        for index, part in enumerate(parts):
            part_failures, part_checks = run_part(args, args.script, part, index, data_dir)
            failures += part_failures
            checks += part_checks
        if not args.data_dir and any(p.deterministic for p in parts):
            first = [p.stdout for p in parts]
            with tempfile.TemporaryDirectory(prefix="openmoto-scenario-") as again:
                for index, part in enumerate(parts):
                    run_part(args, args.script, part, index, again)
                    checks += 1
                    if part.stdout != first[index]:
                        failures.append(f"run {index + 1} printed other dumps the second time")
    name = os.path.basename(args.script)
    if failures:
        print(f"{name}: {len(failures)} of {checks} expectations failed", file=sys.stderr)
        return 1
    print(f"{name}: {len(parts)} run(s), {checks} expectations hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
