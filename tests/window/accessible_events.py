#!/usr/bin/env python3
"""Prints what a screen reader hears from the program with process id PID:
each focus and selection change and each window activated, as one line of
JSON (event, role, name) once it happens; "listening" once it listens."""
import json
import sys

import pyatspi

PID = int(sys.argv[1])
EVENTS = ["object:state-changed:focused", "object:state-changed:selected", "window:activate", "window:deactivate", "focus:"]


def heard(event):
    try:
        source = event.source
        if source.get_process_id() != PID or (event.type.startswith("object:state-changed") and not event.detail1):
            return
        line = [str(event.type), source.getRoleName(), source.name]
    except Exception:  # gone while read
        return
    print(json.dumps(line, ensure_ascii=False), flush=True)


pyatspi.Registry.registerEventListener(heard, *EVENTS)
print(json.dumps("listening"), flush=True)
pyatspi.Registry.start()
