#!/usr/bin/env python3
"""Writes the known-function descriptions (resources/known/*.arg) and the code-name texts (resources/codenames/*.dat)
from the MinGW-w64 headers and import libraries, guided by the hand-written recipes beside this script.

    knowngen.py [--check]

Names, values, prototypes and calling conventions are facts of the published Windows interface: the prototypes and
constants come from the headers as the cross compiler sees them, the argument counts of the standard-call functions
from the @N decoration of the import libraries. What the headers cannot say, which argument holds which flags, is
in arguments.def, types.def and messages.def. With --check nothing is written; the checked-in texts are read back and
every STDFUNC's argument count and every named constant is compared with the headers again.
"""

import fnmatch
import os
import re
import subprocess
import sys
import tempfile
from collections import OrderedDict

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
KNOWNDIR = os.path.join(ROOT, "resources", "known")
CODEDIR = os.path.join(ROOT, "resources", "codenames")

CC = "i686-w64-mingw32-gcc-win32"
NM = "i686-w64-mingw32-nm"
LIBDIR = "/usr/i686-w64-mingw32/lib"
INCLUDEDIR = "/usr/share/mingw-w64/include"

# The headers that declare the user-mode families, and those of the native system-call layer, which do not mix.
USERHEADERS = """
winsock2.h ws2tcpip.h windows.h winternl.h ddeml.h imagehlp.h shlwapi.h commctrl.h tlhelp32.h psapi.h shellapi.h
stdio.h stdlib.h string.h io.h time.h ctype.h signal.h process.h direct.h fcntl.h wchar.h locale.h conio.h
lmerr.h mbstring.h malloc.h sys/stat.h sys/types.h share.h setjmp.h
""".split()
NATIVEHEADERS = ["ddk/ntifs.h"]
DEFINES = ["-DOEMRESOURCE", "-D_WIN32_WINNT=0x0601", "-DWINVER=0x0601", "-D_WIN32_IE=0x0800", "-D__MSVCRT_VERSION__=0x0700"]

# Which import library supplies which description file. A function goes to the first file whose library exports it
# and whose rule accepts its name.
FAMILIES = [
    ("dde", "user32", lambda n: n.startswith("Dde")),
    ("user32", "user32", lambda n: True),
    ("kernel32", "kernel32", lambda n: True),
    ("gdi32", "gdi32", lambda n: True),
    ("advapi32", "advapi32", lambda n: not re.match(r"(Crypt|CryptSIP|Cred|Encrypt|Decrypt|Wmi|Perf|Lsa|Audit|"
                                                       r"Elf|Tree|Trace|Event(Register|Write|Unregister|Provider|"
                                                       r"Enabled|Activity|Access)|Control?Trace|Start?Trace|"
                                                       r"Process?Trace|Open?Trace|Flush?Trace|Enable?Trace|Query?Trace|"
                                                       r"Stop?Trace|Update?Trace|RegisterTrace|Unregister?Trace|"
                                                       r"GetTrace|CreateTrace|Safer|Win|MD[45]|SHA|A_SHA|"
                                                       r"SystemFunction)", n)),
    ("ws2_32", "ws2_32", lambda n: True),
    ("shlwapi", "shlwapi", lambda n: n.startswith(("Path", "Url", "StrToInt"))),
    ("imagehlp", "imagehlp", lambda n: True),
    ("ntdll", "ntdll", lambda n: n.startswith(("Nt", "Zw"))),
    ("msvcrt", "msvcrt", lambda n: True),
]

BASETYPES = {"ASCII": "A", "BOOL": "B", "CHAR": "C", "DUMMY": "D", "FLOAT": "F", "HEX": "H", "INT": "I",
             "HANDLE": "L", "FORMAT": "M", "UNICODE": "N", "WFORMAT": "O", "ADDR": "P", "PTR": "P",
             "RSRC_STRING": "R", "SCAN": "S", "WSCAN": "T", "UINT": "U", "WCHAR": "W", "CHARPTR": "a",
             "ERRCODE": "e", "MESSAGE": "m", "WMESSAGE": "n", "HMODULE": "o", "RECT": "r", "UNKNOWN": "u",
             "HWND": "w"}
KEYWORDS = {"END", "INFO", "EXPORT", "FUNCTION", "STDFUNC", "STRUCT", "TYPE"}


def Fail(message):
    sys.exit("knowngen: " + message)


# -- What the compiler sees -------------------------------------------------------------------------------------------

def Umbrella(headers):
    return "".join("#include <%s>\n" % header for header in headers)


def Compile(source, arguments):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "probe.c")
        with open(path, "w") as stream:
            stream.write(source)
        result = subprocess.run([CC] + DEFINES + arguments + [path], capture_output=True, text=True, cwd=folder)
        return result.returncode, result.stdout, result.stderr


def Preprocess(headers, extra=()):
    code, out, err = Compile(Umbrella(headers), ["-E", "-P"] + list(extra))
    if code != 0:
        Fail("the headers do not preprocess:\n" + err[:2000])
    return out


