#!/usr/bin/env python3
"""The export list of karveth.exe, for the plug-in kit.

    exports.py def OBJDUMP EXE DEF        writes the module-definition file of the exe's exports
    exports.py report ...                 as check, but only tells the differences
    exports.py check OBJDUMP EXE HEADERS  fails when the exports and the services that the headers in HEADERS
                                          declare with KARVETH_API differ, or when those headers declare a function
                                          or variable without KARVETH_API, which a plug-in could not reach
"""
import pathlib
import re
import subprocess
import sys

DECLARATION = re.compile(r"KARVETH_API\s+([^;{]*?)\s*(?:\(|;|\[)", re.S)
# Top-level statements that declare no function or variable: records, enumerations, typedefs and layout checks.
NONDECLARATION = re.compile(r"(typedef|KARVETH_ASSERT_SIZE)\b|(enum|struct|union)(\s+\w+)?\s*(\{|$)")


def exported(objdump, exe):
    """The names in the exe's export table."""
    listing = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True).stdout
    names, intable = [], False
    for line in listing.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            intable = True
        elif intable:
            found = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not found:
                break
            names.append(found.group(1))
    return names


def code(header):
    """A header's text without comments and preprocessor lines."""
    text = re.sub(r"\\\n", " ", header.read_text())
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r"^\s*#.*$", "", text, flags=re.M)


def declared(folder):
    """The names that the headers declare with KARVETH_API, each with the header that declares it."""
    names = {}
    for header in sorted(pathlib.Path(folder).glob("*.h")):
        for match in DECLARATION.finditer(code(header)):
            name = re.findall(r"\w+", match.group(1))[-1]
            names.setdefault(name, header.name)
    return names


def statements(text):
    """The statements of a header's text at file level, each on one line; record bodies stay inside theirs."""
    text = re.sub(r"\bKARVETH_(BEGIN|END)\b", ";", text)
    depth, start = 0, 0
    for index, char in enumerate(text):
        if char in "{(":
            depth += 1
        elif char in "})":
            depth -= 1
        elif char == ";" and depth == 0:
            yield " ".join(text[start:index].split())
            start = index + 1


def unmarked(folder):
    """The functions and variables that the headers declare without KARVETH_API, as (header, declaration)."""
    found = []
    for header in sorted(pathlib.Path(folder).glob("*.h")):
        for statement in statements(code(header)):
            if statement and "KARVETH_API" not in statement and not NONDECLARATION.match(statement):
                found.append((header.name, statement))
    return found


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("def", "check", "report"):
        sys.exit(__doc__)
    command, objdump, exe, target = sys.argv[1:5]
    names = exported(objdump, exe)
    if command == "def":
        lines = ["LIBRARY karveth.exe", "EXPORTS"] + ["    " + name for name in sorted(names)]
        pathlib.Path(target).write_text("\n".join(lines) + "\n")
        return
    headers = declared(target)
    undeclared = sorted(set(names) - set(headers))
    unexported = sorted(set(headers) - set(names))
    for name in undeclared:
        print(f"karveth.exe exports {name}, which no public header declares", file=sys.stderr)
    for name in unexported:
        print(f"{headers[name]} declares {name}, which karveth.exe does not export", file=sys.stderr)
    internal = unmarked(target)
    for header, declaration in internal:
        print(f"{header} declares {declaration} without KARVETH_API; it belongs in an internal header", file=sys.stderr)
    if (undeclared or unexported or internal) and command == "check":
        sys.exit(1)


if __name__ == "__main__":
    main()
