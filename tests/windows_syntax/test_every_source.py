#!/usr/bin/env python3
"""The coverage check of the Windows syntax check fails for each way a file
under src/ can escape it, on a small tree of its own, and passes the tree when
none does."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name('every_source.py')

TREE = {
    'app/Program.cpp': '#include "app/Program.h"\n#include "engine/Control.h"\n#include <QObject>\n',
    'app/Program.h': '#include "Local.h"\n',
    'app/Local.h': '\n',
    'engine/Control.cpp': '#include "engine/Control.h"\n#include "engine/Detail.h"\n',
    'engine/Control.h': '\n',
    'engine/Detail.h': '\n',
    'engine/js/page.js': '// not C++\n',
}
CHECKED = ['app/Program.cpp', 'engine/Control.cpp']

# (name, files added to TREE, sources left out of the checked list, text the finding holds)
CASES = [
    ('a source no target builds', {'window/Window.cpp': '#include "window/Window.h"\n',
                                   'window/Window.h': '\n'}, [],
     'window/Window.cpp: a source no target builds'),
    ('a source of the tree left out of the list', {}, ['engine/Control.cpp'],
     'engine/Control.cpp: a source no target builds'),
    ('a header nothing checked includes', {'window/Orphan.h': '\n'}, [],
     'window/Orphan.h: a header no checked source includes'),
    ('a header only a source left out includes', {}, ['engine/Control.cpp'],
     'engine/Detail.h: a header no checked source includes'),
]


def run(files, checked):
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / 'src'
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text, encoding='utf-8')
        listing = pathlib.Path(tmp) / 'checked.txt'
        listing.write_text(''.join(f'{src / name}\n' for name in checked), encoding='utf-8')
        result = subprocess.run([sys.executable, str(CHECK), str(src), str(listing)],
                                capture_output=True, text=True)
        return result.returncode, result.stdout


def main():
    failed = 0
    code, out = run(TREE, CHECKED)
    if code != 0:
        failed += 1
        print(f'FAIL: every file checked, yet: {out}')
    for name, added, left_out, expected in CASES:
        code, out = run({**TREE, **added}, [s for s in CHECKED if s not in left_out])
        if code == 0 or expected not in out:
            failed += 1
            print(f'FAIL: {name}: exit {code}, expected "{expected}" in:\n{out}')
    print(f'{len(CASES) + 1 - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
