#!/usr/bin/env python3
"""The include check that runs before every build refuses wrong-way includes.

Builds small source trees in a temporary folder, one per case, and runs
scripts/check_layers.py on them as the build does.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECKER = os.path.join(ROOT, "scripts", "check_layers.py")
QT_INCLUDE = "/usr/include/x86_64-linux-gnu/qt6"

# Every tree has one header per layer; the case adds one file that includes something.
HEADERS = {
    "base": "CommonPgm/kvbase.h",
    "server": "data/server/kvserver.h",
    "client": "data/client/kvclient.h",
    "rules": "shell/kvrules_rules.h",
    "ui": "forms/frm_window.h",
}

CASES = [
    # (layer of the new file, its path, the include line, passes?)
    ("rules", "shell/a_rules.cpp", '#include "data/client/kvclient.h"', True),
    ("ui", "forms/frm_a.cpp", '#include "shell/kvrules_rules.h"', True),
    ("ui", "shell/startup.cpp", '#include "data/server/kvserver.h"', True),
    ("rules", "shell/a_rules.cpp", "#include <QImage>", True),
    ("client", "data/client/a.cpp", '#include "shell/kvrules_rules.h"', False),
    ("rules", "shell/a_rules.cpp", '#include "forms/frm_window.h"', False),
    ("base", "CommonPgm/a.cpp", '#include "data/client/kvclient.h"', False),
    ("server", "data/server/a.cpp", '#include "data/client/kvclient.h"', False),
    ("client", "data/client/a.cpp", '#include "data/server/kvserver.h"', False),
    ("client", "data/client/a.cpp", "#include <QMessageBox>", False),
    ("rules", "shell/a_rules.cpp", "#include <QtWidgets/QWidget>", False),
    ("client", "data/client/a.cpp", "#include <QGuiApplication>", False),
    ("rules", "shell/a_rules.cpp", '#include "shell/unlisted.h"', False),
    # A commented-out include is no include.
    ("rules", "shell/a_rules.cpp", '// #include "forms/frm_window.h"', True),
]


def run_case(layer, path, line):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        files = dict((p, l) for l, p in HEADERS.items())
        files[path] = layer
        for p in files:
            os.makedirs(os.path.dirname(os.path.join(src, p)), exist_ok=True)
            with open(os.path.join(src, p), "w") as f:
                f.write("#pragma once\n" if p != path else line + "\n")
        os.makedirs(os.path.join(src, "shell"), exist_ok=True)
        open(os.path.join(src, "shell", "unlisted.h"), "w").close()
        mapfile = os.path.join(tmp, "layers.map")
        with open(mapfile, "w") as f:
            for p, l in files.items():
                f.write(f"{l} {p}\n")
        r = subprocess.run([sys.executable, CHECKER, "--src", src, "--map", mapfile, "--qt-include", QT_INCLUDE],
                           capture_output=True, text=True)
        return r.returncode == 0, r.stderr


def main():
    failures = 0
    for layer, path, line, ok in CASES:
        passed, err = run_case(layer, path, line)
        if passed != ok:
            failures += 1
            print(f"FAIL: {layer} {path}: {line!r} {'passed' if passed else 'was refused'}; expected the opposite\n{err}")
        elif not ok and "layer" not in err:
            failures += 1
            print(f"FAIL: {layer} {path}: {line!r} refused without saying why:\n{err}")
    if failures:
        sys.exit(1)
    print(f"layers: {len(CASES)} cases as expected")


if __name__ == "__main__":
    main()
