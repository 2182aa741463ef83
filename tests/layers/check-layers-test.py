#!/usr/bin/env python3
# Runs tools/check-layers.sh on throwaway copies of src/ and cmake/, each in a folder of its
# own and broken one way: a wrong-way include written every way the compiler takes (angle
# brackets, relative paths, comments and splices before it, other file types, symbolic
# links), a folder without a layer, an unlisted host header, a higher layer reached through
# a face, a CMake link missing or unneeded. Each must fail naming its offence; the
# untouched copy must pass.
import os
import shutil
import subprocess
import sys
import tempfile

# (what is broken, edits to the copy, text the check must print). An edit is
# ("append", file, line), ("write", file, text), ("replace", file, old, new),
# ("remove", file) or ("link", file, target); files are relative to src/.
CASES = [
    # The ways an include up the order was missed before.
    ("gui naming race in angle brackets",
     [("append", "gui/Scene.cpp", "#include <race/Race.h>")],
     "src/gui/Scene.cpp:{line}: <race/Race.h>: gui may not include race"),
    ("gui reaching race through a relative path",
     [("append", "gui/Scene.cpp", '#include "../race/Race.h"')],
     '"../race/Race.h": gui may not include race'),
    ("shell naming the composition root relative to its own folder",
     [("append", "shell/Window.cpp", '#include "game/GameApp.h"')],
     '"game/GameApp.h": shell may not include shell/game'),
    ("an include in a .inl file",
     [("write", "gui/SceneDetail.inl", '#include "race/Race.h"\n')],
     'src/gui/SceneDetail.inl:1: "race/Race.h": gui may not include race'),
    ("an include in a .hpp file",
     [("write", "engine3d/Detail.hpp", "// a detail\n#include <menus/Menus.h>\n")],
     "src/engine3d/Detail.hpp:2: <menus/Menus.h>: engine3d may not include menus"),
    ("a new folder that includes the game",
     [("write", "net/Socket.cpp", '#include "platform/Files.h"\n')],
     "src/net/: the folder net has no layer"),
    ("a new folder that the game includes",
     [("write", "net/Socket.h", "#pragma once\n"), ("append", "gui/Scene.cpp", '#include "net/Socket.h"')],
     '"net/Socket.h": the folder net has no layer'),
    ("SDL from a platform header that is not SdlLibrary.h",
     [("append", "platform/Screen.h", "#include <SDL.h>")],
     "<SDL.h>: a host header allowed only in src/platform/backends/sdl/SdlLibrary.h"),
    ("an unlisted host header in the platform",
     [("append", "platform/NativeWindows.cpp", "#include <X11/Xlib.h>")],
     "<X11/Xlib.h>: a host header not on the allow-list"),
    ("race's library without the shell it includes",
     [("replace", "race/CMakeLists.txt", "ks_shell ", "")],
     "ks_race does not link ks_shell, yet race includes shell"),

    # Other ways to write an include.
    ("an include behind a comment",
     [("append", "gui/Scene.cpp", '/* the race */ #include "race/Race.h"')],
     '"race/Race.h": gui may not include race'),
    ("an include split by a line splice",
     [("append", "gui/Scene.cpp", '#\\\ninclude "race/Race.h"')],
     '"race/Race.h": gui may not include race'),
    ("an include written with the digraph",
     [("append", "gui/Scene.cpp", '%:include "race/Race.h"')],
     '"race/Race.h": gui may not include race'),
    ("a file of another type that something includes",
     [("write", "gui/Tables.def", '#include "race/Race.h"\n'), ("append", "gui/Scene.cpp", '#include "Tables.def"')],
     'src/gui/Tables.def:1: "race/Race.h": gui may not include race'),
    ("a header named without its folder",
     [("append", "menus/ScoreBoard.cpp", "#include <Race.h>")],
     "<Race.h> names src/race/Race.h but does not reach it"),
    ("a symbolic link to a race header",
     [("link", "gui/Track.h", "../race/Race.h"), ("append", "gui/Scene.cpp", '#include "gui/Track.h"')],
     '"gui/Track.h": gui may not include race'),
    ("a file outside src/",
     [("append", "gui/Scene.cpp", '#include "../../cmake/TestRuntimeFolder.cpp"')],
     "is outside src/"),
    ("an include through a macro",
     [("append", "gui/Scene.cpp", "#include FT_FREETYPE_H")],
     "#include FT_FREETYPE_H: an include through a macro, not allowed here"),
    ("a folder nested in a ranked one",
     [("write", "gui/extra/Extra.h", "#pragma once\n")],
     "the folder gui/extra has no layer"),
    ("a file beside the folders",
     [("write", "Stray.h", "#pragma once\n")],
     "src/Stray.h: a file outside every folder has no layer"),

    # The order.
    ("gui including race", [("append", "gui/Scene.cpp", '#include "race/Race.h"')], "gui may not include race"),
    ("menus including the composition root",
     [("append", "menus/ScoreBoard.cpp", '#include "shell/game/GameApp.h"')], "menus may not include shell/game"),
    ("image including its peer sound",
     [("append", "image/Image.cpp", '#include "sound/SoundSystem.h"')], "image may not include sound"),
    ("platform including a game header",
     [("append", "platform/Files.cpp", '#include "data/Data.h"')], "platform may not include data"),
    ("gui including shell (a page reaching for its canvas)",
     [("append", "gui/Scene.cpp", '#include "shell/Canvas.h"')], "gui may not include shell"),
    ("the game reaching the uninstaller",
     [("append", "race/RaceScore.cpp", '#include "uninstaller/UninstallPlan.h"')],
     "the uninstaller shares no code with the game"),
    ("the uninstaller reaching the game",
     [("append", "uninstaller/UninstallPlan.cpp", '#include "platform/Files.h"')],
     "the uninstaller shares no code with the game"),
    ("a face that brings a higher layer with it",
     [("append", "data/Data.h", '#include "race/Race.h"')],
     '"data/Data.h" reaches race/'),

    # Host headers.
    ("a POSIX header in data", [("append", "data/TemplateFile.cpp", "#include <unistd.h>")],
     "<unistd.h>: a host header allowed only in src/platform/"),
    ("SDL in shell", [("append", "shell/Window.cpp", "#include <SDL.h>")], "<SDL.h>: a host header allowed only"),
    ("SDL in quotes in gui", [("append", "gui/Scene.cpp", '#include "SDL.h"')], '"SDL.h": a host header allowed only'),
    ("FreeType in gui", [("append", "gui/BitmapFont.cpp", "#include <ft2build.h>")], "<ft2build.h>: a host header allowed only"),
    ("JPEG outside image", [("append", "engine3d/Mesh.h", "#include <jpeglib.h>")],
     "<jpeglib.h>: a host header allowed only in src/image/"),
    ("Windows in the plan the native tests build",
     [("append", "uninstaller/UninstallPlan.cpp", "#include <windows.h>")],
     "<windows.h>: a host header allowed only in src/uninstaller/Uninstaller.cpp"),

    # The faces.
    ("gui including the rasterizer", [("append", "gui/Scene.cpp", '#include "engine3d/Rasterizer.h"')],
     "engine3d/Rasterizer.h is internal to engine3d"),
    ("race including the lighting map", [("append", "race/RaceScore.cpp", '#include "engine3d/LightingMap.h"')],
     "engine3d/LightingMap.h is internal to engine3d"),
    ("menus naming one engine3d header", [("append", "menus/ScoreBoard.cpp", '#include "engine3d/Mesh.h"')],
     "menus includes engine3d through engine3d/Engine3D.h only"),
    ("shell including the bitmap font", [("append", "shell/Window.cpp", '#include "gui/BitmapFont.h"')],
     "gui/BitmapFont.h is internal to gui"),
    ("race naming one gui header", [("append", "race/RaceScore.cpp", '#include "gui/Sprite.h"')],
     "race includes gui through gui/Gui.h only"),
    ("gui including the wave-out device", [("append", "gui/Scene.cpp", '#include "sound/WaveOutDevice.h"')],
     "sound/WaveOutDevice.h is internal to sound"),
    ("engine3d naming one image header", [("append", "engine3d/Mesh.h", '#include "image/Image.h"')],
     "engine3d includes image through image/Imaging.h only"),
    ("shell including a mounted archive", [("append", "shell/Window.cpp", '#include "data/ResourceArchive.h"')],
     "data/ResourceArchive.h is internal to data"),
    ("menus including the race track", [("append", "menus/ScoreBoard.cpp", '#include "race/RaceTrack.h"')],
     "race/RaceTrack.h is internal to race"),
    ("shell/game naming the race prompts header", [("append", "shell/game/GameApp.cpp", '#include "race/RacePrompts.h"')],
     "shell/game includes race through race/Race.h only"),
    ("menus including the race page class", [("append", "menus/MessageBoxPrompts.cpp", '#include "race/GameCanvas.h"')],
     "race/GameCanvas.h is internal to race"),
    ("gui including the software renderer", [("append", "gui/Page3D.cpp", '#include "engine3d/Renderer3D.h"')],
     "engine3d/Renderer3D.h is internal to engine3d"),
    ("shell including the MOD replay voice", [("append", "shell/Canvas.cpp", '#include "sound/ModPlayer.h"')],
     "sound/ModPlayer.h is internal to sound"),
    ("race including the frame timer", [("append", "race/RaceScore.cpp", '#include "shell/FrameTimer.h"')],
     "shell/FrameTimer.h is internal to shell"),
    ("menus naming one shell header", [("append", "menus/ScoreBoard.cpp", '#include "shell/Display.h"')],
     "menus includes shell through shell/Shell.h only"),
    ("shell/game including the score board", [("append", "shell/game/GameApp.cpp", '#include "menus/ScoreBoard.h"')],
     "menus/ScoreBoard.h is internal to menus"),
    ("shell reaching the window code's internals", [("append", "shell/Window.cpp", '#include "platform/WindowState.h"')],
     '"platform/WindowState.h": internal to platform'),
    ("a face listed in the check that is gone", [("remove", "menus/Menus.h")],
     "the face menus/Menus.h of menus does not exist"),
    ("an allowed host header nothing includes any more",
     [("replace", "platform/backends/sdl/SdlLibrary.h", "#include <SDL.h>", "")],
     "HOST allows SDL.h in src/platform/backends/sdl/SdlLibrary.h, which no file there includes"),
    ("a platform internal listed in the check that is gone", [("remove", "platform/GdiPixels.h")],
     "platform/GdiPixels.h is listed as internal but does not exist"),

    # The CMake links.
    ("a link up the order", [("replace", "gui/CMakeLists.txt", "DEPENDS ", "DEPENDS ks_race ")],
     "ks_gui links ks_race, yet no file of gui reaches race"),
    ("a link to a library of no folder", [("replace", "sound/CMakeLists.txt", "DEPENDS ", "DEPENDS ks_net ")],
     "ks_sound links ks_net, which builds no folder"),
    ("the game program without the menus it includes",
     [("replace", "shell/CMakeLists.txt", "PRIVATE ks_shell ks_menus ", "PRIVATE ks_shell ")],
     "game does not link ks_menus, yet shell/game includes menus"),
]


