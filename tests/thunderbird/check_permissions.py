#!/usr/bin/env python3
"""Checks that an extension asks for exactly the permissions its scripts use.

  check_permissions.py FOLDER     the extension in FOLDER (manifest.json and every .js below it)
  check_permissions.py --self     the checker on its own table of small cases
"""
import json
import os
import re
import sys

# What a use of the mail client's API needs: a permission, or a key of the manifest that declares
# the part of the window the API drives. Uses are matched on the scripts without their comments.
NEEDS = [
    (r"\bmessages\.(getRaw|getFull|get|list|continueList|abortList|query|listAttachments"
     r"|getAttachmentFile)\b", "permission", "messagesRead"),
    (r"\bmessageDisplay\.", "permission", "messagesRead"),
    (r"\bmessages\.update\b", "permission", "messagesModify"),
    (r"\bmessages\.(move|copy)\b", "permission", "messagesMove"),
    (r"\bmessages\.delete\b", "permission", "messagesDelete"),
    (r"\bruntime\.(connectNative|sendNativeMessage)\b", "permission", "nativeMessaging"),
    (r"\bmenus\.", "permission", "menus"),
    (r"\bnotifications\.", "permission", "notifications"),
    (r"\bstorage\.", "permission", "storage"),
    (r"\baccounts\.", "permission", "accountsRead"),
    (r"\bcompose\.", "permission", "compose"),
    (r"\bmessageDisplayAction\.", "key", "message_display_action"),
    (r"\bcomposeAction\.", "key", "compose_action"),
    (r"\b(browserAction|action)\.", "key", "action"),
]


def without_comments(text):
    """The script with its comments blanked out; strings and template literals are kept."""
    out = []
    i, n = 0, len(text)
    quote = None
    while i < n:
        c = text[i]
        if quote:
            out.append(c)
            if c == "\\" and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == quote:
                quote = None
        elif c in "'\"`":
            quote = c
            out.append(c)
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def problems(manifest, scripts):
    """What is wrong, as sentences; empty when the permissions match the scripts."""
    code = "\n".join(without_comments(text) for text in scripts.values())
    wanted = {what for pattern, kind, what in NEEDS if kind == "permission" and re.search(pattern, code)}
    keys = {what for pattern, kind, what in NEEDS if kind == "key" and re.search(pattern, code)}
    asked = set(manifest.get("permissions", []))
    found = []
    found += [f"missing permission {p}" for p in sorted(wanted - asked)]
    found += [f"permission {p} is asked for but not used" for p in sorted(asked - wanted)]
    found += [f"missing manifest key {k}" for k in sorted(keys) if k not in manifest]
    for key in ("host_permissions", "optional_permissions", "optional_host_permissions"):
        if manifest.get(key):
            found.append(f"{key} are not wanted")
    return found


def check_folder(folder):
    with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    scripts = {}
    for root, _, files in os.walk(folder):
        if "node_modules" in root.split(os.sep):
            continue
        for name in files:
            if name.endswith(".js"):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    scripts[os.path.relpath(path, folder)] = f.read()
    if not scripts:
        return ["no scripts found"]
    print("scripts:", ", ".join(sorted(scripts)))
    print("permissions:", ", ".join(manifest.get("permissions", [])))
    return problems(manifest, scripts)


# name, manifest, script, the problems expected
CASES = [
    ("exact", {"permissions": ["menus", "nativeMessaging"]},
     "messenger.menus.create({}); browser.runtime.connectNative('h');", []),
    ("missing", {"permissions": ["menus"]},
     "messenger.menus.create({}); messenger.messages.getRaw(1);", ["missing permission messagesRead"]),
    ("extra", {"permissions": ["menus", "notifications"]},
     "messenger.menus.create({});", ["permission notifications is asked for but not used"]),
    ("call through a saved namespace", {"permissions": []},
     "function f(runtime) { return runtime.connectNative('h'); }",
     ["missing permission nativeMessaging"]),
    ("a use in a comment does not count", {"permissions": ["menus"]},
     "// messenger.notifications.create()\n/* messenger.storage.local */ messenger.menus.create();", []),
    ("a comment marker in a string hides nothing", {"permissions": []},
     "const u = 'https://x'; messenger.messages.continueList(u);",
     ["missing permission messagesRead"]),
    ("a template literal is code", {"permissions": []},
     "const t = `a//b`; messenger.messageDisplay.getDisplayedMessages(1);",
     ["missing permission messagesRead"]),
    ("runtime without native messaging needs nothing", {"permissions": []},
     "messenger.runtime.getURL('a'); messenger.windows.create({});", []),
    ("toolbar button needs its key", {"permissions": []},
     "messenger.messageDisplayAction.onClicked.addListener(f);",
     ["missing manifest key message_display_action"]),
    ("toolbar button with its key", {"permissions": [], "message_display_action": {}},
     "messenger.messageDisplayAction.onClicked.addListener(f);", []),
    ("host permissions", {"permissions": [], "host_permissions": ["<all_urls>"]}, "",
     ["host_permissions are not wanted"]),
]


def self_test():
    failures = 0
    for name, manifest, script, expected in CASES:
        got = problems(manifest, {"case.js": script})
        ok = got == expected
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {name}: {got}" + ("" if ok else f", expected {expected}"))
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self"]:
        return self_test()
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    found = check_folder(sys.argv[1])
    for p in found:
        print("FAIL", p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
