#!/usr/bin/env python3
"""The documentation check finds each kind of fault it is there for, on a small
tree of its own, and passes that tree when it has none."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name('check_docs.py')

GOOD = {
    'README.md': '# Shell\n\n![shot](docs/shot.png)\n\nSee [the rules](docs/architecture.md#the-one-direction)'
                 ' and [faults](docs/faults.md).\n\n## What the user sees\n',
    'docs/faults.md': '# Under faults\n\nBack to [the user](../README.md#what-the-user-sees).\n',
    'docs/shot.png': 'png',
    'docs/architecture.md': '# Architecture\n\n## The one direction\n\n| folder | includes from |\n|---|---|\n'
                            '| `window/` | `engine/`, `config/` |\n| `engine/` | `config/` |\n| `config/` | nothing |\n',
    'src/window/Window.cpp': '#include "window/Window.h"\n#include "engine/Control.h"\n#include <QWidget>\n',
    'src/engine/Control.h': '#include "config/Settings.h"\n',
    'src/config/Settings.h': '#include <QString>\n',
}

# (name, files changed from GOOD (None removes one), text the finding holds)
CASES = [
    ('link to a missing file', {'docs/faults.md': '# Under faults\n\nSee [bench](bench.md).\n'}, 'bench.md: no such file'),
    ('link to a missing heading', {'docs/faults.md': '# Under faults\n\n[x](../README.md#performance)\n'},
     'no heading #performance'),
    ('link inside the same file to a missing heading', {'docs/faults.md': '# Under faults\n\n[x](#later)\n'},
     'no heading #later'),
    ('image that does not exist', {'docs/shot.png': None}, 'docs/shot.png: no such file'),
    ('image in docs/ shown nowhere', {'docs/other.png': 'png'}, 'docs/other.png: shown nowhere'),
    ('source including a folder its row does not name', {'src/engine/Control.h': '#include "window/Window.h"\n'},
     'includes window/, which the row of engine/ does not name'),
    ('folder without a row', {'src/extra/Extra.h': '\n'}, 'src/extra/: no row'),
    ('row naming a folder above it', {'docs/architecture.md': GOOD['docs/architecture.md'].replace(
        '| `engine/` | `config/` |', '| `engine/` | `window/`, `config/` |')}, 'not a row below it'),
    ('no dependency table', {'docs/architecture.md': '# Architecture\n'}, 'no table under'),
]


def run(files):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for name, text in files.items():
            if text is not None:
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text, encoding='utf-8')
        result = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return result.returncode, result.stdout


def main():
    failed = 0
    code, out = run(GOOD)
    if code != 0:
        failed += 1
        print(f'FAIL: a tree without faults: {out}')
    for name, change, expected in CASES:
        code, out = run({**GOOD, **change})
        if code == 0 or expected not in out:
            failed += 1
            print(f'FAIL: {name}: exit {code}, expected "{expected}" in:\n{out}')
    print(f'{len(CASES) + 1 - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