def Macros(headers, extra=()):
    code, out, err = Compile(Umbrella(headers), ["-E", "-dM"] + list(extra))
    if code != 0:
        Fail("the headers do not preprocess:\n" + err[:2000])
    names = OrderedDict()
    for line in out.splitlines():
        match = re.match(r"#define ([A-Za-z_][A-Za-z0-9_]*) (.+)$", line)
        if match and not match.group(2).lstrip().startswith(('"', "L\"", "'")):
            names[match.group(1)] = match.group(2)
    return names


def Enumerators(preprocessed):
    """The members of the C enumerations, in the order of the headers."""
    names = []
    for body in re.findall(r"\benum\b[^{;()]*\{([^{}]*)\}", preprocessed):
        for member in body.split(","):
            match = re.match(r"\s*([A-Za-z_][A-Za-z0-9_]*)", member)
            if match:
                names.append(match.group(1))
    return names


def Evaluate(headers, names, extra=()):
    """The values of constant expressions, as 32-bit unsigned numbers; a name that is no constant is left out."""
    names = list(OrderedDict.fromkeys(names))
    values = {}
    chunk = 3000
    for start in range(0, len(names), chunk):
        pending = names[start:start + chunk]
        for _ in range(12):
            if not pending:
                break
            prefix = Umbrella(headers)
            first = len(prefix.splitlines()) + 1
            lines = [prefix] + ["const unsigned int kValue%d = (unsigned int)(unsigned long long)(%s);\n" % (i, n)
                                for i, n in enumerate(pending)]
            code, out, err = Compile("".join(lines), ["-S", "-o", "-", "-w"] + list(extra))
            if code == 0:
                for label, number in re.findall(r"^_kValue(\d+):\s*\n\s*\.long\s+(-?\d+)", out, re.M):
                    values[pending[int(label)]] = int(number) & 0xFFFFFFFF
                for label in re.findall(r"^\s*\.comm\s+_kValue(\d+)|^_kValue(\d+):\s*\n\s*\.space", out, re.M):
                    pass
                zeros = set(re.findall(r"^_kValue(\d+):\s*\n\s*\.space\s+4", out, re.M))
                for label in zeros:
                    values[pending[int(label)]] = 0
                break
            bad = set()
            for match in re.finditer(r"probe\.c:(\d+):\d+: error", err):
                index = int(match.group(1)) - first
                if 0 <= index < len(pending):
                    bad.add(index)
            if not bad:
                Fail("the constant probe fails:\n" + err[:2000])
            pending = [name for index, name in enumerate(pending) if index not in bad]
        else:
            Fail("the constant probe does not settle")
    return values


def Exports():
    """For each import library, its exports: name -> bytes of stack arguments (None for a C function)."""
    libraries = {}
    for _, library, _ in FAMILIES:
        if library in libraries:
            continue
        out = subprocess.run([NM, os.path.join(LIBDIR, "lib%s.a" % library)], capture_output=True, text=True).stdout
        exports = {}
        for match in re.finditer(r" [TI] _([A-Za-z_][A-Za-z0-9_]*?)(?:@(\d+))?$", out, re.M):
            name, size = match.group(1), match.group(2)
            if name.startswith("_imp_"):
                continue
            exports.setdefault(name, int(size) if size is not None else None)
        libraries[library] = exports
    return libraries


# -- Declarations ----------------------------------------------------------------------------------------------------

def Statements(preprocessed):
    """Top-level statements, with bodies of inline functions and records dropped."""
    text = re.sub(r"__asm__\s*\([^;]*?\)", " ", preprocessed)
    depth = 0
    current = []
    for c in text:
        if c == "{":
            depth += 1
            if depth == 1:
                current.append(" {} ")
            continue
        if c == "}":
            depth -= 1
            continue
        if depth:
            continue
        if c == ";":
            yield " ".join("".join(current).split())
            current = []
        else:
            current.append(c)


def Stripattributes(text):
    while True:
        match = re.search(r"__attribute__\s*\(\(", text)
        if not match:
            return text
        depth, index = 0, match.end() - 2
        while index < len(text):
            if text[index] == "(":
                depth += 1
            elif text[index] == ")":
                depth -= 1
                if depth == 0:
                    break
            index += 1
        text = text[:match.start()] + " " + text[index + 1:]


def Splittoplevel(text, separator=","):
    parts, depth, current = [], 0, []
    for c in text:
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        if c == separator and depth == 0:
            parts.append("".join(current).strip())
            current = []
        else:
            current.append(c)
    if "".join(current).strip():
        parts.append("".join(current).strip())
    return parts


class Prototype:
    def __init__(self, name, stdcall, parameters, variadic):
        self.name = name
        self.stdcall = stdcall
        self.parameters = parameters  # [(type text, name or "")]
        self.variadic = variadic


QUALIFIERS = {"const", "CONST", "volatile", "struct", "union", "enum", "register", "__restrict__", "__restrict",
              "restrict", "_In_", "__inline", "inline", "static", "extern"}


