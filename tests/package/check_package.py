#!/usr/bin/env python3
"""The Debian package as a user gets it: made from the current build by CPack, judged by lintian,
AppStream and the desktop entry validator, unpacked into a scratch root and started from there.

check_package.py BUILD-DIR CPACK
Exit 77 (skipped) when a tool it needs is missing; scripts/install-deps.sh installs them all.
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIP = 77
APP_ID = 'app.vorrel.Vorrel'
TOOLS = ['dpkg-deb', 'dpkg-shlibdeps', 'lintian', 'appstreamcli', 'desktop-file-validate', 'ldd', 'man']
PRIVATE_LIBS = ['libVorrelAutomation.so', 'libVorrelMail.so']
PROGRAMS = ['vorrel', 'vorrel-mail']

# What the package must hold: path, kind ('-' file, 'l' link, 'd' folder), link target.
EXPECTED = [
    ('opt/vorrel/vorrel', '-', None),
    ('opt/vorrel/vorrel-mail', '-', None),
    ('opt/vorrel/libVorrelMail.so', '-', None),
    ('opt/vorrel/libVorrelAutomation.so', '-', None),
    ('opt/vorrel/vorrel-thunderbird.xpi', '-', None),
    ('opt/vorrel/Data', 'l', '/var/lib/vorrel'),
    ('var/lib/vorrel', 'd', None),
    ('usr/bin/vorrel', 'l', '/opt/vorrel/vorrel'),
    ('usr/bin/vorrel-mail', 'l', '/opt/vorrel/vorrel-mail'),
    (f'usr/share/applications/{APP_ID}.desktop', '-', None),
    (f'usr/share/metainfo/{APP_ID}.metainfo.xml', '-', None),
    (f'usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg', '-', None),
    ('usr/share/man/man1/vorrel.1.gz', '-', None),
    ('usr/share/man/man1/vorrel-mail.1.gz', '-', None),
    ('usr/share/doc/vorrel/copyright', '-', None),
    ('usr/share/doc/vorrel/changelog.gz', '-', None),
]


def run(args, **kw):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, **kw)


def make_package(build, cpack, scratch):
    out = scratch / 'cpack'
    r = run([cpack, '--config', build / 'CPackConfig.cmake', '-B', out])
    debs = sorted(out.glob('vorrel_*.deb'))
    if r.returncode != 0 or len(debs) != 1:
        sys.exit(f'FAIL: cpack made {[d.name for d in debs]}\n{r.stdout}{r.stderr}')
    return debs[0]


def listing(deb):
    """dpkg-deb -c as {path: (kind, link target)}."""
    entries = {}
    for line in run(['dpkg-deb', '-c', deb], check=True).stdout.splitlines():
        mode, _, _, _, _, name = line.split(None, 5)
        target = None
        if ' -> ' in name:
            name, target = name.split(' -> ', 1)
        entries[name.removeprefix('./').rstrip('/')] = (mode[0], target)
    return entries


def check_listing(deb, build):
    entries = listing(deb)
    wanted = list(EXPECTED)
    # Whatever runtime library or manual the build makes belongs in the program folder too.
    made = build / 'bin'
    for extra in sorted(made.glob('*.so')) + sorted(made.glob('VorrelUserManual.pdf')):
        wanted.append((f'opt/vorrel/{extra.name}', '-', None))
    errors = []
    for path, kind, target in wanted:
        if entries.get(path) != (kind, target):
            errors.append(f'{path}: want {kind} {target or ""}, package has {entries.get(path)}')
    return errors


def check_lintian(deb):
    r = run(['lintian', '--tag-display-limit', '0', '--show-overrides', deb])
    print(r.stdout + r.stderr)
    return [f'lintian: {line}' for line in r.stdout.splitlines() if line.startswith('E:')]


def check_metadata(root):
    errors = []
    for args in (['appstreamcli', 'validate', '--no-net', root / f'usr/share/metainfo/{APP_ID}.metainfo.xml'],
                 ['desktop-file-validate', root / f'usr/share/applications/{APP_ID}.desktop']):
        r = run(args)
        # desktop-file-validate reports problems and may still exit 0.
        if r.returncode != 0 or (args[0] == 'desktop-file-validate' and r.stdout.strip()):
            errors.append(f'{args[0]}: {r.stdout}{r.stderr}')
    return errors


def clean_env(scratch):
    env = {k: v for k, v in os.environ.items() if not k.startswith(('LD_', 'QT_', 'XDG_'))}
    env.update(QT_QPA_PLATFORM='offscreen', HOME=str(scratch / 'home'), XDG_CONFIG_HOME=str(scratch / 'config'))
    return env


def check_libraries(root):
    """Every program and library finds its libraries, the private ones beside it (RUNPATH $ORIGIN)."""
    folder = root / 'opt/vorrel'
    errors = []
    for name in PROGRAMS + PRIVATE_LIBS:
        r = run(['ldd', folder / name], env={'PATH': os.environ['PATH']})
        if 'not found' in r.stdout or r.returncode != 0:
            errors.append(f'{name}: {r.stdout}{r.stderr}')
        for lib in PRIVATE_LIBS:
            m = re.search(rf'^\s*{re.escape(lib)} => (\S+)', r.stdout, re.M)
            if m and Path(m.group(1)).resolve().parent != folder.resolve():
                errors.append(f'{name} takes {lib} from {m.group(1)}, not from the package')
    return errors


def man_text(root, page):
    """The page as man shows it, and what man or groff complained of."""
    r = run(['man', '--warnings', '-E', 'UTF-8', '-l', root / f'usr/share/man/man1/{page}.1.gz'],
            env={**os.environ, 'MANWIDTH': '80', 'PAGER': 'cat'})
    return r.stdout, r.stderr.strip() or (f'exit {r.returncode}' if r.returncode else '')


def check_commands(root, scratch):
    """--help of each unpacked program, and every option it names is in its manual page."""
    errors = []
    for program in PROGRAMS:
        r = run([root / 'opt/vorrel' / program, '--help'], env=clean_env(scratch), timeout=120)
        if r.returncode != 0 or f'Usage: {program}' not in r.stdout:
            errors.append(f'{program} --help: exit {r.returncode}\n{r.stdout}{r.stderr}')
            continue
        text, warnings = man_text(root, program)
        if warnings:
            errors.append(f'man {program}: {warnings}')
        flat = re.sub(r'\s+', ' ', text.replace('\u2010', '-').replace('\u2212', '-'))
        for option in sorted(set(re.findall(r'(?<![\w-])--?[a-z][a-z-]*', r.stdout))):
            if not re.search(rf'(?<![\w-]){re.escape(option)}(?![\w-])', flat):
                errors.append(f'man {program}: {option} of --help is missing')
    return errors


def check_shared_data(root, scratch):
    """Started through a command link, the program keeps its database where the package's Data
    link leads; inside the scratch root that is its var/lib/vorrel."""
    data = root / 'opt/vorrel/Data'
    shared = root / 'var/lib/vorrel'
    data.unlink()
    data.symlink_to(shared)
    commands = scratch / 'bin'
    commands.mkdir()
    vorrel = commands / 'vorrel'
    vorrel.symlink_to(root / 'opt/vorrel/vorrel')
    env = clean_env(scratch)
    calendar = scratch / 'team.ics'
    window = subprocess.Popen([vorrel], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    published = None
    try:
        # The first start creates the database; --ics, which never creates one, then succeeds.
        deadline = time.monotonic() + 180
        while time.monotonic() < deadline and window.poll() is None:
            if (shared / 'Vorrel.db').exists():
                published = run([vorrel, '--ics', calendar], env=env, timeout=120)
                if published.returncode == 0:
                    break
            time.sleep(0.5)
    finally:
        window.kill()
        output = window.communicate()[0]
    errors = []
    if published is None or published.returncode != 0:
        errors.append(f'no database in {shared}; the window said:\n{output}\n'
                      f'--ics said: {published and published.stderr}')
    elif not calendar.read_text().startswith('BEGIN:VCALENDAR'):
        errors.append(f'--ics wrote {calendar.read_text()[:200]!r}')
    for stray in (commands / 'Data', scratch / 'Data'):
        if stray.exists():
            errors.append(f'a database folder beside the command link: {stray}')
    db = shared / 'Vorrel.db'
    if db.exists() and db.stat().st_mode & stat.S_IWOTH:
        errors.append(f'{db} is writable by others')
    return errors


def main():
    build, cpack = Path(sys.argv[1]).resolve(), sys.argv[2]
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print(f'SKIP: missing {", ".join(missing)} (scripts/install-deps.sh installs them)')
        return SKIP
    with tempfile.TemporaryDirectory(prefix='vorrel-package-') as tmp:
        scratch = Path(tmp)
        deb = make_package(build, cpack, scratch)
        print(f'package: {deb.name}')
        errors = check_listing(deb, build) + check_lintian(deb)
        # The checks of the unpacked package need what the listing looks for.
        if not errors:
            root = scratch / 'root'
            run(['dpkg-deb', '-x', deb, root], check=True)
            errors += check_metadata(root) + check_libraries(root) + check_commands(root, scratch)
            errors += check_shared_data(root, scratch)
    for e in errors:
        print('FAIL:', e)
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
