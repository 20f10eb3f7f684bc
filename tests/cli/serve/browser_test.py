#!/usr/bin/python3
# Drives the page of the real `zuved serve` in headless Chromium: the server
# runs on a free port over a folder made for the case, the browser opens the
# address it prints, and what the page shows is compared with `zuved export`.
# One case per run:
#   browser_test.py ZUVED MAKE_TABLES MAKE_LENIENT SAMPLE_DBA OUT_DIR CASE
# Screenshots are kept in OUT_DIR/screenshots/ (each one's path is printed).
import csv
import ctypes
import io
import os
import shutil
import signal
import subprocess
import sys
import threading

from selenium import webdriver
from selenium.common.exceptions import (StaleElementReferenceException, TimeoutException,
                                        WebDriverException)
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ZUVED, MAKE_TABLES, MAKE_LENIENT, SAMPLE, OUT, CASE = sys.argv[1:7]
SHOTS = os.path.join(OUT, "screenshots")
WORK = os.path.join(OUT, "cases", CASE)
# Generous: a sanitizer build serves several times slower.
WAIT = float(os.environ.get("ZUVED_SERVE_TEST_WAIT", "60"))
# Past this the case kills what it started and fails, before ctest's own
# timeout would leave the server and the browser running.
DEADLINE = float(os.environ.get("ZUVED_SERVE_TEST_DEADLINE", "400"))
ENV = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")


class Failure(Exception):
    pass


# The process groups started (the server; the driver with its browser),
# killed whole however the case ends.
GROUPS = []


def own_group():
    # A group of its own, killed with this script even when it is killed.
    os.setsid()
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def past_deadline():
    print("FAILED: the case ran past %d s; killing what it started" % DEADLINE,
          file=sys.stderr, flush=True)
    for pid in GROUPS:
        kill_group(pid)
    os._exit(1)


# ---- the folder served ----

# Its name is markup too, as the list shows it.
MARKUP = "MARK<b>UP"
MARKUP_SCHEMA = """{"fields": [
  {"name": "Note <b>x</b>", "type": "text", "dataLen": 40},
  {"name": "Kind", "type": "choice", "choices": ["<i>a</i>", "&amp;"]}]}
"""
MARKUP_ROWS = ("_status,Note <b>x</b>,Kind\n"
               "0,<img src=x id=injected>,<i>a</i>\n"
               "0,\"<script>document.title='run'</script>\",&amp;\n"
               "1,gone,&amp;\n"
               "0,&lt;plain&gt;,\n")


def clear_screenshots():
    # A case's screenshots of an earlier run (one of a failure, say) go.
    if os.path.isdir(SHOTS):
        for name in os.listdir(SHOTS):
            if name == CASE + ".png" or name.startswith(CASE + "-"):
                os.remove(os.path.join(SHOTS, name))


def make_folder(big_records):
    """BIG (a deleted record before every thousandth), DAMAGED (reading
    stops at its third record), SAMPLE (one deleted record, every kind of
    field), CLASSES (opened only leniently) and MARK<b>UP (values and
    names that are markup)."""
    folder = os.path.join(WORK, "folder")
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(folder)
    subprocess.run([MAKE_TABLES, folder, str(big_records)], check=True, capture_output=True)
    subprocess.run([MAKE_LENIENT, folder], check=True, capture_output=True)
    base = os.path.splitext(SAMPLE)[0]
    shutil.copy(SAMPLE, folder)
    shutil.copy(base + ".dbm", folder)
    with open(os.path.join(WORK, "markup.schema.json"), "w") as f:
        f.write(MARKUP_SCHEMA)
    with open(os.path.join(WORK, "markup.rows.csv"), "w") as f:
        f.write(MARKUP_ROWS)
    subprocess.run([ZUVED, "make", os.path.join(WORK, "markup.schema.json"),
                    os.path.join(WORK, "markup.rows.csv"), "--output",
                    os.path.join(folder, MARKUP + ".DBA")],
                   check=True, capture_output=True, env=ENV)
    return folder


def export(database, *args):
    out = subprocess.run([ZUVED, "export", database, "-q", *args], capture_output=True, env=ENV)
    return out.stdout


def export_rows(database):
    return list(csv.reader(io.StringIO(export(database).decode("utf-8"), newline="")))


# ---- the server ----

