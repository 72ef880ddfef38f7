#!/usr/bin/env python3
"""Checks the built extension: a zip with manifest.json at its root, every file the manifest and
its pages name inside, the id and native host that vorrel-mail registers, and icons that follow
the program's icon rules.

  check_xpi.py XPI      the built extension
  check_xpi.py --self   the icon rules on their own table of small cases
"""
import json
import posixpath
import re
import sys
import zipfile
from xml.etree import ElementTree

EXTENSION_ID = "send-to-vorrel@vorrel.app"
NATIVE_HOST = "vorrel_mail"
COMMAND = "Send to Vorrel..."
SVG = "{http://www.w3.org/2000/svg}"


def icon_problems(data):
    """What breaks the icon rules: plain SVG 1.1 on a 256 square, no text, nothing from outside."""
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as e:
        return [f"not XML: {e}"]
    found = []
    if root.tag != SVG + "svg":
        found.append("the root is not an SVG element")
    if root.get("viewBox", "").split() != ["0", "0", "256", "256"]:
        found.append("the viewBox is not 0 0 256 256")
    if root.get("version") != "1.1":
        found.append("not marked SVG 1.1")
    for element in root.iter():
        tag = element.tag.split("}")[-1]
        if tag in ("text", "tspan", "textPath"):
            found.append("has a text element")
        if tag in ("image", "script", "foreignObject", "style"):
            found.append(f"has a {tag} element")
        for name, value in element.attrib.items():
            if name.split("}")[-1] == "href" and not value.startswith("#"):
                found.append(f"refers to {value}")
            for url in re.findall(r"url\(\s*([^)]*)\)", value):
                if not url.strip("'\" ").startswith("#"):
                    found.append(f"refers to {url}")
    return found


def named_files(manifest):
    """The files the manifest names."""
    names = []
    names += manifest.get("icons", {}).values()
    action = manifest.get("message_display_action", {})
    icon = action.get("default_icon")
    names += icon.values() if isinstance(icon, dict) else [icon] if icon else []
    names += [action["default_popup"]] if "default_popup" in action else []
    names += manifest.get("background", {}).get("scripts", [])
    return names


def page_files(page_name, html):
    """The local files an extension page loads; anything from outside is a problem of its own."""
    base = posixpath.dirname(page_name)
    local, remote = [], []
    for ref in re.findall(r'(?:src|href)\s*=\s*"([^"]*)"', html):
        if re.match(r"^[a-z][a-z0-9+.-]*:", ref, re.I) or ref.startswith("//"):
            remote.append(ref)
        else:
            local.append(posixpath.normpath(posixpath.join(base, ref)))
    return local, remote


def xpi_problems(path):
    found = []
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        if z.testzip() is not None:
            found.append("a damaged zip entry")
        bad = [n for n in names if n.startswith(("/", "./")) or ".." in n.split("/") or "\\" in n]
        found += [f"entry with an unsafe name: {n}" for n in bad]
        if "manifest.json" not in names:
            return found + ["no manifest.json at the root"]
        manifest = json.loads(z.read("manifest.json"))
        gecko = manifest.get("browser_specific_settings", {}).get("gecko", {})
        if gecko.get("id") != EXTENSION_ID:
            found.append(f"id is {gecko.get('id')!r}, vorrel-mail allows {EXTENSION_ID}")
        if gecko.get("strict_min_version") != "128.0":
            found.append("strict_min_version is not 128.0")
        if manifest.get("manifest_version") != 3:
            found.append("manifest_version is not 3")
        if manifest.get("message_display_action", {}).get("default_title") != COMMAND:
            found.append(f"the toolbar button is not titled {COMMAND}")

        wanted = named_files(manifest)
        for page in [n for n in names if n.endswith(".html")]:
            local, remote = page_files(page, z.read(page).decode("utf-8"))
            wanted += local
            found += [f"{page} loads {r} from outside" for r in remote]
        found += [f"{n} is named but not in the xpi" for n in sorted(set(wanted) - names)]

        icons = {n for n in named_files(manifest) if n.endswith(".svg") and n in names}
        if not icons:
            found.append("no SVG icon")
        for icon in sorted(icons):
            found += [f"{icon}: {p}" for p in icon_problems(z.read(icon))]

        scripts = "\n".join(z.read(n).decode("utf-8") for n in names if n.endswith(".js"))
        if "connectNative(" not in scripts or f'"{NATIVE_HOST}"' not in scripts:
            found.append(f"the scripts do not connect to {NATIVE_HOST}")
        if not re.search(r'\btitle:\s*"' + re.escape(COMMAND) + '"', scripts):
            found.append(f"no menu entry titled {COMMAND}")
    return found


GOOD = ('<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 256 256">'
        '<defs><linearGradient id="g"/></defs><rect width="256" height="256" fill="url(#g)"/>%s</svg>')
# name, icon, the problems expected
ICON_CASES = [
    ("plain", GOOD % "", []),
    ("text", GOOD % "<text>V</text>", ["has a text element"]),
    ("picture from outside", GOOD % '<image href="https://x/a.png"/>',
     ["has a image element", "refers to https://x/a.png"]),
    ("fill from another file", GOOD % '<rect fill="url(other.svg#p)"/>', ["refers to other.svg#p"]),
    ("xlink to another file", GOOD.replace("<svg ", '<svg xmlns:xlink="http://www.w3.org/1999/xlink" ')
     % '<use xlink:href="sprites.svg#a"/>', ["refers to sprites.svg#a"]),
    ("another viewBox", GOOD.replace("0 0 256 256", "0 0 16 16") % "", ["the viewBox is not 0 0 256 256"]),
    ("no version", GOOD.replace(' version="1.1"', "") % "", ["not marked SVG 1.1"]),
    ("not SVG", "<html/>", ["the root is not an SVG element", "the viewBox is not 0 0 256 256",
                            "not marked SVG 1.1"]),
]


def self_test():
    failures = 0
    for name, icon, expected in ICON_CASES:
        got = icon_problems(icon.encode())
        ok = got == expected
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {name}: {got}" + ("" if ok else f", expected {expected}"))
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self"]:
        return self_test()
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    found = xpi_problems(sys.argv[1])
    for p in found:
        print("FAIL", p)
    if not found:
        print(f"{sys.argv[1]}: manifest, files, id {EXTENSION_ID}, host {NATIVE_HOST} and icons as expected")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
