#!/usr/bin/env python3
"""Fails when a file under src/ escapes the Windows syntax check: a C++ source
that is not among the checked ones (no target builds it), or a header that no
checked source includes, directly or through other headers.

Usage: every_source.py SRC_DIR CHECKED_LIST   (CHECKED_LIST: one path a line)
"""
import pathlib
import re
import sys

SOURCE_SUFFIXES = {'.cpp', '.cc', '.cxx'}
HEADER_SUFFIXES = {'.h', '.hpp'}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(path, src):
    """The project's headers a file names, found as the build finds them:
    beside the file, or from src/."""
    found = []
    for name in INCLUDE.findall(path.read_text(encoding='utf-8', errors='replace')):
        for candidate in (path.parent / name, src / name):
            if candidate.is_file():
                found.append(candidate.resolve())
                break
    return found


def escaped(src, checked):
    files = [p.resolve() for p in sorted(src.rglob('*')) if p.is_file()]
    findings = [f'{p.relative_to(src)}: a source no target builds, so not checked for Windows '
                '(add it to its target in src/CMakeLists.txt)'
                for p in files if p.suffix in SOURCE_SUFFIXES and p not in checked]
    reached, todo = set(), [p for p in checked if p.is_file()]
    while todo:
        for header in includes(todo.pop(), src):
            if header not in reached:
                reached.add(header)
                todo.append(header)
    findings += [f'{p.relative_to(src)}: a header no checked source includes, so not checked for Windows'
                 for p in files if p.suffix in HEADER_SUFFIXES and p not in reached]
    return findings


def main():
    src = pathlib.Path(sys.argv[1]).resolve()
    lines = pathlib.Path(sys.argv[2]).read_text(encoding='utf-8').splitlines()
    checked = {pathlib.Path(line).resolve() for line in lines if line.strip()}
    findings = escaped(src, checked)
    for finding in findings:
        print(finding)
    print(f'{len(checked)} sources checked, {len(findings)} file(s) escape the check')
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