class Server:
    def __init__(self, folder):
        self.log = open(os.path.join(WORK, "server.stderr"), "w+")
        self.proc = subprocess.Popen([ZUVED, "serve", "--port", "0", folder],
                                     stdout=subprocess.PIPE, stderr=self.log, env=ENV,
                                     preexec_fn=own_group)
        GROUPS.append(self.proc.pid)
        self.url = self.first_line()
        # The rest of its output is read so that the server never blocks on it.
        threading.Thread(target=self.proc.stdout.read, daemon=True).start()

    def first_line(self):
        got = []
        reader = threading.Thread(target=lambda: got.append(self.proc.stdout.readline()),
                                  daemon=True)
        reader.start()
        reader.join(WAIT)
        line = got[0].decode("utf-8", "replace").strip() if got else ""
        if not line.startswith("http://127.0.0.1:") or "?token=" not in line:
            raise Failure("the server's first line is %r, not its address; stderr:\n%s" %
                          (line, self.stderr()))
        return line

    def stderr(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        """Ends the server; why it did not end well, or None."""
        trouble = None
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                trouble = "the server did not end on SIGTERM within 10 s"
                kill_group(self.proc.pid)
                self.proc.wait()
        else:
            trouble = "the server ended before it was stopped"
        if trouble is None and self.proc.returncode != 0:
            trouble = "the server exited %d on SIGTERM" % self.proc.returncode
        said = self.stderr()
        # A sanitizer build reports what the page's requests made go wrong.
        if trouble is None and ("Sanitizer" in said or "runtime error:" in said):
            trouble = "the server's sanitizer reported"
        self.log.close()
        return trouble and trouble + "; its stderr:\n" + said


# ---- the browser ----

def browser(downloads):
    # The driver's port is picked free before it is taken: another program
    # may take it between, and the driver then exits at once.
    for attempt in range(3):
        try:
            return start_browser(downloads)
        except WebDriverException as err:
            print("the browser did not start (%s); again" % err.msg, file=sys.stderr)
    return start_browser(downloads)


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("ZUVED_SERVE_TEST_CHROMIUM", "/usr/bin/chromium")
    for arg in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                "--window-size=1280,800", "--no-first-run", "--disable-extensions",
                "--user-data-dir=" + os.path.join(WORK, "profile")):
        options.add_argument(arg)
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
        "download.directory_upgrade": True,
        "safebrowsing.enabled": False,
    })
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(os.environ.get("ZUVED_SERVE_TEST_DRIVER", "/usr/bin/chromedriver"),
                      log_path=os.path.join(WORK, "chromedriver.log"),
                      popen_kw={"preexec_fn": own_group})
    try:
        driver = webdriver.Chrome(service=service, options=options)
        GROUPS.append(service.process.pid)
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
        viewport(driver, 1280, 800)
        return driver
    except BaseException:
        if getattr(service, "process", None) is not None:
            kill_group(service.process.pid)
        raise


def viewport(driver, width, height, mobile=False):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})


def wait(driver, test, what, timeout=None):
    try:
        # The list and the table are built again as they change: an element
        # read just then is asked for afresh at the next poll.
        return WebDriverWait(driver, timeout or WAIT, poll_frequency=0.05,
                             ignored_exceptions=[StaleElementReferenceException]).until(test)
    except TimeoutException:
        raise Failure("timed out waiting for %s; status line: %r" %
                      (what, driver.find_element(By.ID, "status").text)) from None


def screenshot(driver, name):
    os.makedirs(SHOTS, exist_ok=True)
    path = os.path.join(SHOTS, name + ".png")
    driver.save_screenshot(path)
    print("screenshot:", path)
    return path


def js(driver, script, *args):
    return driver.execute_script(script, *args)


def database_button(driver, name):
    found = driver.find_elements(By.CSS_SELECTOR, '#databases button[data-name="%s"]' % name)
    return found[0] if found else None


def listed(driver):
    return js(driver, "return [...document.querySelectorAll('#databases button')]"
                      ".map(b => b.dataset.name)")


def click_database(driver, name):
    def click(d):
        button = database_button(d, name)
        if button is None:
            return False
        button.click()
        return True
    wait(driver, click, "the database " + name + " in the list")


def pick(driver, name):
    click_database(driver, name)
    wait(driver, lambda d: d.find_element(By.ID, "database-title").text == name and
         shown_rows(d) and not any(r["loading"] for r in shown_rows(d)), name + "'s records")