def Parseparameter(text):
    text = Stripattributes(text).strip()
    pointer = 0
    if re.search(r"\(\s*\*", text):  # a function pointer
        match = re.search(r"\(\s*\*\s*(?:__stdcall|__cdecl)?\s*([A-Za-z_][A-Za-z0-9_]*)?\s*\)", text)
        return "FARPROC", match.group(1) if match and match.group(1) else ""
    if text.endswith("]"):
        text = re.sub(r"\[[^\]]*\]$", "", text).strip()
        pointer += 1
    tokens = re.findall(r"[A-Za-z_][A-Za-z0-9_]*|\*", text)
    words = [token for token in tokens if token not in QUALIFIERS or token in ("const", "CONST")]
    name = ""
    if len([w for w in words if w not in ("const", "CONST")]) >= 2 and words[-1] not in ("*", "const", "CONST") \
            and not Isbuiltintype(words[-1]):
        name = words.pop()
    pointer += words.count("*")
    base = " ".join(word for word in words if word != "*")
    return base + " *" * pointer, name


def Isbuiltintype(word):
    return word in {"int", "char", "short", "long", "unsigned", "signed", "float", "double", "void", "__int64",
                    "wchar_t", "_Bool"}


def Prototypes(preprocessed):
    found = {}
    for statement in Statements(preprocessed):
        if "{}" in statement:
            statement = statement[:statement.index("{}")].strip()
        if not statement or statement.startswith("typedef"):
            continue
        stdcall = "__stdcall__" in statement or "__stdcall" in statement.replace("__stdcall__", "")
        plain = Stripattributes(statement).strip()
        if not plain.endswith(")"):
            continue
        depth, index = 0, len(plain) - 1
        while index >= 0:
            if plain[index] == ")":
                depth += 1
            elif plain[index] == "(":
                depth -= 1
                if depth == 0:
                    break
            index -= 1
        head, arguments = plain[:index].strip(), plain[index + 1:-1]
        match = re.search(r"([A-Za-z_][A-Za-z0-9_]*)$", head)
        if not match or "(" in head or "=" in head:
            continue
        name = match.group(1)
        parameters, variadic = [], False
        for part in Splittoplevel(arguments):
            if part == "...":
                variadic = True
            elif part not in ("void", "VOID", ""):
                parameters.append(Parseparameter(part))
        found.setdefault(name, Prototype(name, stdcall, parameters, variadic))
    return found


def Typedefs(preprocessed):
    """Simple aliases: name -> what it stands for, as text."""
    aliases = {}
    for statement in Statements(preprocessed):
        if not statement.startswith("typedef "):
            continue
        if "(" in statement:
            pointer = re.search(r"\(\s*(?:__stdcall|__cdecl|WINAPI|CALLBACK)?\s*\*\s*([A-Za-z_][A-Za-z0-9_]*)\s*\)",
                                Stripattributes(statement))
            if pointer:
                aliases[pointer.group(1)] = ("FARPROC", 0)
            continue
        body = Stripattributes(statement[len("typedef "):]).replace("{}", " ").strip()
        parts = Splittoplevel(body)
        if not parts:
            continue
        first = parts[0]
        match = re.match(r"(.*?)([A-Za-z_][A-Za-z0-9_]*)\s*(\[[^\]]*\])?$", first)
        if not match:
            continue
        base = match.group(1).strip()
        stars = base.count("*")
        base = " ".join(word for word in base.replace("*", " ").split() if word not in QUALIFIERS)
        aliases[match.group(2)] = (base, stars)
        for other in parts[1:]:
            other = other.strip()
            extra = other.count("*")
            aliases[other.replace("*", "").strip()] = (base, stars + extra)
    return aliases


# -- Recipes ---------------------------------------------------------------------------------------------------------

def Readrecipe(name):
    with open(os.path.join(HERE, name)) as stream:
        for number, line in enumerate(stream, 1):
            line = line.split("#", 1)[0].rstrip() if not line.lstrip().startswith("#!") else ""
            if line.strip():
                yield number, line


class Argumentrules:
    """arguments.def: which argument of which function takes which named type, and names to replace."""

    def __init__(self):
        self.rules = []  # (function pattern, argument pattern, type)
        self.skip = []
        self.rename = {}
        self.used = set()
        for number, line in Readrecipe("arguments.def"):
            words = line.split()
            if words[0] == "skip":
                self.skip += words[1:]
            elif words[0] == "rename" and len(words) == 3:
                self.rename[words[1]] = words[2]
            elif len(words) == 3:
                self.rules.append((words[0], words[1], words[2]))
            else:
                Fail("arguments.def:%d: three words expected" % number)

    def skipped(self, function):
        return any(fnmatch.fnmatchcase(function, pattern) for pattern in self.skip)

    def typeof(self, function, argument):
        for index, (functions, arguments, typename) in enumerate(self.rules):
            if any(fnmatch.fnmatchcase(function, f) for f in functions.split("|")) and \
                    any(fnmatch.fnmatchcase(argument, a) for a in arguments.split("|")):
                self.used.add(index)
                return typename
        return None

    def unused(self):
        return [" ".join(rule) for index, rule in enumerate(self.rules) if index not in self.used]


# -- Argument types --------------------------------------------------------------------------------------------------