def apply(src, edit):
    kind, name = edit[0], os.path.join(src, edit[1])
    if kind == "append":
        with open(name, "a") as f:
            f.write(edit[2] + "\n")
    elif kind == "write":
        os.makedirs(os.path.dirname(name), exist_ok=True)
        with open(name, "w") as f:
            f.write(edit[2])
    elif kind == "replace":
        with open(name) as f:
            text = f.read()
        assert edit[2] in text, "%s does not contain %r" % (edit[1], edit[2])
        with open(name, "w") as f:
            f.write(text.replace(edit[2], edit[3], 1))
    elif kind == "remove":
        os.remove(name)
    elif kind == "link":
        os.symlink(edit[2], name)


def run_check(root, edits):
    """Copies src/ and cmake/ into a new folder, applies the edits, runs the check."""
    work = tempfile.mkdtemp(prefix="ks-layers-")
    try:
        for folder in ("src", "cmake"):
            shutil.copytree(os.path.join(root, folder), os.path.join(work, folder), symlinks=True)
        lines = {}
        for edit in edits:
            if edit[0] == "append":
                with open(os.path.join(work, "src", edit[1])) as f:
                    lines[edit[1]] = f.read().count("\n") + 1
            apply(os.path.join(work, "src"), edit)
        result = subprocess.run(["sh", os.path.join(root, "tools", "check-layers.sh"), os.path.join(work, "src")],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
        return result.returncode, result.stdout, lines
    finally:
        shutil.rmtree(work)


def main(root):
    failures = 0
    code, output, _ = run_check(root, [])
    if code != 0:
        print("FAIL: the tree as it is fails:\n" + output); failures += 1
    else:
        print("ok: the tree as it is passes")
    for what, edits, expected in CASES:
        code, output, lines = run_check(root, edits)
        expected = expected.format(line=next(iter(lines.values()), 0))
        if code == 0:
            print("FAIL: %s: the check passed" % what); failures += 1
        elif expected not in output:
            print("FAIL: %s: expected %r in:\n%s" % (what, expected, output)); failures += 1
        else:
            print("ok: %s" % what)
    if failures:
        print("%d case(s) failed" % failures)
        return 1
    print("every broken copy was caught")
    return 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1])))