def shown_rows(driver):
    """The rows in the table's view: record number (from 1), cells, whether
    their values have arrived."""
    return js(driver, """
      const grid = document.getElementById('grid');
      const head = document.getElementById('grid-head').getBoundingClientRect();
      const box = grid.getBoundingClientRect();
      const rows = [];
      for (const row of document.querySelectorAll('#grid-window [role=row]')) {
        if (row.hidden) continue;
        const r = row.getBoundingClientRect();
        if (r.bottom <= head.bottom + 1 || r.top >= box.bottom - 1) continue;
        const cells = [...row.querySelectorAll('[role=gridcell]')].map(c => c.textContent);
        rows.push({record: Number(row.getAttribute('aria-rowindex')) - 1, cells,
                   whole: r.top >= head.bottom - 1 && r.bottom <= box.bottom + 1,
                   loading: row.classList.contains('loading')});
      }
      return rows;""")


def settled(driver):
    rows = shown_rows(driver)
    return rows if rows and not any(r["loading"] for r in rows) else None


def shown_cell(driver, row, column):
    """The text of a cell among the rows in view once they have arrived, or
    None while they have not (a table being read again shows fewer)."""
    rows = settled(driver)
    if not rows or len(rows) <= row or len(rows[row]["cells"]) <= column:
        return None
    return rows[row]["cells"][column]


def status(driver):
    return driver.find_element(By.ID, "status").text


def rows_fetched(driver):
    """How many records the page asked the server for, by the requests it made."""
    return js(driver, """
      let n = 0;
      for (const e of performance.getEntriesByType('resource')) {
        const url = new URL(e.name);
        if (url.pathname.endsWith('/rows')) n += Number(url.searchParams.get('limit') || 0);
      }
      return n;""")


class Session:
    def __init__(self, big_records=20000):
        self.folder = make_folder(big_records)
        self.downloads = os.path.join(WORK, "downloads")
        os.makedirs(self.downloads)
        self.server = None
        self.driver = None

    def __enter__(self):
        try:
            self.server = Server(self.folder)
            self.driver = browser(self.downloads)
            self.driver.get(self.server.url)
        except BaseException:
            self.close()
            raise
        return self

    def close(self):
        """Ends the browser and the server; why the server did not end well."""
        trouble = None
        if self.driver is not None:
            try:
                self.driver.quit()
            except Exception as err:  # the browser is gone already: nothing to end
                print("browser quit:", err, file=sys.stderr)
            self.driver = None
        if self.server is not None:
            trouble = self.server.stop()
            self.server = None
        # Whatever is left of the browser goes with its driver's group.
        for pid in GROUPS:
            kill_group(pid)
        return trouble

    def __exit__(self, kind, value, trace):
        if kind is not None and self.driver is not None:
            try:
                screenshot(self.driver, CASE + "-failed")
            except Exception:
                pass
            if self.server is not None:
                print("server stderr:\n" + self.server.stderr(), file=sys.stderr)
        trouble = self.close()
        if trouble and kind is None:
            raise Failure(trouble)
        if trouble:
            print(trouble, file=sys.stderr)
        return False

    def path(self, name):
        return os.path.join(self.folder, name)


# ---- the cases ----

