#!/usr/bin/env python3
# The layering check: resolves every include of every C and C++ file under src/ to a file
# as the compiler would (includer's folder, then the include folders the CMake files name),
# checks it against the layer order, the public faces and the host-header allow-list of
# the tables below, then compares each folder's CMake links with what its files include.
# Limits: #if is not evaluated (an include under any condition counts), and an include
# through a macro passes only where the allow-list names that macro.
import os
import re
import sys

# ---------------------------------------------------------------------------------------
# The tables. Change these, not the code below.

# The layers, lowest first. A file may include its own layer and any layer of a lower
# rank; layers of the same rank (image, sound) are peers and include neither the other.
# shell/game is the composition root: it creates the application and its canvases, and
# nothing else includes it.
RANKS = {
    "platform": 0,
    "data": 1,
    "image": 2, "sound": 2,
    "engine3d": 3,
    "gui": 4,
    "shell": 5,
    "race": 6,
    "menus": 7,
    "shell/game": 8,
}

# Layers that share no code with the game: they include nothing of it, nothing includes them.
ALONE = {"uninstaller"}

# Every folder under src/ and its layer. A folder missing here fails the check, as
# includer and as included, until it is given a layer.
FOLDERS = {
    "platform": "platform",
    "platform/backends": "platform",
    "platform/backends/headless": "platform",
    "platform/backends/sdl": "platform",
    "platform/backends/web": "platform",
    "data": "data",
    "image": "image",
    "sound": "sound",
    "engine3d": "engine3d",
    "gui": "gui",
    "shell": "shell",
    "race": "race",
    "menus": "menus",
    "menus/pages": "menus",
    "shell/game": "shell/game",
    "uninstaller": "uninstaller",
}

# The CMake target that builds each layer's files, where it is not ks_<layer>.
TARGETS = {
    "shell/game": "game",
    "uninstaller": "ks_uninstaller_plan",
}

# The public faces: layer -> (face, {including layer: headers it may name besides the face}).
# PUBLIC stands for the face's public headers: the face and the headers of its folder the
# face includes itself. Every other header of the folder is internal to it. The key "*"
# names headers any other layer may include beside the face. gui, the 3D page's own
# folder, still names engine3d's public headers one by one, and shell names gui's, so the
# canvas header takes only the page content it hosts and no 3D types with it.
PUBLIC = "PUBLIC"
FACES = {
    "data": ("data/Data.h", {}),
    "image": ("image/Imaging.h", {}),
    "sound": ("sound/SoundSystem.h", {}),
    "engine3d": ("engine3d/Engine3D.h", {"gui": PUBLIC}),
    "gui": ("gui/Gui.h", {"shell": PUBLIC}),
    "shell": ("shell/Shell.h", {}),
    "race": ("race/Race.h", {}),
    "menus": ("menus/Menus.h", {}),
}

# Layers without a face show every header but these, which stay inside their own folder.
# The platform has none: it is what everything stands on, and one header would pull
# windows, files, threads and sound into every file; its backends' and window code's
# internals are these.
INTERNAL = {
    "platform": [
        "platform/BackendDriver.h",
        "platform/Fonts.h",
        "platform/GdiPixels.h",
        "platform/ProcessLink.h",
        "platform/WindowState.h",
    ],
}

# The C++ standard library, open to every folder.
STANDARD = """
    algorithm any array atomic bit bitset cassert cctype cerrno cfenv cfloat charconv
    chrono cinttypes climits clocale cmath codecvt complex condition_variable csetjmp
    csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
    deque exception execution filesystem forward_list fstream functional future
    initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map
    memory memory_resource mutex new numeric optional ostream queue random ratio regex
    scoped_allocator set shared_mutex sstream stack stdexcept streambuf string string_view
    system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
    utility valarray variant vector
""".split()

# Every other header from outside the tree, and where it may be included: a folder (ending
# in /) or one file. Written from what the tree includes, narrowly: a new one is a new
# dependency and gets its line here. SDL is reached only through SdlLibrary, which loads
# the library with dlopen; windows.h only in the Win32 program, never in the plan the
# native unit tests build. "macro:NAME" is an include through a macro.
HOST = [
    ("platform/", """dirent.h dlfcn.h fcntl.h ftw.h poll.h pwd.h signal.h sys/socket.h
                     sys/stat.h sys/syscall.h sys/un.h sys/wait.h unistd.h"""),
    ("platform/", "ft2build.h macro:FT_FREETYPE_H"),
    ("platform/", "zlib.h"),
    ("platform/backends/sdl/SdlLibrary.h", "SDL.h"),
    # The browser build: the page's services, the one-process page runs and the sleep.
    ("platform/backends/web/", "emscripten.h emscripten/html5.h emscripten/fiber.h"),
    ("platform/PageRuns.cpp", "emscripten.h"),
    ("platform/System.cpp", "emscripten.h"),
    ("data/", "minizip/unzip.h zlib.h"),
    ("image/", "jpeglib.h jerror.h"),
    ("uninstaller/Uninstaller.cpp", "windows.h"),
]

