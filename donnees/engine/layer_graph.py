#!/usr/bin/env python3
"""Circles among the engine's files: the call graph between its object files (symbols each
one defines and uses, read with nm) and the include graph of its sources (a header and its
source are one file), each reduced to its strongly connected components. Prints every
component of more than one file, then of more than one layer, where a layer of several
files counts once (LAYERS).

    donnees/engine/layer_graph.py [-v] [BUILD_DIR]    (default build/native, built first; -v: the edges)
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def engine_sources():
    names = []
    for f in sorted(os.listdir(HERE)):
        base, ext = os.path.splitext(f)
        if ext == ".cpp" and not (base.endswith("_test") or base.endswith("_fuzz") or base.startswith("bench_")):
            names.append(base)
    return names


# Layers written as several files.
LAYERS = {
    "functions": "evaluator",
    "binding": "executor",
    "grouping": "executor",
    "stored_queries": "executor",
}


def by_layer(graph):
    merged = {}
    for v, targets in graph.items():
        layer = LAYERS.get(v, v)
        merged.setdefault(layer, set()).update(LAYERS.get(w, w) for w in targets if LAYERS.get(w, w) != layer)
    return merged


def unit(base):
    # Platform files belong to the file layer they implement.
    return re.sub(r"_(posix|win)$", "", base)


def symbols(obj):
    out = subprocess.run(["nm", obj], capture_output=True, text=True, check=True).stdout
    defined, used = set(), set()
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 2 and parts[0] == "U":
            used.add(parts[1])
        elif len(parts) == 3 and parts[1] in "TDBRVW" and parts[1] != "V":
            defined.add(parts[2])
    return defined, used


def call_graph(build):
    objects = os.path.join(build, "donnees", "engine", "CMakeFiles", "donnees_engine.dir")
    defined, used = {}, {}
    for base in engine_sources():
        obj = os.path.join(objects, base + ".cpp.o")
        if not os.path.exists(obj):
            continue
        d, u = symbols(obj)
        defined.setdefault(unit(base), set()).update(d)
        used.setdefault(unit(base), set()).update(u)
    owner = {}
    for name, syms in defined.items():
        for s in syms:
            owner[s] = name
    graph = {name: set() for name in defined}
    for name, syms in used.items():
        for s in syms:
            if s in owner and owner[s] != name:
                graph[name].add(owner[s])
    return graph


def include_graph():
    graph = {}
    files = [f for f in os.listdir(HERE) if f.endswith((".cpp", ".h"))]
    for f in files:
        base = os.path.splitext(f)[0]
        if base.endswith(("_test", "_fuzz")) or base.startswith("bench_"):
            continue
        name = unit(base)
        graph.setdefault(name, set())
        with open(os.path.join(HERE, f), encoding="utf-8") as src:
            for line in src:
                m = re.match(r'#include "([^"/]+)\.h"', line)
                if m and os.path.exists(os.path.join(HERE, m.group(1) + ".h")) and unit(m.group(1)) != name:
                    graph[name].add(unit(m.group(1)))
    # A header and its source are one file of the graph; headers without source stand alone.
    return graph


def components(graph):
    index, low, stack, on, result = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(10000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            result.append(sorted(part))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return [c for c in result if len(c) > 1]


def main():
    args = [a for a in sys.argv[1:] if a != "-v"]
    build = args[0] if args else os.path.join(ROOT, "build", "native")
    calls, includes = call_graph(build), include_graph()
    for title, graph in (("calls (nm)", calls), ("includes", includes), ("calls by layer", by_layer(calls)),
                         ("includes by layer", by_layer(includes))):
        found = components(graph)
        print("%s: %d nodes, %d circle(s)" % (title, len(graph), len(found)))
        for c in sorted(found, key=len, reverse=True):
            print("  " + " <-> ".join(c))
            if "-v" in sys.argv:
                for v in c:
                    print("      %s -> %s" % (v, " ".join(sorted(w for w in graph[v] if w in c))))


if __name__ == "__main__":
    main()
