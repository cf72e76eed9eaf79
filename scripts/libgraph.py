#!/usr/bin/env python3
"""The graph of the project's libraries, read from the CMake files under src/.

Prints one line per rep_* library with the rep_* libraries it links, and exits 1 naming the
cycle when the graph has one. With --includes it also reads the sources: an include of
"folder/File.h" from another library's folder must follow a declared dependency (direct or
through other libraries); an include that does not is reported, and the includes' own graph
is checked for cycles. Window libraries (rep_*_ui) that link another feature's window library
are listed as notes; --strict makes them fail too (common/ui and reports/ui are shared, not
features, and src/app is the composition root).

  python3 scripts/libgraph.py                # library graph, fails on a cycle
  python3 scripts/libgraph.py --includes     # and the include graph of the folders
  python3 scripts/libgraph.py --root DIR     # another checkout (tests)
"""

import argparse
import os
import re
import sys

SHARED_UI = {"rep_common_ui", "rep_reports_ui"}


def strip_comments(text):
    lines = []
    for line in text.splitlines():
        out = []
        quoted = False
        for ch in line:
            if ch == '"':
                quoted = not quoted
            if ch == "#" and not quoted:
                break
            out.append(ch)
        lines.append("".join(out))
    return "\n".join(lines)


def commands(text):
    """The commands of a CMake file as (name, [arguments]) in their order."""
    text = strip_comments(text)
    result = []
    for match in re.finditer(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(", text):
        depth = 1
        i = match.end()
        while i < len(text) and depth:
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
            i += 1
        body = text[match.end():i - 1]
        # Arguments: bracket strings are dropped (written data, not targets), the rest split on blanks.
        body = re.sub(r"\[(=*)\[.*?\]\1\]", " ", body, flags=re.S)
        args = re.findall(r'"[^"]*"|[^\s()]+', body)
        result.append((match.group(1).lower(), [a.strip('"') for a in args]))
    return result


def expand_foreach(cmds):
    """Unrolls foreach(var a b c) ... endforeach() into one copy of the body per item."""
    out = []
    i = 0
    while i < len(cmds):
        name, args = cmds[i]
        if name != "foreach":
            out.append((name, args))
            i += 1
            continue
        depth = 1
        j = i + 1
        while j < len(cmds) and depth:
            if cmds[j][0] == "foreach":
                depth += 1
            elif cmds[j][0] == "endforeach":
                depth -= 1
            j += 1
        body = expand_foreach(cmds[i + 1:j - 1])
        var, items = args[0], args[1:]
        if items[:1] == ["IN"]:
            items = [a for a in items[2:]]
        for item in items:
            for bname, bargs in body:
                out.append((bname, [a.replace("${%s}" % var, item) for a in bargs]))
        i = j
    return out


def rep_names(args):
    return [a for a in args if re.fullmatch(r"rep_[A-Za-z0-9_]+", a)]


def read_libraries(root):
    """{library: (folder relative to root, set of rep_* libraries it links)} for src/."""
    libs = {}
    src = os.path.join(root, "src")
    for folder, _dirs, files in sorted(os.walk(src)):
        if "CMakeLists.txt" not in files:
            continue
        rel = os.path.relpath(folder, root)
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            cmds = expand_foreach(commands(f.read()))
        for name, args in cmds:
            if name in ("rep_core_library", "rep_ui_library") and args:
                lib = "rep_" + args[0] + ("_ui" if name == "rep_ui_library" else "")
                deps = set(rep_names(args[1:]))
                if name == "rep_ui_library":
                    deps.add("rep_" + args[0])
                libs.setdefault(lib, (rel, set()))[1].update(deps)
            elif name == "add_library" and args and args[0].startswith("rep_"):
                libs.setdefault(args[0], (rel, set()))
        for name, args in cmds:
            if name == "target_link_libraries" and args and args[0].startswith("rep_"):
                libs.setdefault(args[0], (rel, set()))[1].update(rep_names(args[1:]))
    for lib, (_folder, deps) in libs.items():
        deps.discard(lib)
    return libs


def find_cycle(graph):
    """One cycle of the graph as a list of nodes (first repeated at the end), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for dep in sorted(graph.get(node, ())):
            if state.get(dep) == 1:
                return stack[stack.index(dep):] + [dep]
            if dep not in state:
                found = visit(dep)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def closure(graph, node):
    seen = set()
    todo = list(graph.get(node, ()))
    while todo:
        dep = todo.pop()
        if dep not in seen:
            seen.add(dep)
            todo.extend(graph.get(dep, ()))
    return seen


def folder_owners(libs):
    """{folder: library} for the folders that hold a library's sources."""
    return {folder: lib for lib, (folder, _deps) in libs.items()}


def owner_of(path, owners):
    """The library whose folder holds the file (the deepest folder that has one)."""
    folder = os.path.dirname(path)
    while folder and folder not in owners:
        folder = os.path.dirname(folder)
    return owners.get(folder)


def read_includes(root, libs):
    """[(library, file, included path, included library)] for includes across libraries."""
    owners = folder_owners(libs)
    src = os.path.join(root, "src")
    found = []
    for folder, _dirs, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), root)
            lib = owner_of(path, owners)
            if lib is None:
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not m:
                        continue
                    target = os.path.normpath(os.path.join("src", m.group(1)))
                    if not os.path.isfile(os.path.join(root, target)):
                        continue  # a sibling include or a generated file
                    other = owner_of(target, owners)
                    if other and other != lib:
                        found.append((lib, path, m.group(1), other))
    return found


