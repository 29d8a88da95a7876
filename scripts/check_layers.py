#!/usr/bin/env python3
"""Checks that no file includes, and no library links, anything above its own layer.

    scripts/check_layers.py [LINKS]

reads layers.txt at the top of the tree. Every quoted #include of a file in a folder of ours
must lie in the including file's own folder or in one its layer builds on (directly or in
turn). LINKS, written by the build (one line per target: folder, target, linked libraries),
adds two checks: a target links only libraries of those folders, and each library of another
folder that it links is one its files really include. Prints each offence and exits 1 when
there is one."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = ('.cpp', '.h', '.cc', '.hpp')


def read_layers(path):
    order, below = [], {}
    for number, line in enumerate(open(path), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        folder, _, deps = line.partition(':')
        folder = folder.strip()
        deps = deps.split()
        for d in deps:
            if d not in below:
                sys.exit(f'{path}:{number}: {folder} builds on {d}, which is not named above it')
        order.append(folder)
        below[folder] = set(deps)
    # What each folder may use: its own layers and all they may use in turn.
    allowed = {}
    for folder in order:
        reach = set()
        for d in below[folder]:
            reach |= {d} | allowed[d]
        allowed[folder] = reach
    return order, allowed


def folder_of(path, order):
    best = None
    for folder in order:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def sources(order):
    for folder in order:
        for dirpath, dirnames, filenames in os.walk(os.path.join(ROOT, folder)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_ENDINGS):
                    path = os.path.relpath(os.path.join(dirpath, name), ROOT)
                    if folder_of(path, order) == folder:
                        yield folder, path


def include_target(path, included):
    beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
    if os.path.exists(os.path.join(ROOT, beside)):
        return beside
    return os.path.normpath(included)


def main():
    order, allowed = read_layers(os.path.join(ROOT, 'layers.txt'))
    offences = []
    uses = {folder: set() for folder in order}
    for folder, path in sources(order):
        for number, line in enumerate(open(os.path.join(ROOT, path), errors='replace'), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = folder_of(include_target(path, m.group(1)), order)
            if target is None or target == folder:
                continue
            uses[folder].add(target)
            if target not in allowed[folder]:
                offences.append(f'{path}:{number}: includes {m.group(1)} of {target}, '
                                f'which {folder} does not build on')
    if len(sys.argv) > 1:
        targets = {}
        rows = []
        for line in open(sys.argv[1]):
            parts = line.split()
            if len(parts) >= 2:
                folder, target = parts[0], parts[1]
                links = [l for l in ' '.join(parts[2:]).replace(';', ' ').split() if l]
                targets[target] = folder
                rows.append((folder, target, links))
        for folder, target, links in rows:
            for lib in links:
                owner = targets.get(lib)
                if owner is None or owner == folder:
                    continue
                if owner not in allowed.get(folder, set()):
                    offences.append(f'{target} ({folder}) links {lib} of {owner}, '
                                    f'which {folder} does not build on')
                elif owner not in uses.get(folder, set()):
                    offences.append(f'{target} ({folder}) links {lib} of {owner}, '
                                    f'but no file of {folder} includes anything of {owner}')
    offences = list(dict.fromkeys(offences))
    for o in offences:
        print(o)
    if offences:
        print(f'{len(offences)} offences against layers.txt')
        return 1
    print(f'layers: {len(order)} folders, no file includes and no library links upwards')
    return 0


if __name__ == '__main__':
    sys.exit(main())