def case_table():
    """The list with the verdicts, a database of 20,000 records scrolled to
    its end, a jump, the keys; the address loses its token."""
    with Session() as s:
        d = s.driver
        wait(d, lambda d: "token=" not in d.current_url, "the token gone from the address")
        wait(d, lambda d: len(listed(d)) == 5, "five databases in the list")
        verdicts = dict(js(d, "return [...document.querySelectorAll('#databases button')]"
                              ".map(b => [b.dataset.name, b.querySelector('.verdict').textContent])"))
        if verdicts != {"BIG": "sound", "CLASSES": "problems", "DAMAGED": "problems",
                        MARKUP: "sound", "SAMPLE": "sound"}:
            raise Failure("verdicts in the list: %r" % verdicts)
        pick(d, "BIG")
        rows = export_rows(s.path("BIG.DBA"))
        header = [h.text.split("\n")[0] for h in
                  d.find_elements(By.CSS_SELECTOR, "#grid-header-row [role=columnheader]")][1:]
        if header != rows[0]:
            raise Failure("the header %r is not the export's %r" % (header, rows[0]))
        if d.find_element(By.ID, "grid").get_attribute("aria-rowcount") != "20001":
            raise Failure("aria-rowcount is not 20,000 records and the header")
        first = settled(d)
        if [r["cells"] for r in first[:3]] != rows[1:4] or first[0]["record"] != 1:
            raise Failure("the first rows %r are not the export's" % first[:3])
        screenshot(d, "table")

        # Scrolled to the end: the last record, with only a few windows fetched.
        js(d, "const g = document.getElementById('grid'); g.scrollTop = g.scrollHeight;")
        last = wait(d, lambda d: (settled(d) or [{}])[-1].get("record") == 20000 and settled(d),
                    "the last record at the bottom")
        if last[-1]["cells"] != rows[-1] or not last[-1]["whole"]:
            raise Failure("the last row %r is not the export's last %r" % (last[-1], rows[-1]))
        if len(d.find_elements(By.CSS_SELECTOR, "#grid-window [role=row]")) > 100:
            raise Failure("the page holds a row element for every record")
        if rows_fetched(d) > 2000:
            raise Failure("%d records fetched to show two screens" % rows_fetched(d))
        screenshot(d, "table-end")

        # A jump puts the record at the top.
        box = d.find_element(By.ID, "jump-to")
        box.send_keys("12345", Keys.ENTER)
        at = wait(d, lambda d: (settled(d) or [{}])[0].get("record") == 12345 and settled(d),
                  "record 12,345 at the top")
        if at[0]["cells"] != rows[12345]:
            raise Failure("record 12,345 shows %r, the export %r" % (at[0]["cells"], rows[12345]))

        # Keys move the active record; Ctrl+End goes to the last.
        grid = d.find_element(By.ID, "grid")
        grid.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        active = js(d, "const c = document.getElementById(document.getElementById('grid')"
                    ".getAttribute('aria-activedescendant')); return c && c.parentElement"
                    ".getAttribute('aria-rowindex');")
        if active != str(12347 + 1):
            raise Failure("two presses down from record 12,345 made row %r active" % active)
        grid.send_keys(Keys.CONTROL, Keys.END)
        wait(d, lambda d: (settled(d) or [{}])[-1].get("record") == 20000, "Ctrl+End")

        # Rescan shows a database added to the folder and drops one removed.
        for ext in (".DBA", ".dbm"):
            shutil.copy(s.path("SAMPLE" + ext), s.path("EXTRA" + ext))
            os.remove(s.path("DAMAGED" + ext))
        d.find_element(By.ID, "rescan").click()
        wait(d, lambda d: listed(d) == ["BIG", "CLASSES", "EXTRA", MARKUP, "SAMPLE"],
             "the list after a rescan")
        wait(d, lambda d: status(d) == "5 databases", "the open database read again")

        # The table grows while it is shown: a rescan reads it again, where
        # it was, and it scrolls to the new last record.
        subprocess.run([MAKE_TABLES, s.folder, "123456"], check=True, capture_output=True)
        grown = export_rows(s.path("BIG.DBA"))
        d.find_element(By.ID, "rescan").click()
        wait(d, lambda d: d.find_element(By.ID, "grid").get_attribute("aria-rowcount") ==
             "123457", "the count of the grown table")
        # Read again where it was: the rows of the place it had, once they
        # have arrived (on a loaded machine the first frame may show none).
        wait(d, lambda d: (settled(d) or [{}])[-1].get("record") == 20000,
             "the table read again where it was (its last row record 20,000)")

        def scrolled_to_grown_end(d):
            js(d, "const g = document.getElementById('grid'); g.scrollTop = g.scrollHeight;")
            rows = settled(d)
            return rows if rows and rows[-1]["record"] == 123456 else None
        last = wait(d, scrolled_to_grown_end, "the last of the records added")
        if last[-1]["cells"] != grown[-1]:
            raise Failure("the new last row %r is not the export's %r" %
                          (last[-1]["cells"], grown[-1]))
        if not last[-1]["whole"] or js(d, "return document.querySelector("
                                          "'#grid-window [role=row]:not([hidden]) .rowhead')"
                                          ".scrollWidth <= document.querySelector("
                                          "'#grid-window .rowhead').clientWidth") is not True:
            raise Failure("record 123,456 does not fit its row")


