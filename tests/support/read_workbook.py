r"""Prints every cell of a workbook, read with openpyxl, for the tests' comparisons.

Usage: read_workbook.py FILE

The file is opened by its content, whatever its name ends with. Output, UTF-8, one line each:
  sheets <count>
  size <rows> <columns>                      (of the first sheet)
  cell <row> <column> <type> <format> <text> (every cell of the first sheet, row by row)
The type is openpyxl's data type ("s" text, "n" number or empty, "f" formula, ...), the format
the cell's number format ("@" is text).
A cell's text has the format's _xHHHH_ escapes decoded, as spreadsheet programs show it; an
empty cell has the text "". In the printed text a backslash, TAB, LF, CR and the other control
characters are written as \\, \t, \n, \r and \xHH (a space of the format as \x20), so every
record stays on one line.
"""

import sys

import openpyxl.reader.excel
from openpyxl import load_workbook
from openpyxl.cell.text import Text
from openpyxl.utils.escape import unescape
from openpyxl.xml.constants import SHEET_MAIN_NS
from openpyxl.xml.functions import iterparse


def stored_string_table(xml_source):
    """The shared strings as stored. openpyxl's own table drops every "x005F_", a partial
    decoding of the format's escapes; the whole decoding is done once, below, as spreadsheet
    programs do it."""
    strings = []
    for _, node in iterparse(xml_source):
        if node.tag == "{%s}si" % SHEET_MAIN_NS:
            strings.append(Text.from_tree(node).content)
            node.clear()
    return strings


openpyxl.reader.excel.read_string_table = stored_string_table


def quoted(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif code < 0x20 or code == 0x7F:
            out.append("\\x%02x" % code)
        else:
            out.append(ch)
    return "".join(out)


def main():
    with open(sys.argv[1], "rb") as stream:
        workbook = load_workbook(stream)
    sheet = workbook.worksheets[0]
    lines = ["sheets %d" % len(workbook.worksheets),
             "size %d %d" % (sheet.max_row, sheet.max_column)]
    for row in sheet.iter_rows():
        for cell in row:
            value = cell.value
            if value is None:
                text = ""
            elif isinstance(value, str):
                text = unescape(value)
            else:
                text = str(value)
            number_format = quoted(cell.number_format).replace(" ", "\\x20")
            lines.append("cell %d %d %s %s %s" % (cell.row, cell.column, cell.data_type,
                                                 number_format, quoted(text)))
    sys.stdout.buffer.write(("\n".join(lines) + "\n").encode("utf-8"))


main()
