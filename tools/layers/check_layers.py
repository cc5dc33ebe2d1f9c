#!/usr/bin/env python3
"""Keeps the tree's layers: reads the order from docs/architecture.md and every source's
includes, and fails on an include that runs up the order, on Qt outside platform/*/qt (directly
or through a qt/ header), and on a CMakeLists.txt that compiles a source outside its own folder.
Includes and listed sources are resolved and normalised first, whatever their spelling.

Usage: check_layers.py <source root> [--report]
"""
import os
import re
import sys

SOURCE_EXT = ('.h', '.hpp', '.cpp', '.cxx', '.cc', '.c', '.inc')
SKIP_DIRS = {'.git', '.ci', 'docs', 'data', 'scripts', 'cmake'}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
QT_HEADER = re.compile(r'^(Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/.*|qt[a-z0-9_]*\.h)$')
CMAKE_SOURCE = re.compile(r'\.(?:cpp|cxx|cc|c)$')
# Where a CMake path may start: the tree's root, or the listing file's own folder.
CMAKE_ROOT_VARS = ('${PROJECT_SOURCE_DIR}/', '${CMAKE_SOURCE_DIR}/')
CMAKE_HERE_VARS = ('${CMAKE_CURRENT_SOURCE_DIR}/', '${CMAKE_CURRENT_LIST_DIR}/')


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


def in_tree(root, path):
    """path (any spelling, on disk) relative to the root, or None when it lies outside."""
    rel = os.path.relpath(os.path.realpath(path), os.path.realpath(root)).replace(os.sep, '/')
    return None if rel == '..' or rel.startswith('../') else rel


def resolve(root, path, kind, inc):
    """Where the compiler finds an include of the tree, as a normalised path from the root:
    a quoted one beside the including file first, then (both kinds) from the root, the one
    include folder of the tree. '' for a file outside the tree; None when the tree has none."""
    bases = [os.path.dirname(path)] if kind == '"' else []
    for base in bases + ['']:
        full = os.path.join(root, base, inc)
        if os.path.isfile(full):
            rel = in_tree(root, full)
            return '' if rel is None else rel
    return None


def is_qt_header(inc):
    """A Qt header in any spelling: the name, its module folder, a path ending in them."""
    parts = os.path.normpath(inc).replace(os.sep, '/').split('/')
    return any(QT_HEADER.match('/'.join(parts[i:])) for i in range(len(parts)))


def in_qt_folder(path):
    return re.match(r'platform/.*/qt/', path) is not None


def cmake_sources(text):
    """The sources a CMake file names (comments left out), each as written."""
    for line in text.splitlines():
        code, quoted = [], False
        for ch in line:
            if ch == '"':
                quoted = not quoted
            elif ch == '#' and not quoted:
                break
            code.append(ch)
        for word in re.split(r'[\s()"]+', ''.join(code)):
            if CMAKE_SOURCE.search(word):
                yield word


def cmake_source_path(here, word):
    """A listed source as a normalised path from the root; None where a variable of the build
    (a generated file) leads it."""
    for var in CMAKE_ROOT_VARS:
        if word.startswith(var):
            return os.path.normpath(word[len(var):]).replace(os.sep, '/')
    for var in CMAKE_HERE_VARS:
        if word.startswith(var):
            word = word[len(var):]
            break
    else:
        if word.startswith('${') or word.startswith('$<'):
            return None
        if word.startswith('/'):
            return os.path.normpath(word).replace(os.sep, '/')
    # A variable inside the path stands for one name: '../${name}.cpp' still leaves the folder.
    word = re.sub(r'\$\{[^}]*\}', 'x', word)
    return os.path.normpath(os.path.join(here, word)).replace(os.sep, '/')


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
    paths = sorted(sources(root))
    # Each source's includes, resolved: (as written, path from the root or '' or None).
    includes = {}
    direct_qt = {}
    for path in paths:
        if path.endswith('CMakeLists.txt'):
            continue
        found = []
        qt = None
        for m in INCLUDE.finditer(read(os.path.join(root, path))):
            kind, inc = m.group(1), m.group(2).strip()
            target = resolve(root, path, kind, inc)
            found.append((kind, inc, target))
            if target is None and qt is None and is_qt_header(inc):
                qt = f'<{inc}>'
        includes[path] = found
        direct_qt[path] = qt

    # The Qt header each source reaches through its includes in the tree (header cycles allowed).
    reach = dict(direct_qt)
    changed = True
    while changed:
        changed = False
        for path, found in includes.items():
            if reach[path] is None:
                for _, _, target in found:
                    if target and reach.get(target):
                        reach[path] = reach[target]
                        changed = True
                        break

    for path in paths:
        if path.endswith('CMakeLists.txt'):
            here = os.path.dirname(path)
            for word in cmake_sources(read(os.path.join(root, path))):
                src = cmake_source_path(here, word)
                if src is None:
                    continue
                inside = src != '..' and not src.startswith('../') and not src.startswith('/')
                if not inside or not (here == '' or src.startswith(here + '/')):
                    faults.append(f'{path}: compiles {src}, a source outside its folder')
            continue
        mine = owner(path, everything)
        if mine is None:
            faults.append(f'{path}: in no folder of docs/architecture.md')
            continue
        for kind, inc, target in includes[path]:
            if target is None:
                if is_qt_header(inc) and not in_qt_folder(path):
                    faults.append(f'{path}: includes Qt <{inc}> outside platform/*/qt')
                continue
            if target == '':
                faults.append(f'{path}: includes {inc}, outside the tree')
                continue
            spelt = inc if inc == target else f'{inc} ({target})'
            if not in_qt_folder(path) and in_qt_folder(target):
                qt = reach.get(target)
                if qt:
                    faults.append(f'{path}: includes {spelt}, which reaches Qt {qt}, outside '
                                  'platform/*/qt')
                    continue
            theirs = owner(target, everything)
            if theirs is None:
                faults.append(f'{path}: includes {spelt}, in no folder of docs/architecture.md')
            elif mine in rank:
                if theirs not in rank:
                    faults.append(f'{path}: includes {spelt} of {theirs}, beside the program')
                elif rank[theirs] > rank[mine]:
                    faults.append(f'{path}: includes {spelt}: {theirs} lies above {mine}')
            else:
                allowed = rules[mine]
                if theirs == mine:
                    continue
                if theirs in rank:
                    tops = [rank[a] for a in allowed if a in rank]
                    if not tops or rank[theirs] > max(tops):
                        faults.append(f'{path}: includes {spelt}: {mine} may not include {theirs}')
                elif theirs not in allowed:
                    faults.append(f'{path}: includes {spelt}: {mine} may not include {theirs}')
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
