#!/usr/bin/env python3
"""The C example of docs/c_api.md is examples/c_example.c, and the lines printed under it are
what the built example prints, so that neither can go stale.

Usage: check_c_example.py docs/c_api.md examples/c_example.c EXAMPLE

The first ```c block after the heading "## Example" must be the file; the block after it holds
the build command (its first line, "$ ...") and then the program's standard output."""

import subprocess
import sys


def example_blocks(text):
    """The two fenced blocks after the heading '## Example', as lists of lines."""
    after = text.split("\n## Example\n", 1)[1]
    found, current = [], None
    for line in after.splitlines():
        if line.startswith("```"):
            if current is None:
                current = []
            else:
                found.append(current)
                current = None
                if len(found) == 2:
                    break
        elif current is not None:
            current.append(line)
    return found


def main(doc_path, source_path, program):
    with open(doc_path, encoding="utf-8") as doc, open(source_path, encoding="utf-8") as source:
        code, printed = example_blocks(doc.read())
        source_lines = source.read().splitlines()
    failures = []
    if code != source_lines:
        failures.append(f"the code under '## Example' in {doc_path} is not {source_path}")
    output = subprocess.run([program], capture_output=True, text=True, check=True).stdout.splitlines()
    if printed[1:] != output:
        failures.append(f"{doc_path} prints {printed[1:]}, the example {output}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
