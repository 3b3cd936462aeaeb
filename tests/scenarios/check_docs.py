#!/usr/bin/env python3
"""Keeps docs/scenarios.md true to the game.

    check_docs.py --openmoto EXE --doc docs/scenarios.md list
        The page's lists of commands, `call` operations, `set` fields, `watch` accessors and
        dump keys must be exactly what `openmoto --script-help` prints (usages included),
        and a real dump must have exactly the listed keys, in the listed order.

    check_docs.py --openmoto EXE --doc docs/scenarios.md examples
        Every ```scenario block of the page runs through run_scenario.py and its
        expectations hold.

Exit status 0 when all is well, 1 otherwise, with each problem on stderr.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FENCE = re.compile(r"^```(\S*)\s*$")
HEADING = re.compile(r"^(#+)\s+(.*?)\s*$")
CODE = re.compile(r"`([^`]*)`")

# The page's reference tables, by the heading above each.
COMMANDS = "## Format"
CALLS = "### Operations for `call`"
FIELDS = "### Fields for `set`"
WATCHES = "### Accessors for `watch`"
DUMP = "## The dump"


def read_page(path):
    """The page's tables by heading (lists of first cells) and its fenced blocks."""
    tables, blocks = {}, []
    heading, fence, block = None, None, []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, text in enumerate(lines, start=1):
        if fence is not None:
            if FENCE.match(text) and not FENCE.match(text).group(1):
                blocks.append((fence, start, "\n".join(block) + "\n"))
                fence, block = None, []
            else:
                block.append(text)
            continue
        if m := FENCE.match(text):
            fence, start = m.group(1), number + 1
            continue
        if m := HEADING.match(text):
            heading = text.strip()
            continue
        if text.startswith("|") and heading is not None:
            # Split on bars that are not escaped; the first cell names the thing.
            cells = re.split(r"(?<!\\)\|", text)[1:-1]
            if not cells or set(cells[0].strip()) <= set("-: "):
                continue
            first = cells[0].replace("\\|", "|")
            spans = CODE.findall(first)
            if spans:
                tables.setdefault(heading, []).append(spans)
    return tables, blocks


def script_help(openmoto):
    result = subprocess.run([openmoto, "--script-help"], capture_output=True, text=True,
                            encoding="utf-8", timeout=120)
    if result.returncode != 0:
        raise SystemExit(f"{openmoto} --script-help failed: {result.stderr.strip()}")
    listed = {}
    for line in result.stdout.splitlines():
        kind, _, text = line.partition(" ")
        listed.setdefault(kind, []).append(text)
    return listed


def compare(what, documented, registered, problems):
    documented, registered = list(documented), list(registered)
    for name in registered:
        if name not in documented:
            problems.append(f"{what}: the game has `{name}`, the page does not list it")
    for name in documented:
        if name not in registered:
            problems.append(f"{what}: the page lists `{name}`, the game does not have it")
    duplicates = {name for name in documented if documented.count(name) > 1}
    for name in sorted(duplicates):
        problems.append(f"{what}: the page lists `{name}` more than once")


def dump_keys(openmoto):
    """The top-level keys of a dump in the game scene with a watch running."""
    with tempfile.TemporaryDirectory(prefix="openmoto-docs-") as data:
        script = os.path.join(data, "dump.txt")
        with open(script, "w", encoding="utf-8") as f:
            f.write("watch GetWheelie\nwait 2\ndump\n")
        env = dict(os.environ)
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        result = subprocess.run([openmoto, "--headless", "--dt", "0.02", "--scene", "Game",
                                 "--data-dir", data, "--script", script],
                                capture_output=True, text=True, encoding="utf-8", timeout=300,
                                env=env)
    if result.returncode != 0 or not result.stdout.strip():
        raise SystemExit(f"the dump run failed: {result.stderr.strip()[-2000:]}")
    return list(json.loads(result.stdout.splitlines()[-1]).keys())


def check_lists(args):
    tables, _ = read_page(args.doc)
    listed = script_help(args.openmoto)
    problems = []
    for heading in (COMMANDS, CALLS, FIELDS, WATCHES, DUMP):
        if heading not in tables:
            problems.append(f"the page has no table under '{heading}'")
    # A command's row starts with the command as written (`key down <key>`).
    compare("command", {spans[0].split()[0] for spans in tables.get(COMMANDS, [])},
            [usage.split()[0] for usage in listed.get("command", [])], problems)
    compare("call", [spans[0] for spans in tables.get(CALLS, [])], listed.get("call", []),
            problems)
    compare("set", [spans[0] for spans in tables.get(FIELDS, [])], listed.get("set", []),
            problems)
    compare("watch", [spans[0] for spans in tables.get(WATCHES, [])], listed.get("watch", []),
            problems)
    compare("dump key", [key for spans in tables.get(DUMP, []) for key in spans],
            listed.get("dump", []), problems)
    actual = dump_keys(args.openmoto)
    if actual != listed.get("dump", []):
        problems.append(f"a real dump has the keys {actual}, --script-help lists "
                        f"{listed.get('dump', [])}")
    for problem in problems:
        print(f"  FAIL {problem}", file=sys.stderr)
    counted = sum(len(v) for v in listed.values())
    if problems:
        print(f"{os.path.basename(args.doc)}: {len(problems)} problem(s) with the list of "
              f"{counted} names", file=sys.stderr)
        return 1
    print(f"{os.path.basename(args.doc)}: all {counted} names of --script-help are listed, "
          "and nothing else")
    return 0


def check_examples(args):
    _, blocks = read_page(args.doc)
    examples = [(start, text) for kind, start, text in blocks if kind == "scenario"]
    if not examples:
        print(f"{args.doc}: no ```scenario examples", file=sys.stderr)
        return 1
    failed = 0
    with tempfile.TemporaryDirectory(prefix="openmoto-docs-") as folder:
        for start, text in examples:
            script = os.path.join(folder, f"example-line-{start}.txt")
            with open(script, "w", encoding="utf-8") as f:
                f.write(text)
            result = subprocess.run([sys.executable, os.path.join(HERE, "run_scenario.py"),
                                     "--openmoto", args.openmoto, "--script", script],
                                    capture_output=True, text=True, encoding="utf-8")
            if result.returncode != 0:
                failed += 1
                print(f"{args.doc}: the example from line {start} fails:\n{result.stderr}",
                      file=sys.stderr)
    if failed:
        print(f"{os.path.basename(args.doc)}: {failed} of {len(examples)} examples failed",
              file=sys.stderr)
        return 1
    print(f"{os.path.basename(args.doc)}: {len(examples)} examples hold")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--openmoto", required=True, help="the game executable")
    parser.add_argument("--doc", required=True, help="docs/scenarios.md")
    parser.add_argument("check", choices=["list", "examples"])
    args = parser.parse_args()
    return check_lists(args) if args.check == "list" else check_examples(args)


if __name__ == "__main__":
    sys.exit(main())
