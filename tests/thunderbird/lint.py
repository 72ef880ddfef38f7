#!/usr/bin/env python3
"""Runs Mozilla's extension linter (web-ext lint) on what the xpi holds.

web-ext comes from npm at the version pinned by thunderbird/tools/package-lock.json, installed into
the build tree; `npm ci` runs again only when the lock file changed.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

# Firefox's linter does not know Thunderbird's own permissions and reports each as
# MANIFEST_PERMISSIONS. Only that code, and only for these names, is accepted; any other warning
# (a misspelt permission included) fails the test.
THUNDERBIRD_PERMISSIONS = {
    "accountsRead", "accountsFolders", "addressBooks", "compose", "compose.send",
    "messagesRead", "messagesModify", "messagesMove", "messagesDelete", "messagesTags",
}
UNKNOWN_PERMISSION = re.compile(r'^/permissions: Invalid permissions "([^"]+)" at \d+\.$')


def accepted(warning):
    if warning.get("code") != "MANIFEST_PERMISSIONS":
        return False
    match = UNKNOWN_PERMISSION.match(warning.get("message", ""))
    return bool(match) and match.group(1) in THUNDERBIRD_PERMISSIONS


# npm's codes for a registry it cannot reach.
UNREACHABLE = ("ENOTFOUND", "EAI_AGAIN", "ECONNREFUSED", "ECONNRESET", "ETIMEDOUT", "ENETUNREACH",
               "SELF_SIGNED_CERT_IN_CHAIN", "UNABLE_TO_GET_ISSUER_CERT_LOCALLY", "CERT_HAS_EXPIRED")
SKIPPED = 77


def install_tools(npm, tools_src, tools_dir):
    os.makedirs(tools_dir, exist_ok=True)
    lock = os.path.join(tools_src, "package-lock.json")
    stamp = os.path.join(tools_dir, "installed-lock.json")
    linter = os.path.join(tools_dir, "node_modules", ".bin", "web-ext")
    with open(lock, "rb") as f:
        wanted = f.read()
    if os.path.exists(linter) and os.path.exists(stamp):
        with open(stamp, "rb") as f:
            if f.read() == wanted:
                return linter
    for name in ("package.json", "package-lock.json"):
        shutil.copyfile(os.path.join(tools_src, name), os.path.join(tools_dir, name))
    run = subprocess.run([npm, "ci", "--no-audit", "--no-fund"], cwd=tools_dir, capture_output=True, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stdout + run.stderr)
        # A machine that cannot reach the registry (no network, or a proxy whose certificate it
        # does not trust) cannot run the linter: the test is skipped, loudly, not passed.
        if any(code in run.stdout + run.stderr for code in UNREACHABLE):
            print("SKIPPED: the npm registry cannot be reached from here, so web-ext is not installed")
            raise SystemExit(SKIPPED)
        raise SystemExit("npm ci failed")
    with open(stamp, "wb") as f:
        f.write(wanted)
    return linter


def lint(linter, xpi):
    with tempfile.TemporaryDirectory() as folder:
        with zipfile.ZipFile(xpi) as z:
            z.extractall(folder)
        run = subprocess.run(
            [linter, "lint", "--source-dir", folder, "--output", "json", "--no-config-discovery"],
            capture_output=True, text=True)
    try:
        return json.loads(run.stdout)
    except json.JSONDecodeError:
        sys.stderr.write(run.stdout + run.stderr)
        raise SystemExit("web-ext lint gave no report")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--npm", required=True)
    parser.add_argument("--tools-src", required=True)
    parser.add_argument("--tools-dir", required=True)
    parser.add_argument("xpi")
    args = parser.parse_args()

    report = lint(install_tools(args.npm, args.tools_src, args.tools_dir), args.xpi)
    failed = list(report.get("errors", []))
    failed += [w for w in report.get("warnings", []) if not accepted(w)]
    for kind in ("errors", "warnings", "notices"):
        for item in report.get(kind, []):
            verdict = "FAIL" if item in failed else "ok  "
            print(f"{verdict} {kind[:-1]} {item.get('code')}: {item.get('message')} "
                  f"({item.get('file', '')})")
    if failed:
        print(f"{len(failed)} problem(s) the linter found are not accepted")
        return 1
    print("web-ext lint: no errors, no warnings other than Thunderbird's own permissions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
