#!/usr/bin/python3
# SPDX-FileCopyrightText: The lork developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads debian/copyright as a machine would and holds it against the committed files.

The file must parse as the machine-readable format (strictly), every committed file must
fall under a Files paragraph whose licence has its text, every Files pattern must match a
file, and the licence debian/copyright gives a file must be the one the file names itself
(its SPDX-License-Identifier line, or REUSE.toml for the files that cannot carry one).
Usage: copyright_test.py SOURCE_DIR
"""
import fnmatch
import re
import subprocess
import sys
import tomllib
from pathlib import Path

from debian import copyright as dep5

# The short names of debian/copyright and their SPDX names.
SPDX_OF = {"GPL-3+": "GPL-3.0-or-later", "CC0-1.0": "CC0-1.0",
           "LGPL-3 or GPL-2 or GPL-3": "LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only"}
# What names no licence of its own: the licence text itself.
UNLABELLED = {"COPYING"}

source = Path(sys.argv[1])
failures = []

committed = subprocess.run(["git", "-C", str(source), "ls-files", "-z"], check=True,
                           capture_output=True).stdout.decode().split("\0")
committed = [name for name in committed if name and (source / name).is_file()]

with open(source / "debian/copyright", encoding="utf-8") as file:
    try:
        document = dep5.Copyright(file, strict=True)
    except (dep5.Error, ValueError) as error:
        sys.exit(f"FAIL: debian/copyright is not machine-readable: {error}")

header = document.header
if not header.format or "copyright-format/1.0" not in header.format:
    failures.append(f"the Format field is {header.format!r}")
if header.upstream_name != "lork":
    failures.append(f"Upstream-Name is {header.upstream_name!r}")

texts = {paragraph.license.synopsis for paragraph in document.all_license_paragraphs()}
for paragraph in document.all_files_paragraphs():
    licence = paragraph.license
    if not licence.text and licence.synopsis not in texts:
        failures.append(f"no text of licence {licence.synopsis} for {paragraph.files}")
    if not paragraph.copyright or "The lork developers" not in paragraph.copyright:
        failures.append(f"{paragraph.files}: the copyright is not the lork developers'")
    for pattern in paragraph.files:
        if pattern != "*" and not any(paragraph.matches(name) for name in committed):
            failures.append(f"the pattern {pattern} matches no committed file")


def reuse_licences():
    """Each REUSE.toml annotation as a list of (pattern, SPDX licence)."""
    path = source / "REUSE.toml"
    if not path.exists():
        return []
    annotations = tomllib.loads(path.read_text(encoding="utf-8")).get("annotations", [])
    pairs = []
    for annotation in annotations:
        paths = annotation["path"]
        for pattern in [paths] if isinstance(paths, str) else paths:
            pairs.append((pattern, annotation["SPDX-License-Identifier"]))
    return pairs


def reuse_matches(pattern, name):
    # "**" crosses folders, "*" does not.
    regex = re.escape(pattern).replace(r"\*\*", ".*").replace(r"\*", "[^/]*")
    return re.fullmatch(regex, name) is not None


annotations = reuse_licences()
for pattern, _ in annotations:
    if not any(reuse_matches(pattern, name) for name in committed):
        failures.append(f"the REUSE.toml path {pattern} matches no committed file")

spdx_line = re.compile(rb"SPDX-License-Identifier: *([A-Za-z0-9.+-]+(?: +(?:OR|AND) +[A-Za-z0-9.+-]+)*)")
for name in committed:
    paragraph = document.find_files_paragraph(name)
    if paragraph is None:
        failures.append(f"{name} is under no Files paragraph")
        continue
    given = SPDX_OF.get(paragraph.license.synopsis)
    if given is None:
        failures.append(f"{name}: debian/copyright's licence {paragraph.license.synopsis} "
                        "has no SPDX name in this test")
        continue
    head = (source / name).read_bytes()[:1000]
    found = spdx_line.search(head)
    if found:
        own = found.group(1).decode()
    else:
        own = None
        for pattern, licence in annotations:
            if reuse_matches(pattern, name):
                own = licence
    if own is None:
        if name not in UNLABELLED:
            failures.append(f"{name} names no licence (no SPDX line, not in REUSE.toml)")
    elif own != given:
        failures.append(f"{name} says {own}, debian/copyright says {paragraph.license.synopsis}")

for failure in failures:
    print(f"FAIL: {failure}", file=sys.stderr)
if failures:
    sys.exit(f"{len(failures)} failures")
print(f"debian/copyright covers all {len(committed)} committed files, each under its own licence")
