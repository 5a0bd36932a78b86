"""Checks the checked-in description and code-name texts against the MinGW-w64 headers and import libraries:

- every STDFUNC that a library exports takes as many stack words as the @N of its decoration says;
- every IF and BIT name of a type that the headers define has the headers' value (behind a FIELD key either the
  field's own value or the value in place);
- every name of a ".dat" table has the headers' value.

Run as `knowngen.py --check`; the exit code is the number of disagreements (capped at 100).
"""

import os
import re

import knowngen as gen

NOTEXPORTED = {"WinProc", "WinMain", "DllEntryPoint"}  # kinds of procedure that a user assumes, not exports


def Blocks(path):
    """(kind, name, lines of the block) for each FUNCTION, STDFUNC, STRUCT and TYPE block."""
    current = None
    with open(path) as stream:
        for line in stream:
            words = line.split()
            if not words or words[0].startswith(";"):
                continue
            if current is None:
                if words[0].upper() in ("FUNCTION", "STDFUNC", "STRUCT", "TYPE") and len(words) > 1:
                    current = (words[0].upper(), words[1], [])
                continue
            if words[0].upper() == "END":
                yield current
                current = None
            else:
                current[2].append(line.rstrip("\n"))


def Operands(line):
    """The words of a key line, quoted words kept whole."""
    return [a or b for a, b in re.findall(r'"([^"]*)"|(\S+)', line)]


def Check():
    problems = []
    exports = gen.Exports()
    stdfuncs = []
    named = {}  # constant name -> [(value, where)]
    for filename in sorted(os.listdir(gen.KNOWNDIR)):
        if not filename.endswith(".arg"):
            continue
        for kind, name, lines in Blocks(os.path.join(gen.KNOWNDIR, filename)):
            where = "%s %s" % (filename, name)
            if kind == "STDFUNC":
                words = sum(1 for line in lines if line.strip() != "...")
                stdfuncs.append((name.split(".")[-1].lstrip("+"), words, where))
            elif kind == "TYPE":
                field = 0
                for line in lines:
                    words = Operands(line)
                    key = words[0].upper()
                    if key == "MASK":
                        field = 0
                    elif key in ("FIELD", "SIGFIELD"):
                        field = int(words[1], 16)
                    elif key in ("IF", "BIT", "BITZ") and len(words) >= 3:
                        constant = words[2].rstrip("|")
                        if not re.fullmatch(r"_?[A-Z][A-Z0-9_]*", constant):
                            continue
                        value = 0 if key == "BITZ" else int(words[1], 16)
                        named.setdefault(constant, []).append((value, key, field, where))

    for name, words, where in stdfuncs:
        if name in NOTEXPORTED:
            continue
        sizes = [library[name] for library in exports.values() if library.get(name) is not None]
        if sizes and all(size != words * 4 for size in sizes):
            problems.append("%s: %d arguments, the import library says @%d" % (where, words, sizes[0]))

    codes = {}
    for filename in ("exceptns.dat", "errcode.dat"):
        with open(os.path.join(gen.CODEDIR, filename)) as stream:
            for match in re.finditer(r'^([0-9A-Fa-f]+)\s+"([^"]+)"', stream.read(), re.M):
                codes[match.group(2)] = (int(match.group(1), 16), filename)

    headers = gen.USERHEADERS
    values = gen.Evaluate(headers, list(named) + list(codes))
    nativenames = [n for n in list(named) + list(codes) if n not in values]
    values.update(gen.Evaluate(gen.NATIVEHEADERS, nativenames, ["-I" + os.path.join(gen.INCLUDEDIR, "ddk")]))
    for constant, uses in named.items():
        if constant not in values:
            continue
        for value, key, field, where in uses:
            truth = values[constant]
            shifted = (value << ((field & -field).bit_length() - 1)) & 0xFFFFFFFF if field else value
            if key == "BIT" and not field:
                agrees = value & truth == truth or value == truth
            elif field:
                # A field's names are its own values (MF_CHECKED in the high word of a menu selection) or the
                # values in place (an alignment inside the section flags); a signed field holds them extended.
                agrees = truth in (value, shifted) or (truth & field) >> ((field & -field).bit_length() - 1) == value
            else:
                agrees = value == truth or value == (truth & 0xFFFF) or key == "BITZ" and truth == 0
            if not agrees:
                problems.append("%s: %s is %X, the headers say %X" % (where, constant, value, truth))
    for name, (value, filename) in codes.items():
        if name in values and values[name] != value:
            problems.append("%s: %s is %X, the headers say %X" % (filename, name, value, values[name]))

    for problem in problems:
        print(problem)
    checked = sum(len(uses) for name, uses in named.items() if name in values)
    print("%d standard calls, %d constants and %d code names checked, %d disagree" % (
        len(stdfuncs), checked, len(codes), len(problems)))
    return min(len(problems), 100)
