r"""Prints a Taobao Assistant package and its pictures in a form two runs' packages can be compared
in, byte for byte but for what depends on the machine and the moment.

Usage: package_rows.py PACKAGE LINK_PREFIX [--once]

PACKAGE is the package file (GBK) as this machine reaches it, LINK_PREFIX the address its rows
give the package's folder ("file:///tmp/x/package/", "file:///Z:/tmp/x/package/"). The picture
folder is the package's folder and the package's name without its extension.

Output, UTF-8:
  - the package's lines as they are, but for
      LINK_PREFIX, written "FOLDER/" (where the run wrote its files),
      each main picture's name (32 hex digits before ":1:", made from the moment of its
      download), written "main-" and the MD5 of its file's bytes;
    the three header lines first, then the rows sorted (rows come in the order their products
    finished);
  - one line per file in the picture folder, sorted: "picture <path inside the folder> <MD5>"
    for a description picture, "main <MD5>" for a main picture.
With --once, a product (num_id) with more than one row fails (exit status 1).
"""

import csv
import hashlib
import io
import os
import re
import sys


def digest(path):
    with open(path, "rb") as file:
        return hashlib.md5(file.read()).hexdigest()


def main():
    arguments = [a for a in sys.argv[1:] if a != "--once"]
    once = "--once" in sys.argv[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    package, prefix = arguments
    folder = os.path.splitext(package)[0]
    with open(package, "rb") as file:
        text = file.read().decode("gbk")

    main_name = re.compile(r"\b([0-9a-f]{32})(?=:1:)")

    def main_picture(match):
        for extension in (".tbi", ".ali"):
            path = os.path.join(folder, match.group(1) + extension)
            if os.path.exists(path):
                return "main-" + digest(path)
        return "main-missing"

    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    rows = [main_name.sub(main_picture, line.replace(prefix, "FOLDER/")) for line in lines[3:]]
    out = lines[:3] + sorted(rows)

    if once:
        table = list(csv.reader(io.StringIO("\r\n".join(lines[1:]), newline="")))
        column = table[0].index("num_id")
        ids = [row[column] for row in table[2:]]
        twice = sorted({i for i in ids if ids.count(i) > 1})
        if twice:
            sys.exit("more than one row for " + ", ".join(twice))

    files = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            inside = os.path.relpath(path, folder)
            if root == folder and re.fullmatch(r"[0-9a-f]{32}\.(tbi|ali)", name):
                files.append("main " + digest(path))
            else:
                files.append("picture " + inside + " " + digest(path))
    out += sorted(files)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
