#!/usr/bin/env python3
"""Checks the README and docs/: links lead to files and headings that exist,
images shown exist and every image in docs/ is shown, and the dependency table
of docs/architecture.md holds for the sources' #includes.

Usage: check_docs.py ROOT   (prints each finding, exits 1 if there is one)
"""
import pathlib
import re
import sys

LINK = re.compile(r'(!?)\[((?:[^\[\]]|\[[^\]]*\])*)\]\(([^)\s]+)\)')
IMAGE_SUFFIXES = {'.png', '.jpg', '.jpeg', '.gif', '.svg'}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', re.M)
TABLE_HEADING = '## The one direction'


def slug(heading):
    """The anchor a heading gets where the files are read (GitHub's rule)."""
    text = re.sub(r'[^\w\- ]', '', heading.strip().lower())
    return text.replace(' ', '-')


def headings(path):
    text = re.sub(r'^```.*?^```', '', path.read_text(encoding='utf-8'), flags=re.M | re.S)
    return {slug(m.group(1)) for m in re.finditer(r'^#+\s+(.*?)\s*#*$', text, re.M)}


def documents(root):
    return [root / 'README.md'] + sorted((root / 'docs').glob('*.md'))


def check_links(root):
    findings, shown = [], set()
    for doc in documents(root):
        text = re.sub(r'^```.*?^```', '', doc.read_text(encoding='utf-8'), flags=re.M | re.S)
        text = re.sub(r'`[^`\n]*`', '', text)
        for m in LINK.finditer(text):
            is_image, target = m.group(1) == '!', m.group(3)
            if re.match(r'[a-z]+:', target):
                continue
            where = f'{doc.relative_to(root)}: {target}'
            file_part, _, anchor = target.partition('#')
            path = (doc.parent / file_part).resolve() if file_part else doc.resolve()
            if not path.exists():
                findings.append(f'{where}: no such file')
                continue
            if is_image:
                shown.add(path)
            if anchor and path.suffix == '.md' and anchor not in headings(path):
                findings.append(f'{where}: no heading #{anchor} in {path.relative_to(root)}')
    for image in sorted((root / 'docs').iterdir()):
        if image.suffix.lower() in IMAGE_SUFFIXES and image.resolve() not in shown:
            findings.append(f'docs/{image.name}: shown nowhere')
    return findings


def dependency_table(root):
    """The rows of the table, top down: [(folder, {folders it includes})]."""
    text = (root / 'docs' / 'architecture.md').read_text(encoding='utf-8')
    start = text.find(TABLE_HEADING)
    if start < 0:
        return None
    rows = []
    for line in text[start:].splitlines()[1:]:
        if line.startswith('#'):
            break
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) != 2 or not cells[0].startswith('`'):
            continue
        rows.append((cells[0].strip('`/'), set(re.findall(r'`([A-Za-z0-9_]+)/`', cells[1]))))
    return rows


def check_dependencies(root):
    rows = dependency_table(root)
    if not rows:
        return [f'docs/architecture.md: no table under "{TABLE_HEADING}"']
    findings = []
    order = [folder for folder, _ in rows]
    table = dict(rows)
    src = root / 'src'
    folders = sorted(p.name for p in src.iterdir() if p.is_dir())
    for folder in folders:
        if folder not in table:
            findings.append(f'src/{folder}/: no row in the table')
    for folder, uses in rows:
        for used in sorted(uses):
            if used not in order or order.index(used) <= order.index(folder):
                findings.append(f'docs/architecture.md: {folder}/ is said to include {used}/, '
                                'which is not a row below it')
    for folder in folders:
        for source in sorted((src / folder).rglob('*')):
            if source.suffix not in {'.h', '.cpp'}:
                continue
            for used in sorted(set(INCLUDE.findall(source.read_text(encoding='utf-8', errors='replace')))):
                if used != folder and used in folders and used not in table.get(folder, set()):
                    findings.append(f'{source.relative_to(root)}: includes {used}/, '
                                    f'which the row of {folder}/ does not name')
    return findings


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.').resolve()
    findings = check_links(root) + check_dependencies(root)
    for finding in findings:
        print(finding)
    print(f'{len(findings)} finding(s)')
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
