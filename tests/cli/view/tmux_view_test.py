#!/usr/bin/python3
# Drives the real `zuved view` under tmux: keys go in with send-keys, the
# screen comes back with capture-pane. One case per run:
#   tmux_view_test.py ZUVED TABLES_DIR SAMPLE_DBA CASE
import csv
import io
import os
import shlex
import subprocess
import sys
import time

ZUVED, TABLES, SAMPLE, CASE = sys.argv[1:5]
BIG = os.path.join(TABLES, "BIG.DBA")
DAMAGED = os.path.join(TABLES, "DAMAGED.DBA")
# Generous: the sanitizer build reads the big table several times slower.
TIMEOUT = float(os.environ.get("ZUVED_VIEW_TEST_TIMEOUT", "180"))
GAP = "\u2502"
MARKER = "before-the-viewer"
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
TMUX = os.environ.get("ZUVED_VIEW_TEST_TMUX", "tmux")
ENV.pop("TMUX", None)  # run from inside tmux too: these servers are our own


class Failure(Exception):
    pass


class Pane:
    started = 0

    def __init__(self, database, width=120, height=30):
        # A server of its own each: a server just killed may still hold its name.
        Pane.started += 1
        self.socket = "zuved-view-test-%d-%s-%d" % (os.getpid(), CASE, Pane.started)
        command = "printf '%%s\\n' %s; %s view %s; echo zuved-exit=$?; exec sleep 3600" % (
            MARKER, shlex.quote(ZUVED), shlex.quote(database))
        self.tmux("new-session", "-d", "-s", "v", "-x", str(width), "-y", str(height),
                  "env LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c %s" % shlex.quote(command))

    def tmux(self, *args):
        out = subprocess.run([TMUX, "-u", "-L", self.socket, "-f", "/dev/null", *args],
                             env=ENV, capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), out.stderr.strip()))
        return out.stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "v", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "v", "-l", text)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "v").split("\n")

    def wait(self, test, what):
        """Polls the screen until test(lines) holds; fails with the screen."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            lines = self.screen()
            if test(lines):
                return lines
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for %s; the screen:\n%s" % (what, "\n".join(lines)))
            time.sleep(0.05)

    def wait_text(self, text):
        return self.wait(lambda lines: any(text in line for line in lines), repr(text))

    def status(self, lines):
        filled = [line for line in lines if line.strip()]
        return filled[-1] if filled else ""

    def close(self):
        subprocess.run([TMUX, "-L", self.socket, "kill-server"], env=ENV, capture_output=True)


def cells(line):
    return [cell.rstrip() for cell in line.split(GAP)]


def export_rows(database, limit):
    out = subprocess.run([ZUVED, "export", database, "-q", "--limit", str(limit)],
                         capture_output=True, env=ENV, check=True)
    return list(csv.reader(io.StringIO(out.stdout.decode("utf-8"), newline="")))


def first_screen_is_the_export(database, height):
    pane = Pane(database, width=200, height=height)
    try:
        rows = export_rows(database, height - 2)
        lines = pane.wait(lambda ls: ls and cells(ls[0]) == rows[0], "the header " + repr(rows[0]))
        lines = pane.wait(lambda ls: "record 1 of" in pane.status(ls), "the status line")
        for i, row in enumerate(rows[1:], start=1):
            # Blanks at a value's end cannot be told from the padding.
            row = [value.rstrip() for value in row]
            if cells(lines[i]) != row:
                raise Failure("screen line %d %r is not export row %r" % (i, cells(lines[i]), row))
    finally:
        pane.close()


def case_first_screen():
    first_screen_is_the_export(BIG, 30)    # more records than lines
    first_screen_is_the_export(SAMPLE, 30)  # quoted values, UTF-8, empty fields


def case_end():
    pane = Pane(BIG)
    try:
        pane.wait_text("R0 ")
        pane.keys("End")
        lines = pane.wait(lambda ls: "record 1,000,000 of 1,000,000 " in pane.status(ls), "the last record")
        last = [line for line in lines if line.startswith("R999999 ")]
        if not last or cells(last[0])[:3] != ["R999999", "999999", "249999.75"]:
            raise Failure("the last record is not on the screen:\n" + "\n".join(lines))
        pane.keys("g")
        pane.wait(lambda ls: "record 1 of 1,000,000 " in pane.status(ls), "the first record again")
    finally:
        pane.close()


def case_jump():
    pane = Pane(BIG)
    try:
        pane.wait_text("R0 ")
        pane.type("500000G")
        lines = pane.wait(lambda ls: "record 500,000 of" in pane.status(ls), "record 500,000")
        if cells(lines[1])[:2] != ["R499999", "499999"]:
            raise Failure("record 500,000 is not the first line:\n" + "\n".join(lines))
        pane.type(":1000")
        pane.keys("Enter")
        lines = pane.wait(lambda ls: "record 1,000 of" in pane.status(ls), "record 1,000")
        if cells(lines[1])[:2] != ["R999", "999"]:
            raise Failure("record 1,000 is not the first line:\n" + "\n".join(lines))
    finally:
        pane.close()


def case_search():
    pane = Pane(BIG)
    try:
        pane.wait_text("R0 ")
        pane.type("/R777777")
        pane.keys("Enter")
        lines = pane.wait(lambda ls: "record 777,778 of" in pane.status(ls), "the record found")
        if cells(lines[1])[:2] != ["R777777", "777777"]:
            raise Failure("the record found is not the first line:\n" + "\n".join(lines))
        pane.type("?R1234")
        pane.keys("Enter")
        pane.wait(lambda ls: "record 123,500 of" in pane.status(ls), "R123499 searching back")
        pane.type("n")
        pane.wait(lambda ls: "record 123,499 of" in pane.status(ls), "R123498 on repeating")
        pane.type("N")
        pane.wait(lambda ls: "record 123,500 of" in pane.status(ls), "R123499 on repeating forward")
        pane.type("/no such text")
        pane.keys("Enter")
        pane.wait_text("not found: no such text")
    finally:
        pane.close()


def case_resize():
    pane = Pane(BIG, width=120, height=30)
    try:
        pane.wait(lambda ls: any(line.startswith("R27 ") for line in ls), "28 records")
        pane.tmux("resize-window", "-t", "v", "-x", "40", "-y", "12")
        # The window shrinks before the viewer redraws it: until then it
        # shows the bottom of the old screen, status line and all.
        lines = pane.wait(lambda ls: len(ls) <= 13 and "BIG.DBA  record 1 of" in pane.status(ls)
                          and any(line.startswith("R9 ") for line in ls), "the smaller window")
        if any(line.startswith("R10 ") for line in lines):
            raise Failure("not 10 record lines in 12:\n" + "\n".join(lines))
        if any(len(line) > 40 for line in lines) or "STATUS" in lines[0]:
            raise Failure("lines wider than the window:\n" + "\n".join(lines))
        pane.tmux("resize-window", "-t", "v", "-x", "150", "-y", "45")
        lines = pane.wait(lambda ls: any(line.startswith("R42 ") for line in ls), "43 records")
        if "STATUS" not in lines[0]:
            raise Failure("the wider window shows no more columns:\n" + "\n".join(lines))
    finally:
        pane.close()


def quits_restoring_the_screen(database, key):
    pane = Pane(database)
    try:
        pane.wait(lambda ls: "record 1 of" in pane.status(ls), "the viewer")
        if any(MARKER in line for line in pane.screen()):
            raise Failure("the viewer did not take a screen of its own")
        pane.keys(key)
        lines = pane.wait_text("zuved-exit=")
        if not any("zuved-exit=0" in line for line in lines):
            raise Failure("did not exit 0:\n" + "\n".join(lines))
        if lines[0] != MARKER or lines[1] != "zuved-exit=0":
            raise Failure("the screen was not restored:\n" + "\n".join(lines))
    finally:
        pane.close()


def case_quit():
    quits_restoring_the_screen(BIG, "q")
    quits_restoring_the_screen(SAMPLE, "C-c")


def case_damaged():
    pane = Pane(DAMAGED)
    try:
        pane.wait_text("second")
        pane.keys("End")
        lines = pane.wait(lambda ls: "reading fell short" in pane.status(ls),
                          "the line that tells why reading fell short")
        if cells(lines[1]) != ["first", "Red"] or cells(lines[2]) != ["second", "Green"]:
            raise Failure("the records before the damaged one are not shown:\n" + "\n".join(lines))
        # The export's own message for the damaged record.
        if not lines[3].startswith("!! " + DAMAGED + ": damaged record at offset 24 of "):
            raise Failure("no damaged record line:\n" + "\n".join(lines))
        if "of 2 " not in pane.status(lines):
            raise Failure("the count is not the 2 records read:\n" + "\n".join(lines))
    finally:
        pane.close()


def case_not_a_terminal():
    out = subprocess.run([ZUVED, "view", SAMPLE], capture_output=True, text=True, env=ENV)
    if out.returncode != 1 or "zuved export" not in out.stderr or out.stdout:
        raise Failure("view into a pipe: exit %d, stdout %r, stderr %r" % (out.returncode, out.stdout, out.stderr))


if __name__ == "__main__":
    try:
        globals()["case_" + CASE]()
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
    print("ok")
