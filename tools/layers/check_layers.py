#!/usr/bin/env python3
"""Keeps the tree's layers: reads the order from docs/architecture.md and every source's
includes, and fails on an include that runs up the order, on Qt outside platform/*/qt, and on
a CMakeLists.txt that compiles a source outside its own folder.

Usage: check_layers.py <source root> [--report]
"""
import os
import re
import sys

SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cxx', '.cc', '.c', '.inc')
SKIP_DIRS = {'.git', '.ci', 'docs', 'data', 'scripts', 'cmake'}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r'^(Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/.*|qt[a-z0-9_]*\.h)$')
CMAKE_SOURCE = re.compile(r'\$\{(?:PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR)\}/([^\s)"]+\.(?:cpp|cxx|cc|c))')


def read_order(root):
    """The layers (lowest first, each a list of folders) and the folders beside the program
    (folder -> the highest layer folder it may include, and folders it may include besides)."""
    text = read(os.path.join(root, 'docs', 'architecture.md'))
    layers = block(text, 'layers')
    beside = block(text, 'beside')
    if not layers:
        raise SystemExit('docs/architecture.md: no ```layers block')
    order = [line.split() for line in layers]
    rules = {}
    for line in beside:
        name, _, rest = line.partition(':')
        rules[name.strip()] = [w.strip() for w in rest.replace(',', ' ').split() if w.strip()]
    return order, rules


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def block(text, name):
    m = re.search(r'^```' + name + r'\n(.*?)^```', text, re.M | re.S)
    if not m:
        return []
    return [l.split('#')[0].strip() for l in m.group(1).splitlines() if l.split('#')[0].strip()]


def owner(path, folders):
    """The longest listed folder that holds path, or None."""
    best = None
    for f in folders:
        if path == f or path.startswith(f + '/'):
            if best is None or len(f) > len(best):
                best = f
    return best


def sources(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        top = rel.split(os.sep)[0]
        if rel == '.':
            dirnames[:] = [d for d in dirnames if d not in SKIP_DIRS and not d.startswith('build')]
            continue
        dirnames[:] = [d for d in dirnames if not d.startswith('.')]
        for fn in filenames:
            path = os.path.join(rel, fn).replace(os.sep, '/')
            if fn.endswith(SOURCE_EXT) or fn == 'CMakeLists.txt':
                yield path


def check(root):
    order, rules = read_order(root)
    rank = {}
    for i, layer in enumerate(order):
        for f in layer:
            rank[f] = i
    program = list(rank)
    beside = list(rules)
    everything = program + beside
    faults = []
    for path in sorted(sources(root)):
        full = os.path.join(root, path)
        text = read(full)
        if path.endswith('CMakeLists.txt'):
            here = os.path.dirname(path)
            for m in CMAKE_SOURCE.finditer(text):
                src = m.group(1)
                if not (here == '' or src.startswith(here + '/')):
                    faults.append(f'{path}: compiles {src}, a source outside its folder')
            continue
        mine = owner(path, everything)
        if mine is None:
            faults.append(f'{path}: in no folder of docs/architecture.md')
            continue
        for m in INCLUDE.finditer(text):
            kind, inc = m.group(1), m.group(2)
            if kind == '<' or '/' not in inc or not os.path.exists(os.path.join(root, inc)):
                if QT_HEADER.match(inc) and not re.match(r'platform/.*/qt/', path):
                    faults.append(f'{path}: includes Qt <{inc}> outside platform/*/qt')
                continue
            theirs = owner(inc, everything)
            if theirs is None:
                faults.append(f'{path}: includes {inc}, in no folder of docs/architecture.md')
            elif mine in rank:
                if theirs not in rank:
                    faults.append(f'{path}: includes {inc} of {theirs}, beside the program')
                elif rank[theirs] > rank[mine]:
                    faults.append(f'{path}: includes {inc}: {theirs} lies above {mine}')
            else:
                allowed = rules[mine]
                if theirs == mine:
                    continue
                if theirs in rank:
                    tops = [rank[a] for a in allowed if a in rank]
                    if not tops or rank[theirs] > max(tops):
                        faults.append(f'{path}: includes {inc}: {mine} may not include {theirs}')
                elif theirs not in allowed:
                    faults.append(f'{path}: includes {inc}: {mine} may not include {theirs}')
    return faults


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    faults = check(sys.argv[1])
    for f in faults:
        print(f)
    print(f'layers: {len(faults)} fault(s)')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