TWOWORDS = {"LARGE_INTEGER", "ULARGE_INTEGER", "LONGLONG", "ULONGLONG", "DWORD64", "DWORDLONG", "INT64", "UINT64",
            "__int64", "unsigned __int64", "long long", "unsigned long long", "double", "DOUBLE", "POINT", "POINTL",
            "SIZE", "SIZEL", "FILETIME", "LUID", "time_t", "__time64_t", "LONG64", "ULONG64", "off64_t",
            "_off64_t", "__int64 unsigned", "fpos_t", "PHYSICAL_ADDRESS", "USN"}
STRINGSA = {"LPSTR", "LPCSTR", "PSTR", "PCSTR", "LPCCH", "LPCH", "PCH", "PCCH", "PCHAR", "NPSTR", "PZPCSTR"}
STRINGSW = {"LPWSTR", "LPCWSTR", "PWSTR", "PCWSTR", "LPCWCH", "LPWCH", "PWCH", "PCWCH", "PWCHAR", "LPOLESTR",
            "LPCOLESTR", "NWPSTR", "BSTR"}
SIGNED = {"int", "INT", "LONG", "long", "short", "SHORT", "INT_PTR", "LONG_PTR", "LRESULT", "signed", "INT32",
          "LONG32", "signed int", "long int", "ptrdiff_t", "intptr_t", "off_t", "_off_t", "errno_t", "__int32",
          "HFILE", "NTSTATUS", "HRESULT", "SSIZE_T", "ssize_t", "LSTATUS", "HALF_PTR"}
UNSIGNED = {"UINT", "DWORD", "ULONG", "WORD", "BYTE", "USHORT", "UCHAR", "unsigned", "unsigned int", "unsigned long",
            "unsigned short", "unsigned char", "SIZE_T", "size_t", "UINT_PTR", "ULONG_PTR", "DWORD_PTR", "ATOM",
            "LANGID", "UINT32", "ULONG32", "DWORD32", "KAFFINITY", "ACCESS_MASK", "REGSAM", "SECURITY_INFORMATION",
            "u_int", "u_long", "u_short", "wctype_t", "uintptr_t", "_dev_t", "_ino_t", "dev_t", "ino_t",
            "_fsize_t", "GEOID", "CALID", "CALTYPE", "LGRPID", "SECURITY_DESCRIPTOR_CONTROL", "EXECUTION_STATE",
            "MSIHANDLE", "SOCKET", "GROUP", "KPRIORITY", "CLONG", "LCTYPE", "USN32", "TCHAR_unused"}
HEXTYPES = {"WPARAM", "LPARAM", "DWORD_PTR_unused", "PVOID64"}
BOOLS = {"BOOL", "BOOLEAN", "WINBOOL", "_Bool"}


class Classifier:
    def __init__(self, aliases, handles):
        self.aliases = aliases
        self.handles = handles

    def resolve(self, typetext):
        """The type as (base name, pointer depth), following aliases until a known name is reached."""
        stars = typetext.count("*")
        base = typetext.replace("*", " ").strip()
        base = " ".join(word for word in base.split() if word not in QUALIFIERS)
        seen = set()
        while True:
            if self.known(base):
                return base, stars
            if base not in self.aliases or base in seen:
                return base, stars
            seen.add(base)
            target, extra = self.aliases[base]
            target = " ".join(word for word in target.split() if word not in QUALIFIERS)
            stars += extra
            if stars and base in self.handles:
                return base, 0
            base = target

    def known(self, base):
        return base in STRINGSA or base in STRINGSW or base in SIGNED or base in UNSIGNED or base in HEXTYPES or \
            base in BOOLS or base in TWOWORDS or base in self.handles or base in {
                "HWND", "HMODULE", "HINSTANCE", "HANDLE", "COLORREF", "COORD", "RECT", "RECTL", "MSG", "char",
                "CHAR", "WCHAR", "wchar_t", "wint_t", "float", "FLOAT", "FARPROC", "void", "VOID", "HKEY", "HKL",
                "LCID"}

    def words(self, typetext):
        base, stars = self.resolve(typetext)
        return 2 if stars == 0 and base in TWOWORDS else 1

    def item(self, typetext, wide, function):
        """The description-language type of an argument, and how many stack words it takes."""
        raw = " ".join(word for word in typetext.replace("*", " ").split() if word not in QUALIFIERS)
        rawstars = typetext.count("*")
        constant = "const" in typetext.split() or "CONST" in typetext.split() or raw.startswith(("LPC", "PC", "PZPC"))
        if rawstars == 0 and raw in STRINGSA:
            return ("ASCII" if constant else "PTR"), 1
        if rawstars == 0 and raw in STRINGSW:
            return ("UNICODE" if constant else "PTR"), 1
        base, stars = self.resolve(typetext)
        if stars == 0:
            if base in TWOWORDS:
                return "HEX", 2
            if base in STRINGSA:
                return "ASCII", 1
            if base in STRINGSW:
                return "UNICODE", 1
            if base == "HWND":
                return "HWND", 1
            if base in ("HMODULE", "HINSTANCE"):
                return "HMODULE", 1
            if base == "HKEY":
                return "HKEY_X", 1
            if base in self.handles or base == "HANDLE":
                return "HANDLE", 1
            if base in BOOLS:
                return "BOOL", 1
            if base in ("char", "CHAR"):
                return "CHAR", 1
            if base in ("WCHAR", "wchar_t", "wint_t"):
                return "WCHAR", 1
            if base in ("float", "FLOAT"):
                return "FLOAT", 1
            if base == "COLORREF":
                return "COLORREF", 1
            if base == "COORD":
                return "COORD", 1
            if base == "LCID":
                return "LCID_X", 1
            if base == "HKL":
                return "HKL_X", 1
            if base == "FARPROC":
                return "ADDR", 1
            if base in SIGNED:
                return "INT", 1
            if base in UNSIGNED:
                return "UINT", 1
            if base in HEXTYPES:
                return "HEX", 1
            return "HEX", 1
        if stars == 1:
            if base in ("char", "CHAR"):
                return ("ASCII" if constant else "PTR"), 1
            if base in ("WCHAR", "wchar_t"):
                return ("UNICODE" if constant else "PTR"), 1
            if base in ("RECT", "RECTL", "_RECTL", "tagRECT"):
                return "RECT", 1
            if base in ("MSG", "tagMSG"):
                return ("WMESSAGE" if wide else "MESSAGE"), 1
            if base in ("void", "VOID") and raw.startswith("LPC"):
                return "PTR", 1
        return "PTR", 1