def case_million():
    """A million records: taller than a browser lets an element be, so the
    scroll range is scaled; its end, its middle and a jump still land."""
    with Session(big_records=1000000) as s:
        d = s.driver
        pick(d, "BIG")
        height = js(d, "return document.getElementById('grid-body').offsetHeight")
        if height >= 1000000 * 24 or height < 100000:
            raise Failure("the body is %d px high for a million records" % height)
        js(d, "const g = document.getElementById('grid'); g.scrollTop = g.scrollHeight;")
        last = wait(d, lambda d: (settled(d) or [{}])[-1].get("record") == 1000000 and settled(d),
                    "the last of a million records")
        if last[-1]["cells"][:2] != ["R999999", "999999"]:
            raise Failure("the last row is %r" % last[-1])
        js(d, "const g = document.getElementById('grid');"
              "g.scrollTop = (g.scrollHeight - g.clientHeight) / 2;")
        middle = wait(d, settled, "the middle of the table")
        if abs(middle[0]["record"] - 500000) > 50:
            raise Failure("half way down shows record %d" % middle[0]["record"])
        # Records after a deleted one: record n holds R(n-1), the export's count.
        record = middle[0]["record"]
        if middle[0]["cells"][0] != "R%d" % (record - 1):
            raise Failure("record %d shows %r" % (record, middle[0]["cells"]))
        d.find_element(By.ID, "jump-to").send_keys("777777", Keys.ENTER)
        at = wait(d, lambda d: (settled(d) or [{}])[0].get("record") == 777777 and settled(d),
                  "record 777,777 at the top")
        if at[0]["cells"][0] != "R777776":
            raise Failure("record 777,777 shows %r" % at[0]["cells"])
        # The wheel moves by records where the range is scaled: 240 pixels
        # are ten records, not the thirty a pixel of the scaled range holds.
        ActionChains(d).scroll_from_origin(ScrollOrigin.from_element(
            d.find_element(By.ID, "grid-body")), 0, 240).perform()
        wheeled = wait(d, lambda d: (settled(d) or [{}])[0].get("record", 777777) != 777777 and
                       settled(d), "the table after the wheel")
        if wheeled[0]["record"] != 777787:
            raise Failure("240 pixels of the wheel put record %d at the top, not 777,787" %
                          wheeled[0]["record"])
        # A line down by the keys from there moves one record, not thousands.
        grid = d.find_element(By.ID, "grid")
        grid.click()
        rows = js(d, "return document.querySelectorAll('#grid-window [role=row]').length")
        for _ in range(rows):
            grid.send_keys(Keys.ARROW_DOWN)
        moved = wait(d, settled, "the table after moving down")
        if not 777787 < moved[0]["record"] < 777787 + 2 * rows:
            raise Failure("moving down %d lines put record %d at the top" %
                          (rows, moved[0]["record"]))
        if rows_fetched(d) > 5000:
            raise Failure("%d records fetched" % rows_fetched(d))


def find(driver, column, mode, text):
    Select(driver.find_element(By.ID, "find-column")).select_by_visible_text(column)
    Select(driver.find_element(By.ID, "find-mode")).select_by_value(mode)
    box = driver.find_element(By.ID, "find-text")
    box.clear()
    box.send_keys(text)
    before = status(driver)
    driver.find_element(By.ID, "find-next").click()
    return wait(driver, lambda d: status(d) != before and "Finding" not in status(d) and
                status(d), "the find's answer")


def found(driver):
    """The record and the text of the cell a find marked, once in view."""
    return js(driver, """
      const cell = document.querySelector('#grid-window .cell.found');
      if (!cell || cell.parentElement.classList.contains('loading')) return null;
      return [Number(cell.parentElement.getAttribute('aria-rowindex')) - 1, cell.textContent];""")


