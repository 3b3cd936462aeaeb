#!/usr/bin/env python3
"""Checks that our libraries form an honest graph.

Reads the targets of a configured build tree through CMake's file API and fails when
  - the link graph between our libraries has a cycle,
  - a file of engine/ includes a file of game/ or app/,
  - a file includes a header of another library that its own target does not link, so that
    a dependency the link graph does not show cannot hide a cycle.

A header belongs to the library that builds the source file of the same name beside it (or,
for engine/include/engine/<area>/, in engine/src/<area>/); a header without such a source
belongs to the library that builds most of the sources of its folder.

Usage: check-deps.py BUILD_DIR [--source-dir DIR]
Writes the file-API query into BUILD_DIR and reconfigures it when no reply is there yet.
Exit status 0 when the graph is honest, 1 when it is not, 2 when it cannot be read.
"""

import argparse
import collections
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp")


def read_codemodel(build_dir):
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    query = os.path.join(build_dir, ".cmake", "api", "v1", "query", "codemodel-v2")
    if not glob.glob(os.path.join(reply, "index-*.json")):
        os.makedirs(os.path.dirname(query), exist_ok=True)
        open(query, "a").close()
        result = subprocess.run(["cmake", build_dir], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            sys.exit(f"check-deps: cannot reconfigure {build_dir}:\n{result.stderr}")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        sys.exit(f"check-deps: no CMake file-API reply in {build_dir}")
    with open(indexes[-1]) as f:
        index = json.load(f)
    codemodel = next(o for o in index["objects"] if o["kind"] == "codemodel")
    with open(os.path.join(reply, codemodel["jsonFile"])) as f:
        model = json.load(f)
    source_dir = model["paths"]["source"]
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, entry["jsonFile"])) as f:
            target = json.load(f)
        targets[target["id"]] = target
    return source_dir, targets


def read_links(build_dir):
    """Declared link dependencies, target name -> names. The file API's target dependencies
    leave out the edge that closes a cycle of static libraries, so the graph CMake draws is
    read instead: it keeps every edge as written."""
    with tempfile.TemporaryDirectory() as scratch:
        dot = os.path.join(scratch, "links.dot")
        result = subprocess.run(["cmake", f"--graphviz={dot}", build_dir], cwd=scratch,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0 or not os.path.isfile(dot):
            sys.exit(f"check-deps: cmake cannot draw the link graph of {build_dir}:\n"
                     f"{result.stderr}")
        with open(dot) as f:
            text = f.read()
    labels = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    links = collections.defaultdict(set)
    for source, target in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        links[labels[source]].add(labels[target])
    return links


def relative_sources(target, source_dir):
    for source in target.get("sources", []):
        path = source["path"]
        if os.path.isabs(path):
            if not path.startswith(source_dir + os.sep):
                continue  # generated into the build tree
            path = os.path.relpath(path, source_dir)
        if path.endswith(SOURCE_SUFFIXES):
            yield path


def find_cycle(graph):
    """A list of nodes forming a cycle, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                cycle = visit(nxt)
                if cycle:
                    return cycle
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def closure(graph, start):
    seen = set()
    todo = [start]
    while todo:
        for nxt in graph.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    args = parser.parse_args()

    source_dir, targets = read_codemodel(os.path.abspath(args.build_dir))

    # Our targets: those built from files of this source tree.
    owner = {}  # file -> target name, for files a target compiles
    folder_votes = collections.defaultdict(collections.Counter)
    ours = set()
    for target in targets.values():
        for path in relative_sources(target, source_dir):
            ours.add(target["name"])
            if path.endswith((".cpp", ".cc", ".c")):
                owner.setdefault(path, target["name"])
                folder_votes[os.path.dirname(path)][target["name"]] += 1
    libraries = {t["name"] for t in targets.values()
                 if t["name"] in ours and t["type"] in ("STATIC_LIBRARY", "SHARED_LIBRARY",
                                                         "OBJECT_LIBRARY", "INTERFACE_LIBRARY")}
    declared = read_links(os.path.abspath(args.build_dir))
    links = {name: declared.get(name, set()) & ours for name in ours}

    reach = {name: closure(links, name) for name in links}

    problems = []
    cycle = find_cycle({name: links[name] & libraries for name in libraries})
    if cycle:
        problems.append("link cycle between libraries: " + " -> ".join(cycle))

    def header_owner(path):
        stem, _ = os.path.splitext(path)
        folder = os.path.dirname(path)
        mirrors = [folder]
        match = re.match(r"engine/include/engine/(.+)$", folder)
        if match:
            mirrors.append("engine/src/" + match.group(1))
        for mirror in mirrors:
            for suffix in (".cpp", ".cc", ".c"):
                candidate = os.path.join(mirror, os.path.basename(stem) + suffix)
                if candidate in owner:
                    return owner[candidate]
        for mirror in mirrors:
            if folder_votes.get(mirror):
                return folder_votes[mirror].most_common(1)[0][0]
        return None

    roots = [source_dir, os.path.join(source_dir, "engine", "include")]

    def resolve(including, name):
        for base in [os.path.join(source_dir, os.path.dirname(including))] + roots:
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                return os.path.relpath(candidate, source_dir)
        return None

    # Every project file a target compiles, and the headers they reach, get an owner.
    files = collections.defaultdict(set)  # file -> targets compiling or reaching it
    for target in targets.values():
        for path in relative_sources(target, source_dir):
            files[path].add(target["name"])

    seen_edges = set()
    checked = set()
    todo = list(files)
    while todo:
        path = todo.pop()
        if path in checked:
            continue
        checked.add(path)
        try:
            with open(os.path.join(source_dir, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        from_owner = owner.get(path) or header_owner(path)
        for name in INCLUDE.findall(text):
            target_path = resolve(path, name)
            if target_path is None:
                continue
            if target_path not in checked:
                todo.append(target_path)
            if path.startswith("engine/") and target_path.startswith(("game/", "app/")):
                problems.append(f"{path} includes {target_path}: the engine never includes "
                                "the game")
                continue
            to_owner = header_owner(target_path) if not target_path.endswith(
                (".cpp", ".cc", ".c")) else owner.get(target_path)
            # Files compiled by several targets (tests) answer for each of them.
            users = {from_owner} if from_owner else files.get(path, set())
            for user in users:
                # Helpers of a test program are no library anyone could link.
                if (not to_owner or to_owner not in libraries or user == to_owner
                        or user not in links):
                    continue
                if to_owner in reach[user]:
                    continue
                edge = (user, to_owner, path, target_path)
                if edge not in seen_edges:
                    seen_edges.add(edge)
                    problems.append(f"{path} ({user}) includes {target_path} ({to_owner}), "
                                    f"but {user} does not link {to_owner}")

    if problems:
        for problem in sorted(set(problems)):
            print("check-deps: " + problem)
        print(f"check-deps: {len(set(problems))} problem(s) in the library graph")
        return 1
    print(f"check-deps: {len(libraries)} libraries, {len(checked)} files: no cycle, "
          "every include is linked, the engine includes no game code")
    return 0


if __name__ == "__main__":
    sys.exit(main())