def feature_ui_edges(graph):
    """Window libraries linking another feature's window library."""
    edges = []
    for lib, deps in sorted(graph.items()):
        if not lib.endswith("_ui"):
            continue
        for dep in sorted(deps):
            if dep.endswith("_ui") and dep not in SHARED_UI:
                edges.append((lib, dep))
    return edges


def main(argv):
    parser = argparse.ArgumentParser(description="Library graph of the CMake files; fails on a cycle.")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--includes", action="store_true", help="check the includes between folders too")
    parser.add_argument("--strict", action="store_true",
                        help="a window library linking another feature's window library fails")
    opts = parser.parse_args(argv)
    root = os.path.abspath(opts.root)

    libs = read_libraries(root)
    if not libs:
        print("libgraph: no rep_* library found under %s/src" % root)
        return 2
    graph = {lib: deps for lib, (_folder, deps) in libs.items()}
    width = max(len(lib) for lib in graph)
    for lib in sorted(graph):
        print("%-*s -> %s" % (width, lib, " ".join(sorted(graph[lib])) or "-"))

    failed = False
    cycle = find_cycle(graph)
    if cycle:
        print("libgraph: cycle between libraries: " + " -> ".join(cycle))
        failed = True

    ui_edges = feature_ui_edges(graph)
    for lib, dep in ui_edges:
        print("libgraph: window library %s links the feature windows %s" % (lib, dep))
    if ui_edges and opts.strict:
        failed = True

    if opts.includes:
        include_graph = {lib: set() for lib in graph}
        undeclared = []
        for lib, path, included, other in read_includes(root, libs):
            include_graph[lib].add(other)
            if other not in closure(graph, lib):
                undeclared.append((path, included, lib, other))
        for path, included, lib, other in undeclared:
            print('libgraph: %s includes "%s": %s does not depend on %s' % (path, included, lib, other))
        include_cycle = find_cycle(include_graph)
        if include_cycle:
            print("libgraph: cycle between the includes of folders: " + " -> ".join(include_cycle))
        if undeclared or include_cycle:
            failed = True
        else:
            print("libgraph: every include across folders follows a declared dependency")

    if not failed:
        print("libgraph: no cycle")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
