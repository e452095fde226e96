#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer it may not use.

Layers, lowest first: base, server, client, rules, ui. The map file names the
layer of every source and header ("<layer> <path relative to src>"); an
included header that is in no layer is an error too, so nothing slips past
by being left out of the map. Below the UI, no Qt Widgets or Qt Gui header
may be included (the layers run without a screen).
"""
import argparse
import os
import re
import sys

MAY_USE = {
    "base": {"base"},
    "server": {"base", "server"},
    "client": {"base", "client"},
    "rules": {"base", "client", "rules"},
    # The program embeds the application server in its own process.
    "ui": {"base", "server", "client", "rules", "ui"},
}
SCREENLESS = {"base", "server", "client", "rules"}
# Picture and colour values of Qt Gui need no screen; the rules layer may hold them.
PICTURE_VALUES = {"QImage", "QColor", "QtGui/QImage", "QtGui/QColor"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def qt_screen_headers(qt_include):
    names = set()
    for module in ("QtWidgets", "QtGui", "QtPrintSupport"):
        folder = os.path.join(qt_include, module)
        if os.path.isdir(folder):
            names.update(n for n in os.listdir(folder))
            names.update(module + "/" + n for n in os.listdir(folder))
        names.add(module)
    return names


def check(src_root, layer_of, screen_headers):
    errors = []
    for path, layer in sorted(layer_of.items()):
        full = os.path.join(src_root, path)
        try:
            text = open(full, encoding="utf-8").read()
        except OSError as e:
            errors.append(f"{path}: cannot read ({e})")
            continue
        # Comments may mention includes without making them.
        text = re.sub(r"//[^\n]*", "", text)
        for kind, name in INCLUDE.findall(text):
            if kind == "<":
                if layer == "rules" and name in PICTURE_VALUES:
                    continue
                if layer in SCREENLESS and name in screen_headers:
                    errors.append(f"src/{path}: the {layer} layer may not include <{name}> (widgets or the screen)")
                continue
            if name.endswith(".moc"):
                continue
            target = layer_of.get(name)
            if target is None:
                errors.append(f"src/{path}: includes \"{name}\", which belongs to no layer")
            elif target not in MAY_USE[layer]:
                errors.append(f"src/{path}: the {layer} layer may not include \"{name}\" of the {target} layer")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src", required=True, help="the src folder")
    ap.add_argument("--map", required=True, help="file of '<layer> <path>' lines")
    ap.add_argument("--qt-include", default="", help="Qt's include folder")
    ap.add_argument("--stamp", help="touched when the check passes")
    a = ap.parse_args()
    layer_of = {}
    for line in open(a.map, encoding="utf-8"):
        line = line.strip()
        if not line:
            continue
        layer, path = line.split(None, 1)
        if layer not in MAY_USE:
            sys.exit(f"unknown layer {layer} for {path}")
        rel = os.path.relpath(path, a.src) if os.path.isabs(path) else path
        if rel in layer_of and layer_of[rel] != layer:
            sys.exit(f"src/{rel} is in two layers: {layer_of[rel]} and {layer}")
        layer_of[rel] = layer
    errors = check(a.src, layer_of, qt_screen_headers(a.qt_include) if a.qt_include else set())
    if errors:
        print("Layer check failed (layers run one way: base <- server; base <- client <- rules <- ui):",
              file=sys.stderr)
        for e in errors:
            print("  " + e, file=sys.stderr)
        sys.exit(1)
    if a.stamp:
        open(a.stamp, "w").close()


if __name__ == "__main__":
    main()
