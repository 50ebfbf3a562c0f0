#!/usr/bin/env python3
"""Runs the README's printed `$ build/apps/bandprob ...` commands and compares their output with
the lines printed under them, so that the README cannot go stale.

Usage: check_readme_outputs.py README.md BANDPROB

A code block's lines starting with "$ " are commands, run in order by bash in one scratch
directory for the whole README (the printf lines make the files the later ones read), with build/apps/bandprob
standing for BANDPROB; the lines after a bandprob command, up to the next command or the end of
the block, are its printed output (standard output after standard error, as a terminal shows
bandprob's warnings first). A line "..." stands for lines left out: the pieces between them must
appear in order. Lines that are times are not compared. Blocks with a command whose program is
not installed (Rscript) are skipped, saying so."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

TIME_LINE = re.compile(r"^\s*[\w -]*time[\w -]*:", re.IGNORECASE)


def blocks(text):
    """The fenced code blocks of a Markdown text, as lists of lines."""
    found, current = [], None
    for line in text.splitlines():
        if line.strip().startswith("```"):
            if current is None:
                current = []
            else:
                found.append(current)
                current = None
        elif current is not None:
            current.append(line)
    return found


def commands(block):
    """[(command, printed lines)] of a block's "$ " lines."""
    out = []
    for line in block:
        if line.startswith("$ "):
            out.append((line[2:], []))
        elif out:
            out[-1][1].append(line)
    return out


def compared(lines):
    return [line.rstrip() for line in lines if not TIME_LINE.match(line)]


def matches(printed, actual):
    """printed (with "..." for lines left out) against the actual lines."""
    pieces, piece = [], []
    for line in printed:
        if line.strip() == "...":
            pieces.append(piece)
            piece = []
        else:
            piece.append(line)
    pieces.append(piece)
    if len(pieces) == 1:
        return printed == actual
    at = 0
    for piece in pieces:
        if not piece:
            continue
        while at + len(piece) <= len(actual) and actual[at:at + len(piece)] != piece:
            at += 1
        if at + len(piece) > len(actual):
            return False
        at += len(piece)
    return True


def main(readme, bandprob):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    failures, checked = 0, 0
    with tempfile.TemporaryDirectory() as scratch:
        for block in blocks(text):
            failures, checked = check_block(block, bandprob, scratch, failures, checked)
    print(f"{checked} printed bandprob outputs checked, {failures} differ")
    return 1 if failures or checked == 0 else 0


def check_block(block, bandprob, scratch, failures, checked):
    """The block's commands run in scratch; (failures, checked) counted on."""
    steps = commands(block)
    if not any(c.startswith("build/apps/bandprob ") for c, _ in steps):
        return failures, checked
    missing = [c.split()[0] for c, _ in steps if not c.startswith("build/") and shutil.which(c.split()[0]) is None]
    if missing:
        print(f"skipped (no {missing[0]}): {steps[0][0]}")
        return failures, checked
    for command, printed in steps:
        is_bandprob = command.startswith("build/apps/bandprob ")
        run = command.replace("build/apps/bandprob", bandprob, 1) if is_bandprob else command
        result = subprocess.run(["bash", "-c", run], cwd=scratch, capture_output=True, text=True)
        if not is_bandprob:
            if result.returncode != 0:
                print(f"FAILED to run: {command}\n{result.stderr}")
                failures += 1
            continue
        checked += 1
        actual = compared((result.stderr + result.stdout).splitlines())
        if not matches(compared(printed), actual):
            failures += 1
            print(f"README differs from the program: $ {command}\n--- README\n" + "\n".join(printed) +
                  "\n--- program\n" + "\n".join(actual) + "\n")
    return failures, checked


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], os.path.abspath(sys.argv[2])))
