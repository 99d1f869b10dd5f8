#!/usr/bin/env python3
"""Records every object:text-changed event on the accessibility bus, as a
screen reader (or any other program of the user's) receives them: one JSON
line each, with the role of the control that sent it. Writes a line
{"ready": true} once it listens.

Usage: text_changes.py OUT.jsonl
"""
import json
import sys

import pyatspi


def main():
    out = open(sys.argv[1], "w", buffering=1, encoding="utf-8")

    def record(event):
        try:
            role = event.source.getRoleName()
        except Exception:  # the control may be gone already
            role = ""
        out.write(json.dumps({"type": event.type, "role": role, "start": event.detail1,
                              "length": event.detail2, "text": str(event.any_data)}) + "\n")

    pyatspi.Registry.registerEventListener(record, "object:text-changed")
    out.write(json.dumps({"ready": True}) + "\n")
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