# The file types read. Files of any other type are read too when something includes them.
SOURCE_TYPES = (".h", ".hpp", ".hh", ".hxx", ".inl", ".ipp", ".tcc", ".c", ".cc", ".cpp", ".cxx")

ORDER = ("platform < data < image, sound < engine3d < gui < shell < race < menus < "
         "shell/game; the uninstaller stands alone")

# ---------------------------------------------------------------------------------------


# The pieces of C++ text that can hide or fake a directive, in the order they are tried.
TOKEN = re.compile(r"""
    (?P<splice>\\\r?\n)
  | (?P<block>/\*.*?(?:\*/|\Z))
  | (?P<comment>//(?:[^\n\\]|\\.)*)
  | (?P<raw>\b(?:u8|[uUL])?R"(?P<delim>[^()\\\s]{0,16})\(.*?(?:\)(?P=delim)"|\Z))
  | (?P<literal>"(?:[^"\\\n]|\\.)*"?|'(?:[^'\\\n]|\\.)*'?)
  | (?P<number>\b[0-9](?:[eEpP][+-]|[0-9A-Za-z_.']|'[0-9A-Za-z])*)
  | (?P<newline>\n)
""", re.S | re.X)


def logical_lines(text):
    """Yields (line number, text) for each line the preprocessor sees: backslash-newlines
    joined, comments replaced by a space, string and character literals kept (a digit
    separator, 1'000, starts none), raw strings emptied."""
    out = []
    line = start = 1
    at = 0
    for m in TOKEN.finditer(text):
        out.append(text[at:m.start()])
        at = m.end()
        piece = m.group(0)
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        if kind == "newline":
            yield start, "".join(out)
            out = []
            line += 1
            start = line
            continue
        line += piece.count("\n")
        if kind == "block":
            out.append(" ")
        elif kind == "raw":
            out.append('""')
        elif kind in ("literal", "number"):
            out.append(piece)
    out.append(text[at:])
    if "".join(out):
        yield start, "".join(out)


DIRECTIVE = re.compile(r"^\s*(?:#|%:)\s*(include|include_next|import)\b\s*(.*)$")