# -- Argument names --------------------------------------------------------------------------------------------------

def Argumentname(name, typename, index):
    if not name:
        return "Arg%d" % (index + 1)
    name = name.lstrip("_")
    if not name:
        return "Arg%d" % (index + 1)
    for prefix in ("lpsz", "lpcsz", "lpcwsz", "pszz", "pcsz", "pwsz", "psz", "lpwsz", "lpcwstr", "lpcstr",
                   "lpwstr", "lpstr", "lpc", "lp", "sz", "wsz"):
        if name.startswith(prefix) and len(name) > len(prefix) and name[len(prefix)].isupper():
            rest = name[len(prefix):]
            return rest if typename in ("ASCII", "UNICODE", "FORMAT", "WFORMAT", "SCAN", "WSCAN") or \
                prefix not in ("lp", "lpc") else "p" + rest
    for prefix in ("dw", "ui", "u", "n", "i", "b", "f", "fu", "ul", "us", "w", "l", "by", "e"):
        if name.startswith(prefix) and len(name) > len(prefix) + 1 and name[len(prefix)].isupper() and \
                name[len(prefix) + 1].islower():
            if prefix in ("w", "l") and name in ("wParam", "lParam"):
                break
            return name[len(prefix):]
    return name


def Quoted(word):
    if re.fullmatch(r"[A-Za-z0-9$@_]+", word) and word.upper() not in KEYWORDS:
        return word
    return '"%s"' % word


# -- Types -----------------------------------------------------------------------------------------------------------

class Typewriter:
    """Expands types.def and messages.def into TYPE blocks, with values from the headers."""

    def __init__(self, constants, order):
        self.constants = constants  # name -> value
        self.order = order  # names in header order
        self.blocks = OrderedDict()
        self.missing = []

    def matching(self, patterns):
        include = [p for p in patterns if not p.startswith("-")]
        exclude = [p[1:] for p in patterns if p.startswith("-")]
        names = []
        for pattern in include:
            if any(c in pattern for c in "*?["):
                names += [n for n in self.order if fnmatch.fnmatchcase(n, pattern) and n in self.constants]
            elif pattern in self.constants:
                names.append(pattern)
            else:
                self.missing.append(pattern)
        names = [n for n in OrderedDict.fromkeys(names) if not any(fnmatch.fnmatchcase(n, e) for e in exclude)]
        return names

    def value(self, word):
        total = 0
        for part in word.lstrip("=").split("|"):
            if part not in self.constants:
                self.missing.append(part)
                return None
            total |= self.constants[part]
        return total

    def enum(self, name, options, patterns):
        names = self.matching(patterns)
        seen, lines = set(), []
        mask = int(options.get("mask", "0"), 16)
        shift = (mask & -mask).bit_length() - 1 if mask else 0
        if mask:
            lines.append("  %s %X" % ("MASK" if shift == 0 else "FIELD", mask))
        for constant in names:
            value = self.constants[constant]
            if mask:
                value = (value & mask) >> shift
            if value in seen:
                continue
            seen.add(value)
            lines.append('  IF %X "%s%s"' % (value, constant, options.get("suffix", "")))
        fallback = options.get("else", "hex")
        lines.append({"hex": "  ELSEHEX", "int": "  ELSEINT", "none": None}[fallback] or "")
        self.blocks[name] = [line for line in lines if line]

    def flags(self, name, options, patterns):
        names = self.matching(patterns)
        lines, covered, zero = [], 0, None
        for constant in names:
            value = self.constants[constant]
            if value == 0:
                zero = zero or constant
                continue
            if value & covered == value:
                continue
            if bin(value).count("1") > 1 and "multi" not in options:
                continue
            covered |= value
            lines.append('  BIT %X "%s|"' % (value, constant))
        if zero:
            lines.append('  BITZ FFFFFFFF "%s"' % zero)
        else:
            lines.append('  BITZ FFFFFFFF "0"')
        rest = 0xFFFFFFFF & ~covered
        if rest:
            lines.append("  BITHEX %X" % rest)
        self.blocks[name] = lines

    def raw(self, name, body):
        lines = []
        for line in body:
            words = line.split()
            if words and words[1:] and words[1].startswith("=") and words[0].upper() in (
                    "IF", "BIT", "BITZ", "MASK", "FIELD", "SIGFIELD", "BITHEX"):
                value = self.value(words[1])
                if value is None:
                    continue
                words[1] = "%X" % value
                line = "  " + words[0] + " " + " ".join(words[1:]) if len(words) > 1 else line
                if len(words) > 2:
                    # keep the text exactly as written after the number
                    rest = re.split(r"\s+", line.strip(), 2)
                    line = "  %s %s %s" % (rest[0], rest[1], rest[2]) if len(rest) == 3 else line
            lines.append("  " + line.strip())
        self.blocks[name] = lines

    def messages(self, name, wide, entries):
        lines = []
        seen = set()
        for constant, value, sets in entries:
            if value in seen:
                continue
            seen.add(value)
            lines.append('  IF %X "%s"' % (value, constant))
            for substitution in sets:
                if substitution == "-":
                    lines.append("  SETDUMMY")
                    continue
                target, item = substitution.split("@", 1)
                if "=" in item:
                    letter, argument = item.split("=", 1)
                    typename = {"A": "ASCII", "N": "UNICODE", "m": "MESSAGE", "C": "CHAR", "W": "WCHAR"}.get(
                        letter, letter)
                    if wide:
                        typename = {"ASCII": "UNICODE", "MESSAGE": "WMESSAGE", "CHAR": "WCHAR"}.get(typename,
                                                                                                 typename)
                    typename = {v: k for k, v in BASETYPES.items() if k not in ("ADDR",)}.get(typename, typename)
                else:
                    typename, argument = item.split(":", 1)
                    typename = {"WM_X": "WM_W"}.get(typename, typename) if wide else typename
                lines.append('  SET %s %s %s' % (target, '"%s"' % argument, typename))
        lines.append("  ELSEHEX")
        self.blocks[name] = lines