def case_find():
    """Finds by the server: equals and contains, the next one, case, none."""
    with Session() as s:
        d = s.driver
        pick(d, "BIG")
        # Deleted records before every thousandth: R15000 is record 15,001.
        find(d, "NAME", "equals", "R15000")
        at = wait(d, found, "the cell found")
        if at != [15001, "R15000"]:
            raise Failure("equals R15000 marked %r" % at)
        if settled(d)[0]["record"] != 15001:
            raise Failure("the record found is not at the top")
        find(d, "NAME", "contains", "R1999")
        at = wait(d, found, "the next")
        if at != [19991, "R19990"]:
            raise Failure("contains R1999 after record 15,001 marked %r" % at)
        # Once found, the next find goes on past it.
        d.find_element(By.ID, "find-next").click()
        wait(d, lambda d: "19,992" in status(d), "the next R1999")
        if wait(d, found, "the next R1999") != [19992, "R19991"]:
            raise Failure("the next 'R1999' is not record 19,992: %r" % found(d))
        # Equals is the whole value; a new text is looked for from the
        # active record on, to the end.
        d.find_element(By.ID, "jump-to").send_keys("2000", Keys.ENTER)
        wait(d, lambda d: (settled(d) or [{}])[0].get("record") == 2000, "record 2,000")
        find(d, "CITY", "equals", "Paris")
        if "not found" not in status(d):
            raise Failure("equals Paris found %r: %s" % (found(d), status(d)))
        find(d, "CITY", "equals", "paris, fr")
        if "not found" not in status(d):
            raise Failure("equals 'paris, fr' found %r when case counts" % found(d))
        d.find_element(By.ID, "find-case").click()
        find(d, "CITY", "equals", "paris, fr")
        at = wait(d, found, "Paris, FR")
        if at != [2000, "Paris, FR"]:
            raise Failure("'paris, fr' ignoring case from record 2,000 marked %r" % at)
        d.find_element(By.ID, "find-next").click()
        wait(d, lambda d: "2,003" in status(d), "the next Paris")
        if wait(d, found, "the next Paris") != [2003, "Paris, FR"]:
            raise Failure("the next 'Paris, FR' is not record 2,003: %r" % found(d))
        screenshot(d, "find")


def downloaded(directory, suffix):
    done = [f for f in os.listdir(directory) if f.endswith(suffix)]
    partial = [f for f in os.listdir(directory) if f.endswith(".crdownload")]
    return done[0] if len(done) == 1 and not partial else None


def download(s, name, label, suffix):
    d = s.driver
    pick(d, name)
    Select(d.find_element(By.ID, "download-format")).select_by_visible_text(label)
    for f in os.listdir(s.downloads):
        os.remove(os.path.join(s.downloads, f))
    d.find_element(By.ID, "download-link").click()
    got = wait(d, lambda d: downloaded(s.downloads, suffix), name + " downloaded as " + label)
    with open(os.path.join(s.downloads, got), "rb") as f:
        return f.read()


def case_download():
    """CSV downloads carry the bytes of `zuved export`, deleted records left
    out; the code page chosen on the page goes with them."""
    with Session() as s:
        sample = download(s, "SAMPLE", "CSV", ".csv")
        if sample != export(s.path("SAMPLE.DBA")):
            raise Failure("SAMPLE's CSV download differs from zuved export:\n%r" % sample)
        if b"Old Record" in sample:
            raise Failure("the deleted record was downloaded")
        big = download(s, "BIG", "CSV", ".csv")
        if big != export(s.path("BIG.DBA")):
            raise Failure("BIG's CSV download differs from zuved export")
        # Read again in another code page: the table and the download follow it.
        d = s.driver
        pick(d, "SAMPLE")
        page = d.find_element(By.ID, "encoding")
        page.clear()
        page.send_keys("cp866", Keys.ENTER)
        want = export(s.path("SAMPLE.DBA"), "--encoding", "cp866")
        if want == sample:
            raise Failure("the sample reads the same in cp866: no test of the choice")
        city = list(csv.reader(io.StringIO(want.decode(), newline="")))[2][1]
        wait(d, lambda d: shown_cell(d, 1, 1) == city, "the text read in cp866, " + city)
        got = download(s, "SAMPLE", "JSON", ".json")
        if got != export(s.path("SAMPLE.DBA"), "--encoding", "cp866", "-f", "json"):
            raise Failure("the cp866 JSON download differs from zuved export:\n%r" % got)
        got = download(s, "SAMPLE", "SQL for PostgreSQL", ".sql")
        if got != export(s.path("SAMPLE.DBA"), "--encoding", "cp866", "-f", "sql",
                         "--dialect", "postgres"):
            raise Failure("the PostgreSQL download differs from zuved export:\n%r" % got)


