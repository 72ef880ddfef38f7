#!/usr/bin/env python3
"""`vorrel --ics FILE` run as a cron job would run it: a copy of the program folder with a small
database, the settings of the login running it, no display. The file is read with Python's
icalendar; the refusals of a login that may not use the program are checked as the user sees them.

Usage: ics_publish.py VORREL VORREL_PEER (publish | refusals | help)
"""
import datetime
import os
import pwd
import shutil
import sqlite3
import subprocess
import sys
import tempfile

from icalendar import Calendar

VORREL, PEER, CASE = sys.argv[1], sys.argv[2], sys.argv[3]
LOGIN = pwd.getpwuid(os.getuid()).pw_name


def program_folder(root, login):
    """A copy of the program with a database whose first administrator is login (none: no database)."""
    folder = os.path.join(root, "program")
    os.makedirs(folder)
    shutil.copy2(VORREL, folder)
    if login is None:
        return folder
    started = subprocess.run([PEER, "start", folder, login], capture_output=True, text=True)
    assert started.returncode == 0, started.stdout + started.stderr
    return folder


def run_vorrel(folder, root, *args):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["XDG_CONFIG_HOME"] = os.path.join(root, "config")
    return subprocess.run([os.path.join(folder, "vorrel"), *args], capture_output=True, env=env,
                          timeout=120)


def check(condition, what):
    if not condition:
        print("FAIL:", what)
        sys.exit(1)


# id, title, status, priority, due, estimated completion, completed, assigned user
TASKS = [
    (1, "Report, draft; v2\\final", 1, 1, "2024-04-01", None, None, 1),
    (2, "Ship it", 2, 10, None, "2024-03-25", "2024-03-20", 1),
    (3, "Hold the line\nnext week", 3, 6, "2024-05-02", "2024-06-01", None, 1),
    (4, "Somebody else's", 1, 5, "2024-04-02", None, None, 2),   # not in the user filter
    (5, "Without a date", 1, 5, None, None, None, 1),            # no date
    (6, "Thrown away", 0, 5, "2024-04-03", None, None, 1),       # not in the status filter
]
# uid: summary, due, status, priority
EXPECTED = {
    "vorrel-task-1-20240305090000123": ("Report, draft; v2\\final", datetime.date(2024, 4, 1),
                                        "NEEDS-ACTION", 1),
    "vorrel-task-2-20240301080000000": ("Ship it", datetime.date(2024, 3, 25), "COMPLETED", 9),
    "vorrel-task-3-0": ("Hold the line\nnext week", datetime.date(2024, 5, 2), "NEEDS-ACTION", 5),
}


def publish():
    with tempfile.TemporaryDirectory() as root:
        folder = program_folder(root, LOGIN)
        db = sqlite3.connect(os.path.join(folder, "Data", "Vorrel.db"))
        db.execute("INSERT INTO Users (ID, Username, DisplayName, Enabled) VALUES (2, 'other', 'Other', 1)")
        db.executemany("INSERT INTO Tasks (ID, Title, Status, Priority, Due, EstComplDate, DateComplete,"
                       " AssignedTo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", TASKS)
        db.executemany("INSERT INTO Activity (ID, ChangeDate, User, ChangeType) VALUES (?, ?, 1, 'I')",
                       [(1, "2024-03-05 09:00:00.123"), (1, "2024-03-07 11:00:00.000"),
                        (2, "2024-03-01 08:00:00.000")])
        db.commit()
        db.close()
        # The saved current view: this user's open, done and paused tasks, in the Project View.
        os.makedirs(os.path.join(root, "config"))
        with open(os.path.join(root, "config", "Vorrel.ini"), "w", newline="") as ini:
            ini.write("Tab=1\r\nCheckedUserIDs=1\r\nStatusSelection=1,2,3\r\nSortFields=Title=N\r\n")

        target = os.path.join(root, "team.ics")
        done = run_vorrel(folder, root, "--ics", target)
        check(done.returncode == 0, "exit code %d: %s" % (done.returncode, done.stderr))
        # cron mails whatever a job writes: a run that worked says nothing.
        check(done.stdout == b"" and done.stderr == b"", "output: %r %r" % (done.stdout, done.stderr))
        with open(target, "rb") as f:
            first = f.read()
        calendar = Calendar.from_ical(first)
        check("Vorrel" in str(calendar["PRODID"]), "PRODID names the program")
        found = {}
        for todo in calendar.walk("VTODO"):
            found[str(todo["UID"])] = (str(todo["SUMMARY"]), todo["DUE"].dt, str(todo["STATUS"]),
                                       int(todo["PRIORITY"]))
        for uid, want in EXPECTED.items():
            check(found.get(uid) == want, "%s: %r, expected %r" % (uid, found.get(uid), want))
        check(len(found) == len(EXPECTED), "only the view's tasks with a date: %r" % sorted(found))

        # Unchanged data, same bytes; the old file replaced whole.
        again = run_vorrel(folder, root, "--ics", target)
        check(again.returncode == 0, "second run: %s" % again.stderr)
        with open(target, "rb") as f:
            check(f.read() == first, "two exports of the same data differ")
        check(sorted(os.listdir(root)) == ["config", "program", "team.ics"], "no temporary file left")


def refusals():
    database = os.path.join("program", "Data", "Vorrel.db")
    cases = [
        ("no database", None, None, "There is no Vorrel database "),
        ("unknown login", "somebody-else", None,
         "User %s has not been established as a Vorrel user." % LOGIN),
        ("disabled login", LOGIN, "UPDATE Users SET Enabled = 0",
         "User %s is not enabled in the Vorrel database." % LOGIN),
    ]
    for name, first_login, change, message in cases:
        with tempfile.TemporaryDirectory() as root:
            folder = program_folder(root, first_login)
            if change:
                db = sqlite3.connect(os.path.join(folder, "Data", "Vorrel.db"))
                db.execute(change)
                db.commit()
                db.close()
            target = os.path.join(root, "team.ics")
            done = run_vorrel(folder, root, "--ics", target)
            check(done.returncode != 0, name + ": exit code 0")
            check(message in done.stderr.decode(), name + ": " + done.stderr.decode())
            check(not os.path.exists(target), name + ": a file was written")
            check(first_login is not None or not os.path.exists(os.path.join(root, database)),
                  name + ": a database was created")


def usage():
    with tempfile.TemporaryDirectory() as root:
        shown = run_vorrel(os.path.dirname(VORREL), root, "--help")
        check(shown.returncode == 0, "--help exit code")
        check(b"--ics FILE" in shown.stdout, "--help lists --ics: %r" % shown.stdout)
        wrong = run_vorrel(os.path.dirname(VORREL), root, "--ics")
        check(wrong.returncode != 0 and b"--ics" in wrong.stderr, "--ics without a file")


{"publish": publish, "refusals": refusals, "help": usage}[CASE]()
print("PASS", CASE)