def Readtypes(writer):
    body, current = [], None
    for number, line in Readrecipe("types.def"):
        words = line.split()
        if current:
            if words[0] == "end":
                writer.raw(current, body)
                current, body = None, []
            else:
                body.append(line)
            continue
        kind, name, rest = words[0], words[1], words[2:]
        options = dict(word.split("=", 1) for word in rest if "=" in word and not word.startswith("="))
        patterns = [word for word in rest if "=" not in word and word != "multi"]
        if "multi" in rest:
            options["multi"] = "1"
        if kind == "enum":
            writer.enum(name, options, patterns)
        elif kind == "flags":
            writer.flags(name, options, patterns)
        elif kind == "type":
            current = name
        else:
            Fail("types.def:%d: enum, flags or type expected" % number)
    if current:
        Fail("types.def: %s has no end" % current)


def Readmessages(writer):
    entries = []
    for number, line in Readrecipe("messages.def"):
        words = line.split()
        constant = words[0]
        if len(words) > 1 and re.fullmatch(r"[0-9A-Fa-f]+", words[1]):
            value, sets = int(words[1], 16), words[2:]
        elif constant in writer.constants:
            value, sets = writer.constants[constant], words[1:]
        else:
            Fail("messages.def:%d: no constant %s in the headers" % (number, constant))
        entries.append((constant, value, sets))
    return entries


# -- Output ----------------------------------------------------------------------------------------------------------

HEADER = "; %s\n; Written by tools/knowngen/knowngen.py from the MinGW-w64 headers and import libraries; refine the\n" \
         "; recipes beside that script rather than this text.\n\n"


def Writefile(path, title, blocks):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as stream:
        stream.write(HEADER % title)
        for block in blocks:
            stream.write(block)
            stream.write("\n")


def Handcoded():
    """Names that the hand-written description files define; the generator leaves them alone."""
    names = set()
    for filename in sorted(os.listdir(KNOWNDIR)) if os.path.isdir(KNOWNDIR) else []:
        if not filename.endswith(".arg"):
            continue
        with open(os.path.join(KNOWNDIR, filename)) as stream:
            if "Written by tools/knowngen" in stream.read(200):
                continue
            stream.seek(0)
            for line in stream:
                match = re.match(r"\s*(FUNCTION|STDFUNC|STRUCT|TYPE)\s+\+?(?:[A-Za-z0-9_]+\.)?\+?([A-Za-z0-9_$@]+)",
                                 line, re.I)
                if match:
                    names.add(match.group(2).upper() if match.group(1).upper() == "TYPE" else match.group(2))
    return names


def Functionblock(prototype, kind, items):
    lines = ["%s %s" % (kind, prototype.name)]
    for typename, argument in items:
        lines.append("  %s %s" % (Quoted(argument), typename))
    if prototype.variadic:
        lines.append("  ...")
    lines.append("END")
    return "\n".join(lines) + "\n"