def includes_of(path):
    """The includes of one file: (line, kind, name), kind '"', '<' or 'macro'."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = []
    # Without block comments, splices and raw strings every line stands alone, and the
    # directive pattern alone decides; otherwise the file is read piece by piece.
    tricky = "/*" in text or "\\\n" in text or "\\\r\n" in text or 'R"' in text
    lines = logical_lines(text) if tricky else enumerate(text.split("\n"), 1)
    for number, line in lines:
        m = DIRECTIVE.match(line)
        if not m:
            continue
        rest = m.group(2).strip()
        q = re.match(r'"([^"]*)"', rest) or re.match(r"<([^>]*)>", rest)
        if q:
            found.append((number, rest[0], q.group(1)))
        else:
            found.append((number, "macro", rest.split()[0] if rest else ""))
    return found


class CMake:
    """What the src/ CMake files declare: each target's links and the include folders."""

    COMMAND = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    SCOPES = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
              "SYSTEM", "BEFORE", "AFTER", "debug", "optimized", "general"}

    def __init__(self, root, src):
        self.links = {}      # target -> {linked name: CMake file}
        self.defined = {}    # target -> CMake file
        self.include_dirs = set()
        files = [os.path.join(root, "cmake", f) for f in sorted(os.listdir(os.path.join(root, "cmake")))
                 if f.endswith(".cmake")] if os.path.isdir(os.path.join(root, "cmake")) else []
        for folder, dirs, names in os.walk(src):
            dirs.sort()
            files += [os.path.join(folder, "CMakeLists.txt")] if "CMakeLists.txt" in names else []
        for path in files:
            self.read(path, root, src)

    def commands(self, text):
        text = re.sub(r'#\[(=*)\[.*?\]\1\]', " ", text, flags=re.S)
        text = re.sub(r'#[^\n]*', "", text)
        for m in self.COMMAND.finditer(text):
            depth, j = 1, m.end()
            while j < len(text) and depth:
                depth += {"(": 1, ")": -1}.get(text[j], 0)
                j += 1
            yield m.group(1).lower(), re.findall(r'"[^"]*"|[^\s"]+', text[m.end():j - 1])

    def read(self, path, root, src):
        here = os.path.dirname(path)
        known = {"KS_SOURCE_ROOT": src, "PROJECT_SOURCE_DIR": root, "CMAKE_SOURCE_DIR": root,
                 "CMAKE_CURRENT_SOURCE_DIR": here, "CMAKE_CURRENT_LIST_DIR": here}
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name, args in self.commands(text):
            args = [a.strip('"') for a in args]
            if name == "ks_subsystem" and args:
                target = "ks_" + args[0]
                self.defined.setdefault(target, path)
                words = args[1:]
                deps = words[words.index("DEPENDS") + 1:] if "DEPENDS" in words else []
                deps = deps[:deps.index("EXCLUDE")] if "EXCLUDE" in deps else deps
                for d in deps:
                    self.links.setdefault(target, {}).setdefault(d, path)
            elif name in ("add_library", "add_executable") and args and "${" not in args[0]:
                self.defined.setdefault(args[0], path)
            elif name == "target_link_libraries" and args:
                for d in args[1:]:
                    if d not in self.SCOPES:
                        self.links.setdefault(args[0], {}).setdefault(d, path)
            elif name in ("target_include_directories", "include_directories"):
                for d in args[1:] if name.startswith("target") else args:
                    if d in self.SCOPES or "$<" in d:
                        continue
                    d = re.sub(r"\$\{(\w+)\}", lambda v: known.get(v.group(1), "\0"), d)
                    if "\0" not in d and "${" not in d:
                        self.include_dirs.add(os.path.realpath(os.path.join(here, d)))