def case_damaged():
    """A database whose reading falls short says so as the command would, and
    shows the records before the damage."""
    with Session() as s:
        d = s.driver
        pick(d, "DAMAGED")
        notices = wait(d, lambda d: d.find_element(By.ID, "notices").text, "a notice")
        if "damaged record at offset 24" not in notices:
            raise Failure("the notice %r does not tell of the damaged record" % notices)
        rows = [r["cells"] for r in settled(d)]
        if rows != [["first", "Red"], ["second", "Green"]]:
            raise Failure("the rows shown are %r" % rows)
        d.find_element(By.ID, "check-details").click()
        summary = d.find_element(By.ID, "check-summary").text
        if "problems" not in summary:
            raise Failure("the check summary is %r" % summary)
        screenshot(d, "damaged")


def case_lenient():
    """A database the filter refuses says why; read leniently, its records,
    the warning and the download are the command's with --lenient."""
    with Session() as s:
        d = s.driver
        click_database(d, "CLASSES")
        notices = wait(d, lambda d: d.find_element(By.ID, "notices").text, "the refusal")
        if "--lenient reads it anyway" not in notices:
            raise Failure("the refusal shown is %r" % notices)
        if shown_rows(d):
            raise Failure("records shown of a database that was refused")
        d.find_element(By.ID, "lenient").click()
        d.find_element(By.CSS_SELECTOR, "#reading button[type=submit]").click()
        path = s.path("CLASSES.DBA")
        want = list(csv.reader(io.StringIO(export(path, "--lenient").decode(), newline="")))
        rows = wait(d, lambda d: settled(d), "the records read leniently")
        if [r["cells"] for r in rows] != want[1:]:
            raise Failure("the lenient rows %r are not the export's %r" %
                          ([r["cells"] for r in rows], want[1:]))
        notices = d.find_element(By.ID, "notices").text
        if "read leniently" not in notices:
            raise Failure("no warning of the lenient read: %r" % notices)
        screenshot(d, "lenient")
        Select(d.find_element(By.ID, "download-format")).select_by_visible_text("CSV")
        d.find_element(By.ID, "download-link").click()
        got = wait(d, lambda d: downloaded(s.downloads, ".csv"), "the lenient download")
        with open(os.path.join(s.downloads, got), "rb") as f:
            if f.read() != export(path, "--lenient"):
                raise Failure("the lenient download differs from zuved export --lenient")


def case_markup():
    """Values, names and choices that are markup show as text and run nothing."""
    with Session() as s:
        d = s.driver
        pick(d, MARKUP)
        title = d.title
        cells = [r["cells"] for r in settled(d)]
        want = export_rows(s.path(MARKUP + ".DBA"))
        if cells != want[1:]:
            raise Failure("the rows shown %r are not the export's %r" % (cells, want[1:]))
        if d.find_elements(By.CSS_SELECTOR, "#injected, #grid img, #grid script, #grid b, "
                           "#columns i, #columns b, #databases b, #database-title b"):
            raise Failure("a value became an element of the page")
        d.find_element(By.ID, "columns-details").click()
        columns = d.find_element(By.ID, "columns").text
        if "Note <b>x</b>" not in columns or "<i>a</i>, &amp;" not in columns:
            raise Failure("the columns are shown as %r" % columns)
        if d.title != title or title == "run":
            raise Failure("a value ran as a script")


def case_phone():
    """On a phone-sized window the page fits its width and the table scrolls."""
    with Session() as s:
        d = s.driver
        viewport(d, 390, 844, mobile=True)
        pick(d, "SAMPLE")
        width = js(d, "return document.documentElement.scrollWidth")
        if width > 390:
            raise Failure("the page is %d px wide on a 390 px window" % width)
        grid = d.find_element(By.ID, "grid").rect
        if grid["width"] > 390 or grid["height"] < 200:
            raise Failure("the table is %r on a phone" % grid)
        screenshot(d, "phone")
        js(d, "document.getElementById('grid').scrollIntoView()")
        if not settled(d):
            raise Failure("no records in view once the table is scrolled to")
        screenshot(d, "phone-table")


def case_cookie():
    """Once the page has been opened with the token, the cookie carries on:
    a reload of the address without the token still reads the databases."""
    with Session() as s:
        d = s.driver
        wait(d, lambda d: "token=" not in d.current_url, "the token gone from the address")
        d.refresh()
        wait(d, lambda d: len(listed(d)) == 5, "the databases after a reload")
        pick(d, "SAMPLE")


if __name__ == "__main__":
    timer = threading.Timer(DEADLINE, past_deadline)
    timer.daemon = True
    timer.start()
    clear_screenshots()
    try:
        globals()["case_" + CASE]()
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
    print("ok; screenshots in", SHOTS)