def Describe(prototype, classifier, rules, stackbytes):
    """The argument items of a prototype, or None when its words do not add up to the import library's count."""
    wide = bool(re.search(r"W(Ex)?$|W[A-Z][a-z]*$", prototype.name)) or prototype.name.startswith("_w") or \
        prototype.name.startswith("wcs")
    items = []
    used = set()
    formatdone = False
    for index, (typetext, name) in enumerate(prototype.parameters):
        typename, words = classifier.item(typetext, wide, prototype.name)
        named = rules.typeof(prototype.name, name.lstrip("_") or "Arg%d" % (index + 1))
        if named and words == 1:
            typename = named.replace("{A|W}", "W" if wide else "A").replace("{X|W}", "W" if wide else "X")
            if typename == "SKIP":
                return None
        isformat = re.fullmatch(r"_?_?[Ff]ormat|lpFmt|lpFormat|szFormat|_?_?[Ff]mt", name) or (
            index == len(prototype.parameters) - 1 and not name)
        if prototype.variadic and not formatdone and isformat and typename in ("ASCII", "UNICODE"):
            scan = "scanf" in prototype.name
            typename = ("WSCAN" if scan else "WFORMAT") if typename == "UNICODE" else ("SCAN" if scan else "FORMAT")
            formatdone = True
        argument = rules.rename.get("%s.%s" % (prototype.name, name), Argumentname(name, typename, index))
        while argument in used:
            argument += "_"
        used.add(argument)
        base, stars = classifier.resolve(typetext)
        if words == 2 and stars == 0 and base in ("POINT", "POINTL", "SIZE", "SIZEL"):
            first, second = ("X", "Y") if base.startswith("POINT") else ("Cx", "Cy")
            stem = "" if argument.lower() in ("pt", "point", "size", "arg1", "arg2") else argument + "."
            items.append(("INT", stem + first))
            items.append(("INT", stem + second))
        elif words == 2:
            items.append(("HEX", argument + "Lo"))
            items.append(("HEX", argument + "Hi"))
        else:
            items.append((typename, argument))
    if stackbytes is not None and len(items) * 4 != stackbytes:
        return None
    if len(items) > 32:
        return None
    return items


def Generate():
    print("preprocessing the headers")
    user = Preprocess(USERHEADERS)
    native = Preprocess(NATIVEHEADERS, ["-I" + os.path.join(INCLUDEDIR, "ddk")])
    exports = Exports()
    rules = Argumentrules()
    prototypes = Prototypes(user)
    nativeprototypes = Prototypes(native)
    for name, prototype in prototypes.items():
        if name.startswith(("Nt", "Zw")):
            nativeprototypes.setdefault(name, prototype)
    # The native layer exports every service twice, as Nt and as Zw, with one prototype.
    for name, prototype in list(nativeprototypes.items()):
        for twin in (("Zw" + name[2:]) if name.startswith("Nt") else None,
                     ("Nt" + name[2:]) if name.startswith("Zw") else None):
            if twin and twin not in nativeprototypes:
                nativeprototypes[twin] = Prototype(twin, prototype.stdcall, prototype.parameters, prototype.variadic)
    aliases = Typedefs(user)
    aliases.update({k: v for k, v in Typedefs(native).items() if k not in aliases})
    handles = {name for name, (base, stars) in aliases.items() if stars == 1 and re.fullmatch(r"H[A-Z0-9_]+__", base)}
    handles |= {name for name, (base, stars) in aliases.items() if stars == 0 and base == "HANDLE"}
    handles |= {"HANDLE", "SC_HANDLE", "SERVICE_STATUS_HANDLE", "HDEVINFO", "HGLOBAL", "HLOCAL", "HGDIOBJ",
                "HCONV", "HSZ", "HDDEDATA", "HCONVLIST", "HIMAGELIST", "HDROP", "HDWP", "HMETAFILE", "HENHMETAFILE",
                "HFILE_unused", "HPROPSHEETPAGE", "HTREEITEM", "HUSKEY"}
    classifier = Classifier(aliases, handles)
    handcoded = Handcoded()

    print("describing functions")
    files = OrderedDict((family, []) for family, _, _ in FAMILIES)
    counts = OrderedDict((family, 0) for family, _, _ in FAMILIES)
    dropped = []
    placed = set()
    crtplaced = set()
    for family, library, accepts in FAMILIES:
        pool = nativeprototypes if family == "ntdll" else prototypes
        for name in sorted(pool):
            prototype = pool[name]
            if name in placed or name in handcoded or rules.skipped(name) or not accepts(name):
                continue
            if name not in exports[library]:
                continue
            stackbytes = exports[library][name]
            if family == "msvcrt":
                if prototype.stdcall or stackbytes is not None:
                    continue
                kind = "FUNCTION"
                if any(classifier.words(t) == 2 for t, _ in prototype.parameters):
                    dropped.append(name)
                    continue
            else:
                if stackbytes is None or not prototype.stdcall:
                    if not prototype.variadic:
                        continue
                    kind = "FUNCTION"
                    stackbytes = None
                else:
                    kind = "STDFUNC"
            items = Describe(prototype, classifier, rules, stackbytes)
            if items is None:
                dropped.append(name)
                continue
            placed.add(name)
            if family == "msvcrt":
                # The run time's names are reached with and without one leading underscore.
                bare = name[1:] if name.startswith("_") else name
                if bare in crtplaced or bare in handcoded:
                    continue
                crtplaced.add(bare)
                prototype = Prototype("+" + bare, False, prototype.parameters, prototype.variadic)
            files[family].append(Functionblock(prototype, kind, items))
            counts[family] += 1

    print("evaluating constants")
    macros = Macros(USERHEADERS)
    order = list(macros) + Enumerators(user)
    nativemacros = Macros(NATIVEHEADERS, ["-I" + os.path.join(INCLUDEDIR, "ddk")])
    wanted = [name for name in order if re.fullmatch(r"_?[A-Z][A-Za-z0-9_]*", name)]
    constants = Evaluate(USERHEADERS, wanted)
    nativewanted = [n for n in list(nativemacros) + Enumerators(native) if n not in constants and
                    re.fullmatch(r"[A-Z][A-Za-z0-9_]*", n)]
    nativeconstants = Evaluate(NATIVEHEADERS, nativewanted, ["-I" + os.path.join(INCLUDEDIR, "ddk")])
    for name, value in nativeconstants.items():
        constants.setdefault(name, value)
    order += [n for n in nativewanted if n in nativeconstants]

    writer = Typewriter(constants, order)
    Readtypes(writer)
    if writer.missing:
        print("not in the headers, left out: " + " ".join(writer.missing))
    messages = Readmessages(writer)
    writer.messages("WM_X", False, messages)
    writer.messages("WM_W", True, messages)
    typeblocks = []
    for name, lines in writer.blocks.items():
        if name.upper() in handcoded:
            continue
        typeblocks.append("TYPE %s\n%s\nEND\n" % (name, "\n".join(lines)))

    titles = {"kernel32": "Kernel functions", "user32": "Window functions", "dde": "Dynamic data exchange",
              "gdi32": "Graphics functions", "advapi32": "Registry, security, services and event log",
              "ws2_32": "Sockets", "shlwapi": "Shell paths and URLs", "imagehlp": "Image files",
              "ntdll": "Native system calls", "msvcrt": "C run time"}
    for family, blocks in files.items():
        Writefile(os.path.join(KNOWNDIR, family + ".arg"), titles[family], blocks)
    Writefile(os.path.join(KNOWNDIR, "types.arg"), "Argument types", typeblocks)
    Writecodenames(constants, order)
    total = sum(counts.values())
    print("functions: %d (%s)" % (total, ", ".join("%s %d" % item for item in counts.items())))
    print("types: %d generated" % len(typeblocks))
    for rule in rules.unused():
        print("arguments.def: no argument follows the rule '%s'" % rule)
    print("left out (their stack words do not add up, or 64-bit arguments of C functions): %d" % len(dropped))