class Check:
    def __init__(self, src):
        self.src = os.path.realpath(src)
        self.root = os.path.dirname(self.src)
        self.problems = []
        self.rels = {}
        self.layer_target = {layer: TARGETS.get(layer, "ks_" + layer) for layer in list(RANKS) + sorted(ALONE)}
        self.target_layer = {t: layer for layer, t in self.layer_target.items()}

    # -- paths ------------------------------------------------------------------------
    def rel(self, path):
        if path not in self.rels:
            self.rels[path] = os.path.relpath(path, self.src).replace(os.sep, "/")
        return self.rels[path]

    def in_src(self, path):
        return path == self.src or path.startswith(self.src + os.sep)

    def folder_of(self, rel):
        return rel.rsplit("/", 1)[0] if "/" in rel else ""

    def layer_of(self, rel):
        return FOLDERS.get(self.folder_of(rel))

    def report(self, where, text):
        self.problems.append("%s: %s" % (where, text))

    def may_include(self, a, b):
        """Whether layer a may include layer b; the reason when not."""
        if a == b:
            return None
        if a in ALONE or b in ALONE:
            return "the uninstaller shares no code with the game" if "uninstaller" in (a, b) else \
                "%s and %s share no code" % (a, b)
        if RANKS[b] >= RANKS[a]:
            return "%s may not include %s" % (a, b)
        return None

    # -- the tree ---------------------------------------------------------------------
    def scan(self):
        for folder, dirs, names in os.walk(self.src):
            dirs.sort()
            rel = self.rel(folder)
            if rel != ".":
                if rel not in FOLDERS:
                    self.report("src/%s/" % rel, "the folder %s has no layer: add it to FOLDERS in tools/check-layers.py" % rel)
            for name in sorted(names):
                if name.endswith(SOURCE_TYPES):
                    if rel == ".":
                        self.report("src/" + name, "a file outside every folder has no layer")
        self.roots = [self.src] + sorted(d for d in self.cmake.include_dirs if d != self.src and os.path.isdir(d))
        self.files = {}     # realpath -> [(line, kind, name, resolved realpath or None)]
        self.tree = {}      # relative path of every file under src/ for the suffix test
        for folder, dirs, names in os.walk(self.src):
            for name in names:
                full = os.path.realpath(os.path.join(folder, name))
                self.tree.setdefault(self.rel(os.path.join(folder, name)), full)
        pending = [full for rel, full in sorted(self.tree.items()) if rel.endswith(SOURCE_TYPES)]
        while pending:
            path = pending.pop()
            if path in self.files or not os.path.isfile(path):
                continue
            entries = []
            for line, kind, name in includes_of(path):
                target = self.resolve(path, kind, name)
                entries.append((line, kind, name, target))
                if target and self.in_src(target) and target not in self.files:
                    pending.append(target)
            self.files[path] = entries

    def resolve(self, includer, kind, name):
        if kind == "macro" or not name:
            return None
        bases = ([os.path.dirname(includer)] if kind == '"' else []) + self.roots
        for base in bases:
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                return os.path.realpath(candidate)
        return None

    # -- the rules --------------------------------------------------------------------
    def public_headers(self, layer):
        face = FACES[layer][0]
        headers = {face}
        path = os.path.join(self.src, face)
        for _, _, _, target in self.files.get(os.path.realpath(path), []):
            if target and self.in_src(target) and self.layer_of(self.rel(target)) == layer:
                headers.add(self.rel(target))
        return headers

    def check_tables(self):
        ok = True
        for layer, (face, _) in FACES.items():
            if not os.path.isfile(os.path.join(self.src, face)):
                print("check-layers: the face %s of %s does not exist" % (face, layer), file=sys.stderr); ok = False
        for layer, headers in INTERNAL.items():
            for header in headers:
                if not os.path.isfile(os.path.join(self.src, header)):
                    print("check-layers: %s is listed as internal but does not exist" % header, file=sys.stderr); ok = False
        for layer, (_, named) in FACES.items():
            for name in [layer] + [n for n in named if n != "*"]:
                if name not in RANKS and name not in ALONE:
                    print("check-layers: FACES names %s, which is no layer" % name, file=sys.stderr); ok = False
        for layer in list(TARGETS) + list(INTERNAL):
            if layer not in RANKS and layer not in ALONE:
                print("check-layers: %s is no layer" % layer, file=sys.stderr); ok = False
        for folder, layer in FOLDERS.items():
            if layer not in RANKS and layer not in ALONE:
                print("check-layers: the folder %s names the layer %s, which has no rank" % (folder, layer), file=sys.stderr); ok = False
        return ok

    def check_includes(self):
        self.public = {layer: self.public_headers(layer) for layer in FACES}
        self.internal = {h for headers in INTERNAL.values() for h in headers}
        self.direct = {}    # layer -> {included layer: first "file:line"}
        for path in sorted(self.files):
            if not self.in_src(path):
                continue
            rel = self.rel(path)
            a = self.layer_of(rel)
            for line, kind, name, target in self.files[path]:
                where = "src/%s:%d" % (rel, line)
                shown = '"%s"' % name if kind == '"' else "<%s>" % name if kind == "<" else name
                if target and self.in_src(target):
                    self.check_game_include(where, rel, a, shown, self.rel(target))
                elif target and target.startswith(self.root + os.sep):
                    self.report(where, "%s: %s is outside src/; the game's code includes only src/" % (shown, os.path.relpath(target, self.root)))
                else:
                    self.check_host_include(where, rel, shown, kind, name)

    def check_game_include(self, where, rel, a, shown, header):
        b = self.layer_of(header)
        if b is None:
            self.report(where, "%s: the folder %s has no layer: add it to FOLDERS in tools/check-layers.py" % (shown, self.folder_of(header) or "src/"))
            return
        if a is None or a == b:
            return
        self.direct.setdefault(a, {}).setdefault(b, where)
        reason = self.may_include(a, b)
        if reason:
            self.report(where, "%s: %s" % (shown, reason))
        elif header in self.internal:
            self.report(where, "%s: internal to %s" % (shown, b))
        elif b in FACES:
            face, named = FACES[b]
            allowed = {face} | set(named.get("*", []))
            extra = named.get(a, [])
            allowed |= self.public[b] if extra == PUBLIC else set(extra)
            if header not in allowed:
                if header not in self.public[b]:
                    self.report(where, "%s: %s is internal to %s (its public face is %s)" % (shown, header, b, face))
                else:
                    self.report(where, "%s: %s includes %s through %s only" % (shown, a, b, face))

    def check_host_include(self, where, rel, shown, kind, name):
        if kind != "macro":
            clean = os.path.normpath(name).replace(os.sep, "/")
            for tree_rel in self.tree:
                if tree_rel == clean or tree_rel.endswith("/" + clean):
                    self.report(where, "%s names src/%s but does not reach it from the includer's folder or src/" % (shown, tree_rel))
                    return
            if name in STANDARD:
                return
        key = "macro:" + name if kind == "macro" else name
        for scope, headers in HOST:
            if key in headers.split() and (rel == scope or (scope.endswith("/") and rel.startswith(scope))):
                self.host_used.add((scope, key))
                return
        places = [scope for scope, headers in HOST if key in headers.split()]
        if kind == "macro":
            self.report(where, "#include %s: an include through a macro, not allowed here" % name)
        elif places:
            self.report(where, "%s: a host header allowed only in src/%s" % (shown, ", src/".join(places)))
        else:
            self.report(where, "%s: a host header not on the allow-list (HOST in tools/check-layers.py)" % shown)

    def check_host_list(self):
        """An allowed host header nothing includes any more leaves the list, so it only
        ever names what the tree needs."""
        for scope, headers in HOST:
            for header in headers.split():
                if (scope, header) not in self.host_used:
                    self.report("tools/check-layers.py", "HOST allows %s in src/%s, which no file there includes: "
                                "remove it" % (header, scope))

    def check_reach(self):
        """Follows each include that crosses folders through everything it includes in turn:
        a header that is fine to include may still bring a higher layer with it."""
        reported = set()
        reach_cache = {}
        layers_cache = {}

        def reach(start):
            if start not in reach_cache:
                seen = {start: None}
                stack = [start]
                while stack:
                    p = stack.pop()
                    for _, _, _, t in self.files.get(p, []):
                        if t and self.in_src(t) and t not in seen:
                            seen[t] = p; stack.append(t)
                reach_cache[start] = seen
            return reach_cache[start]

        self.reached = {}   # layer -> layers its files reach through their includes
        for path in sorted(self.files):
            a = self.layer_of(self.rel(path)) if self.in_src(path) else None
            if a is None:
                continue
            for line, _, name, target in self.files[path]:
                if not (target and self.in_src(target)):
                    continue
                t = self.layer_of(self.rel(target))
                seen = reach(target)
                if target not in layers_cache:
                    layers_cache[target] = {other: self.layer_of(self.rel(other)) for other in seen}
                layers = layers_cache[target]
                self.reached.setdefault(a, set()).update(b for b in layers.values() if b)
                # A wrong include of the header itself is reported where it is written.
                if t is None or t == a or self.may_include(a, t):
                    continue
                for other in sorted(seen):
                    b = layers[other]
                    if b is None or not self.may_include(a, b) or (target, b) in reported:
                        continue
                    chain = [other]
                    while seen[chain[-1]] is not None:
                        chain.append(seen[chain[-1]])
                    reported.add((target, b))
                    self.report("src/%s:%d" % (self.rel(path), line), '"%s" reaches %s (%s): %s' % (
                        name, self.rel(other), " -> ".join(self.rel(p) for p in reversed(chain)),
                        self.may_include(a, b)))

    def check_links(self):
        files_of = {}
        for path in self.files:
            if self.in_src(path):
                layer = self.layer_of(self.rel(path))
                if layer:
                    files_of.setdefault(layer, []).append(path)
        for layer in sorted(files_of):
            target = self.layer_target[layer]
            if target not in self.cmake.defined:
                self.report("src/%s/" % layer, "no CMake target %s builds the %s files" % (target, layer))
                continue
            cmake_file = os.path.relpath(self.cmake.defined[target], self.root)
            links = self.cmake.links.get(target, {})
            linked = {}
            for name, path in links.items():
                if name in self.target_layer:
                    linked[self.target_layer[name]] = name
                elif name.startswith("ks_"):
                    self.report(cmake_file, "%s links %s, which builds no folder of FOLDERS" % (target, name))
            for b, where in sorted(self.direct.get(layer, {}).items()):
                if b not in linked:
                    self.report(cmake_file, "%s does not link %s, yet %s includes %s (%s)" % (
                        target, self.layer_target[b], layer, b, where))
            for b, name in sorted(linked.items()):
                if b == layer:
                    continue
                if b not in self.reached.get(layer, set()):
                    self.report(cmake_file, "%s links %s, yet no file of %s reaches %s through its includes" % (
                        target, name, layer, b))

    def run(self):
        if not self.check_tables():
            return 2
        self.cmake = CMake(self.root, self.src)
        self.scan()
        self.host_used = set()
        self.check_includes()
        self.check_host_list()
        self.check_reach()
        self.check_links()
        if self.problems:
            for p in self.problems:
                print("check-layers: " + p)
            print("check-layers: the order: " + ORDER)
            return 1
        print("check-layers: every include points down the layers, through the faces, and every link matches")
        return 0


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    if not os.path.isdir(src):
        print("check-layers: no folder %s" % src, file=sys.stderr)
        return 2
    return Check(src).run()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
