#!/usr/bin/env python3
"""Prints what a screen reader finds of the program with process id PID on
the accessibility bus: its name and every object below it (depth, role,
name, value), as one line of JSON; nothing when the program is not there."""
import json
import sys

import pyatspi


def walk(node, depth, nodes):
    if depth > 80:
        return
    try:
        role, name = node.getRoleName(), node.name
    except Exception:  # gone while read
        return
    value = None
    try:
        value = node.queryValue().currentValue
    except Exception:
        pass
    nodes.append([depth, role, name, value])
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, nodes)


def main():
    pid = int(sys.argv[1])
    for program in pyatspi.Registry.getDesktop(0):
        try:
            if program is None or program.get_process_id() != pid:
                continue
        except Exception:
            continue
        nodes = []
        walk(program, 0, nodes)
        print(json.dumps({"name": program.name, "nodes": nodes}, ensure_ascii=False))
        return


main()