def Writecodenames(constants, order):
    """Exception and status codes, and Windows error codes, one name a code (the first the headers give)."""
    # The order of the headers themselves decides which of several names of one code is kept.
    position = {}
    for header in ("winerror.h", "ntstatus.h", "lmerr.h", "winnt.h"):
        with open(os.path.join(INCLUDEDIR, header), errors="replace") as stream:
            for match in re.finditer(r"^\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)", stream.read(), re.M):
                position.setdefault(match.group(1), len(position))
    order = sorted((n for n in order if n in position), key=lambda n: position[n])

    def Table(filename, title, names):
        names = sorted(names, key=lambda n: (not n.startswith(("ERROR_", "DBG_", "STATUS_", "EXCEPTION_")),
                                             position.get(n, 0)))
        seen, rows = set(), []
        for name in names:
            value = constants[name]
            if value in seen:
                continue
            seen.add(value)
            rows.append((value, name))
        rows.sort()
        os.makedirs(CODEDIR, exist_ok=True)
        with open(os.path.join(CODEDIR, filename), "w", newline="\n") as stream:
            stream.write("; %s\n; Written by tools/knowngen/knowngen.py from the MinGW-w64 headers.\n\n" % title)
            for value, name in rows:
                stream.write('%08X "%s"\n' % (value, name))
        return len(rows)

    exceptions = [n for n in order if n in constants and (
        re.fullmatch(r"DBG_[A-Z_0-9]+", n) and constants[n] >= 0x40000000 or
        re.fullmatch(r"STATUS_[A-Z_0-9]+", n) and constants[n] != 0 and not n.startswith("STATUS_SEVERITY") or
        re.fullmatch(r"EXCEPTION_[A-Z_0-9]+", n) and constants[n] >= 0x80000000)]
    errors = [n for n in order if n in constants and constants[n] < 0x10000 and re.fullmatch(
        r"(ERROR|WSA|WSAE|RPC_S|RPC_X|EPT_S|OR|DNS_ERROR|DNS_INFO|DNS_WARNING|SCHED_E|APPMODEL_ERROR|"
        r"STORE_ERROR|PEERDIST_ERROR|WAIT|NERR)_[A-Z_0-9]+|NERR_[A-Za-z]+|WSAE[A-Z]+|WAIT_TIMEOUT", n)]
    print("exception names: %d" % Table("exceptns.dat", "Exception and status codes", exceptions))
    print("error names: %d" % Table("errcode.dat", "Windows error codes", errors))


if __name__ == "__main__":
    if "--check" in sys.argv[1:]:
        import knowncheck
        sys.exit(knowncheck.Check())
    Generate()
