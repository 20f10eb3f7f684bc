#!/usr/bin/python3
"""zuved serve over HTTP: each test class starts the real binary on a free
port (the first line of its standard output gives the address and token)
and stops it when done, whatever the tests found.

Environment: ZUVED (the binary), ZUVED_SERVE_TABLES (what make_serve_tables
wrote)."""
import http.client
import io
import json
import os
import re
import selectors
import shutil
import signal
import subprocess
import tempfile
import unittest
import urllib.parse
import zipfile

ZUVED = os.environ["ZUVED"]
TABLES = os.environ["ZUVED_SERVE_TABLES"]
NO_HOST = object()  # a request without a Host header
TOTAL = 20000  # the live records of LIVE.DBA
FORMATS = ["csv", "tsv", "json", "ndjson", "markdown", "sql", "sqlite", "xlsx"]


class Server:
    """zuved serve ARGS..., running until stop()."""

    def __init__(self, *args):
        # Its log goes to a file: a pipe nobody reads would stop it once full.
        self.log = tempfile.TemporaryFile()
        self.process = subprocess.Popen([ZUVED, "serve", *args], stdout=subprocess.PIPE,
                                        stderr=self.log)
        try:
            line = self._first_line(20)
            url = urllib.parse.urlsplit(line)
            self.host, self.port = url.hostname, url.port
            self.token = urllib.parse.parse_qs(url.query)["token"][0]
        except Exception:
            self.stop()
            raise

    def _first_line(self, seconds):
        with selectors.DefaultSelector() as sel:
            sel.register(self.process.stdout, selectors.EVENT_READ)
            if not sel.select(seconds):
                raise AssertionError("zuved serve printed no address in %d s" % seconds)
        line = self.process.stdout.readline().decode()
        if not line:
            self.log.seek(0)
            raise AssertionError("zuved serve ended: " + self.log.read().decode())
        return line.strip()

    def stop(self, sig=signal.SIGTERM):
        """Signals the server; its exit code once it ended (killed after 20 s)."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            code = self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            code = "hung"
        self.process.stdout.close()
        self.log.seek(0)
        self.stderr = self.log.read().decode(errors="replace")
        self.log.close()
        return code

    def get(self, path, token=True, host=None, headers=None, method="GET"):
        """(status, headers, body bytes) of one request; `token` adds ?token=."""
        if token:
            path += ("&" if "?" in path else "?") + "token=" + self.token
        conn = http.client.HTTPConnection(self.host, self.port, timeout=60)
        try:
            conn.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            if host is not NO_HOST:
                conn.putheader("Host", "%s:%d" % (self.host, self.port) if host is None else host)
            for k, v in (headers or {}).items():
                conn.putheader(k, v)
            conn.endheaders()
            answer = conn.getresponse()
            return answer.status, answer.headers, answer.read()
        finally:
            conn.close()

    def json(self, path, **kw):
        status, _, body = self.get(path, **kw)
        if status != 200:
            raise AssertionError("%s: %d %s" % (path, status, body[:300]))
        return json.loads(body, parse_float=str)


def export_bytes(*args):
    """What zuved export writes for ARGS..., through a file for every format."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out")
        subprocess.run([ZUVED, "export", "-q", *args, "-o", out], check=True,
                       stderr=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()


def workbook_parts(data):
    """A workbook's files by name, the times it was made and saved left out."""
    with zipfile.ZipFile(io.BytesIO(data)) as book:
        parts = {name: book.read(name) for name in book.namelist()}
    parts["docProps/core.xml"] = re.sub(rb"<dcterms:(created|modified)[^<]*</dcterms:\1>", b"",
                                        parts["docProps/core.xml"])
    return parts


class ServerTest(unittest.TestCase):
    """A server over the tables, for the class's tests."""
    args = (TABLES,)

    @classmethod
    def setUpClass(cls):
        cls.server = Server(*cls.args)

    @classmethod
    def tearDownClass(cls):
        # Stopped cleanly, whatever the tests found (a sanitizer's report
        # at the end is a failure too).
        code = cls.server.stop()
        if code != 0:
            raise AssertionError("zuved serve exited %s:\n%s" % (code, cls.server.stderr))


class GuardTest(ServerTest):
    def test_no_or_wrong_token_is_refused(self):
        for path in ["/", "/app.js", "/api/databases", "/api/databases/LIVE/rows"]:
            with self.subTest(path=path):
                self.assertEqual(self.server.get(path, token=False)[0], 403)
                self.assertEqual(self.server.get(path + "?token=" + "0" * 64, token=False)[0], 403)
                self.assertEqual(self.server.get(
                    path, token=False,
                    headers={"Cookie": "zuved_token_%d=%s" % (self.server.port, "1" * 64)})[0], 403)

    def test_token_sets_a_strict_httponly_cookie_that_then_works(self):
        status, headers, _ = self.server.get("/")
        self.assertEqual(status, 200)
        cookie = headers["Set-Cookie"]
        name_value = cookie.split(";")[0]
        self.assertEqual(name_value, "zuved_token_%d=%s" % (self.server.port, self.server.token))
        attributes = [a.strip() for a in cookie.split(";")[1:]]
        self.assertIn("HttpOnly", attributes)
        self.assertIn("SameSite=Strict", attributes)
        status, _, body = self.server.get("/api/databases", token=False,
                                          headers={"Cookie": "a=b; " + name_value})
        self.assertEqual(status, 200, body)
        # The cookie of a server on another port is not this one's.
        other = "zuved_token_%d=%s" % (self.server.port + 1, self.server.token)
        self.assertEqual(self.server.get("/api/databases", token=False,
                                         headers={"Cookie": other})[0], 403)

    def test_foreign_host_is_refused(self):
        port = self.server.port
        for host in ["evil.example:%d" % port, "evil.example", "127.0.0.1.evil.example:%d" % port,
                     "127.0.0.1:%d" % (port + 1), "", "127.0.0.1", NO_HOST,
                     "10.1.2.3:%d" % port, "[fe80::1]:%d" % port, "127.0.0.1:%d:%d" % (port, port)]:
            with self.subTest(host=host):
                self.assertEqual(self.server.get("/api/databases", host=host)[0], 403)
        for host in ["localhost:%d" % port, "127.0.0.1:%d" % port, "[::1]:%d" % port]:
            with self.subTest(host=host):
                self.assertEqual(self.server.get("/api/databases", host=host)[0], 200)

    def test_only_reads(self):
        status, _, body = self.server.get("/api/databases", method="POST")
        self.assertEqual(status, 405)
        self.assertIn("error", json.loads(body))

    def test_no_cors_and_a_policy_without_inline_script(self):
        status, headers, _ = self.server.get("/api/databases", headers={"Origin": "http://x.example"})
        self.assertEqual(status, 200)
        self.assertFalse([h for h in headers if h.lower().startswith("access-control-")])
        status, headers, body = self.server.get("/")
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("text/html"))
        policy = headers["Content-Security-Policy"]
        self.assertIn("script-src 'self'", policy)
        self.assertNotIn("unsafe-inline", policy)
        self.assertIn(b"/app.js", body)
        status, headers, _ = self.server.get("/app.js")
        self.assertEqual((status, headers["Content-Type"].split(";")[0]), (200, "text/javascript"))


class NamesTest(ServerTest):
    def test_dot_dot_and_encoded_variants_are_not_found(self):
        for path in ["/api/databases/..", "/api/databases/%2e%2e", "/api/databases/%2E%2E/rows",
                     "/api/databases/..%2F..%2Fetc%2Fpasswd", "/api/databases/LIVE%2F..",
                     "/api/databases/sub%2FDAMAGED", "/api/databases/%2Ftmp%2FLIVE",
                     "/api/databases/../databases/LIVE", "/../../etc/passwd",
                     "/%2e%2e/%2e%2e/etc/passwd", "/api/databases/LIVE.DBA", "/index.html/..",
                     "/api/databases/live"]:
            with self.subTest(path=path):
                status, headers, body = self.server.get(path)
                self.assertEqual(status, 404, body[:200])
                if path.startswith("/api/"):
                    self.assertEqual(json.loads(body)["status"], 404)

    def test_bad_parameters_are_refused(self):
        for path in ["/api/databases/LIVE/rows?offset=-1", "/api/databases/LIVE/rows?offset=x",
                     "/api/databases/LIVE/rows?color=red", "/api/databases/LIVE?encoding=utf-16",
                     "/api/databases/LIVE/find?column=NOPE&value=x",
                     "/api/databases/LIVE/find?column=NAME&value=x&op=like",
                     "/api/databases/LIVE/export?format=json&delimiter=%3B",
                     "/api/databases/LIVE/export?format=pdf",
                     "/api/databases/LIVE/export?columns=NOPE",
                     "/api/databases/LIVE/export?output=%2Ftmp%2Fx"]:
            with self.subTest(path=path):
                status, _, body = self.server.get(path)
                self.assertEqual(status, 400, body[:200])
                self.assertTrue(json.loads(body)["error"])


class ListAndInfoTest(ServerTest):
    def test_list(self):
        listed = self.server.json("/api/databases")
        self.assertEqual([(d["name"], d["definition"], d["records"], d["verdict"]) for d in listed],
                         [("LIVE", "LIVE.DBA", TOTAL, "sound"),
                          ("DAMAGED", "sub/DAMAGED.DBA", 2, "problems"),
                          ("LATER", "sub/LATER.DBA", 1, "problems"),
                          ("live_2", "sub/live.DBA", 2, "sound")])
        self.assertEqual(listed[2]["error"],
                         'sub/LATER.DBA: field 2 "MORE" has field class 7 (0x07); '
                         'this reader reads field classes 0 to 4')
        self.assertEqual(listed[0]["columns"], 5)

    def test_info_gives_columns_roles_and_choices(self):
        info = self.server.json("/api/databases/LIVE")
        self.assertEqual(info["records"], TOTAL)
        self.assertIsNone(info["error"])
        self.assertIsNone(info["shortfall"])
        self.assertEqual([(c["name"], c["role"]) for c in info["columns"]],
                         [("NAME", "text"), ("N", "integer"), ("PRICE", "float"),
                          ("STATUS", "choice"), ("DAY", "date")])
        self.assertEqual(info["columns"][3]["choices"], ["Active", "On hold", "Closed"])
        self.assertEqual(info["columns"][2]["decimals"], 2)
        self.assertEqual(info["check"]["verdict"], "sound")

    def test_info_of_a_damaged_database_gives_the_exports_shortfall(self):
        info = self.server.json("/api/databases/DAMAGED")
        self.assertEqual((info["records"], info["end"], info["verdict"]), (2, "damaged", "problems"))
        with tempfile.TemporaryDirectory() as tmp:
            run = subprocess.run([ZUVED, "export", "-q", os.path.join(TABLES, "sub", "DAMAGED.DBA"),
                                  "-o", os.path.join(tmp, "x.csv")], capture_output=True, text=True)
        self.assertEqual(run.returncode, 3)
        # The command's words, the database named as listed.
        words = run.stderr.splitlines()[0].split(": ", 2)[2].split("; ")[0].replace(TABLES + "/", "")
        self.assertIn(words, info["shortfall"])
        self.assertTrue(info["shortfall"].startswith("sub/DAMAGED.DBA: "))
        self.assertNotIn(TABLES, info["shortfall"])
        self.assertIn(" of sub/DAMAGED.dbm", info["shortfall"])


    def test_lenient_is_a_parameter(self):
        refused = self.server.json("/api/databases/LATER")
        self.assertTrue(refused["error"].startswith("sub/LATER.DBA: field 2"), refused["error"])
        self.assertIn("--lenient reads it anyway", refused["error"])
        self.assertEqual((refused["records"], refused["columns"]), (0, []))
        self.assertEqual(self.server.get("/api/databases/LATER/rows")[0], 409)
        self.assertEqual(self.server.get("/api/databases/LATER/export")[0], 409)
        opened = self.server.json("/api/databases/LATER?lenient=1")
        self.assertIsNone(opened["error"])
        self.assertEqual(opened["records"], 1)
        self.assertTrue(any("class" in w for w in opened["warnings"]), opened["warnings"])
        page = self.server.json("/api/databases/LATER/rows?lenient=1")
        self.assertEqual(page["rows"], [["later", "file"]])
        status, _, body = self.server.get("/api/databases/LATER/export?lenient=1")
        self.assertEqual((status, body), (200, export_bytes(
            "--lenient", os.path.join(TABLES, "sub", "LATER.DBA"))))

    def test_check_names_no_path_outside_the_folder(self):
        info = self.server.json("/api/databases/DAMAGED")
        self.assertEqual(info["check"]["data"]["path"], "sub/DAMAGED.dbm")


class RowsTest(ServerTest):
    def rows(self, offset, limit, **params):
        query = urllib.parse.urlencode(dict(offset=offset, limit=limit, **params))
        return self.server.json("/api/databases/LIVE/rows?" + query)

    def test_offsets_count_live_records_across_index_blocks(self):
        for offset, limit, expected in [(0, 3, [0, 1, 2]), (250, 10, list(range(250, 260))),
                                        (255, 3, [255, 256, 257]), (511, 2, [511, 512]),
                                        (TOTAL - 2, 10, [TOTAL - 2, TOTAL - 1]), (TOTAL, 10, []), (10**12, 1, [])]:
            with self.subTest(offset=offset):
                page = self.rows(offset, limit)
                self.assertEqual((page["offset"], page["total"]), (offset, TOTAL))
                self.assertEqual([r[1] for r in page["rows"]], expected)
                self.assertEqual(page["columns"], ["NAME", "N", "PRICE", "STATUS", "DAY"])

    def test_limit_is_capped(self):
        self.assertEqual(len(self.rows(0, 5000)["rows"]), 1000)

    def test_values_are_the_json_exports(self):
        exported = json.loads(export_bytes("-f", "json", os.path.join(TABLES, "LIVE.DBA")),
                              parse_float=str)
        served = []
        for offset in range(0, TOTAL, 1000):
            served += self.rows(offset, 1000)["rows"]
        self.assertEqual(served, [list(o.values()) for o in exported])
        # The half that rounds, NaN as null, a choice, a date as delivered.
        self.assertEqual(served[1][2], "0.13")
        self.assertIsNone(served[99][2])
        self.assertEqual(served[4][0], "Zürich R4")

    def test_names_are_the_json_exports_in_every_code_page(self):
        db = os.path.join(TABLES, "sub", "live.DBA")
        for encoding, name in [("cp437", "WÄRT"), ("cp850", "WÄRT"), ("raw", "W\x8eRT")]:
            with self.subTest(encoding=encoding):
                page = self.server.json("/api/databases/live_2/rows?encoding=" + encoding)
                info = self.server.json("/api/databases/live_2?encoding=" + encoding)
                exported = json.loads(export_bytes("-f", "json", "--encoding", encoding, db))
                self.assertEqual(page["columns"], [name])
                self.assertEqual(page["columns"], list(exported[0].keys()))
                self.assertEqual([c["name"] for c in info["columns"]], [name])

    def test_code_page_is_a_parameter(self):
        self.assertEqual(self.rows(4, 1, encoding="raw")["rows"][0][0], "Z\x81rich R4")
        self.assertEqual(self.rows(4, 1, encoding="cp437")["rows"][0][0], "Zürich R4")


class FindTest(ServerTest):
    def find(self, **params):
        return self.server.json("/api/databases/LIVE/find?" + urllib.parse.urlencode(params))

    def test_find(self):
        for params, offset in [(dict(column="NAME", value="Zürich"), 4),
                               (dict(column="NAME", value="Zürich", **{"from": 5}), 9),
                               (dict(column="NAME", value="R7", op="equals"), 7),
                               (dict(column="NAME", value="r7", op="equals", **{"ignore-case": 1}), 7),
                               (dict(column="NAME", value="R59", **{"from": 300}), 590),
                               (dict(column="STATUS", value="Closed", op="equals", **{"from": 300}), 302),
                               (dict(column="N", value=str(TOTAL - 1), op="equals"), TOTAL - 1),
                               (dict(column="NAME", value="nowhere"), None)]:
            with self.subTest(params=params):
                found = self.find(**params)
                self.assertEqual(found["offset"], offset)
                self.assertEqual(found["searched"], TOTAL if offset is None else offset)


class ExportTest(ServerTest):
    def test_every_format_is_the_commands_bytes(self):
        db = os.path.join(TABLES, "LIVE.DBA")
        for fmt in FORMATS:
            with self.subTest(format=fmt):
                # As a browser asks: the bytes come uncompressed all the same.
                status, headers, body = self.server.get(
                    "/api/databases/LIVE/export?format=" + fmt,
                    headers={"Accept-Encoding": "gzip, deflate, br"})
                self.assertEqual(status, 200)
                self.assertNotIn("Content-Encoding", headers)
                expected = export_bytes("-f", fmt, db)
                if fmt == "xlsx":
                    # A workbook holds the time it was made: the same bytes
                    # but for that.
                    body, expected = workbook_parts(body), workbook_parts(expected)
                self.assertEqual(body, expected)
                self.assertTrue(headers["Content-Disposition"].startswith("attachment;"))
                self.assertEqual(headers["Transfer-Encoding"], "chunked")

    def test_options_are_the_commands(self):
        db = os.path.join(TABLES, "LIVE.DBA")
        for query, args in [
                ("format=csv&delimiter=%3B&columns=N,NAME&no-header=1&limit=7",
                 ["--delimiter", ";", "--columns", "N,NAME", "--no-header", "--limit", "7"]),
                ("format=json&dates=iso&date-order=dmy&exact=1&encoding=raw",
                 ["-f", "json", "--dates", "iso", "--date-order", "dmy", "--exact",
                  "--encoding", "raw"]),
                ("format=sql&dialect=postgres&table=T&if-exists=replace",
                 ["-f", "sql", "--dialect", "postgres", "--table", "T", "--if-exists", "replace"])]:
            with self.subTest(query=query):
                status, _, body = self.server.get("/api/databases/LIVE/export?" + query)
                self.assertEqual(status, 200)
                self.assertEqual(body, export_bytes(*args, db))

    def test_a_short_export_never_looks_complete(self):
        with self.assertRaises(http.client.IncompleteRead):
            self.server.get("/api/databases/DAMAGED/export?format=csv")
        # The server goes on answering.
        self.assertEqual(self.server.get("/api/databases")[0], 200)


class LinksTest(unittest.TestCase):
    """Links that lead out of the folder are not served; those within it are."""

    def test_links_out_of_the_folder(self):
        with tempfile.TemporaryDirectory() as tmp:
            inside, outside = os.path.join(tmp, "in"), os.path.join(tmp, "out")
            os.makedirs(inside)
            os.makedirs(outside)
            for name in ["LIVE.DBA", "LIVE.dbm"]:
                shutil.copy(os.path.join(TABLES, name), outside)
                shutil.copy(os.path.join(TABLES, name), inside)
            # A definition file that leads out, and one whose data file does.
            os.symlink(os.path.join(outside, "LIVE.DBA"), os.path.join(inside, "OUT.DBA"))
            os.symlink(os.path.join(outside, "LIVE.dbm"), os.path.join(inside, "OUT.dbm"))
            shutil.copy(os.path.join(TABLES, "LIVE.DBA"), os.path.join(inside, "DATA.DBA"))
            os.symlink(os.path.join(outside, "LIVE.dbm"), os.path.join(inside, "DATA.dbm"))
            # A link within the folder is fine.
            os.symlink("LIVE.DBA", os.path.join(inside, "SAME.DBA"))
            os.symlink("LIVE.dbm", os.path.join(inside, "SAME.dbm"))
            # A folder that is a link out is not walked.
            os.symlink(outside, os.path.join(inside, "elsewhere"))
            server = Server(inside)
            try:
                names = [d["name"] for d in server.json("/api/databases")]
                self.assertEqual(names, ["LIVE", "SAME"])
                for name in ["OUT", "DATA"]:
                    for what in ["", "/rows", "/export"]:
                        self.assertEqual(server.get("/api/databases/" + name + what)[0], 404)
                self.assertEqual(server.json("/api/databases/SAME/rows")["total"], TOTAL)
                # A link made to lead out after the listing is refused too.
                os.remove(os.path.join(inside, "SAME.dbm"))
                os.symlink(os.path.join(outside, "LIVE.dbm"), os.path.join(inside, "SAME.dbm"))
                self.assertEqual(server.get("/api/databases/SAME/rows")[0], 404)
            finally:
                server.stop()


class ChangeTest(unittest.TestCase):
    def test_a_changed_database_is_read_again(self):
        with tempfile.TemporaryDirectory() as tmp:
            def put(source, dbm):
                # Written in place, as a program saving the database would.
                for src, dst in [(source + ".DBA", "X.DBA"), (source + dbm, "X.dbm")]:
                    with open(src, "rb") as f, open(os.path.join(tmp, dst), "r+b" if os.path.exists(
                            os.path.join(tmp, dst)) else "wb") as out:
                        out.truncate(0)
                        out.write(f.read())
            put(os.path.join(TABLES, "LIVE"), ".dbm")
            server = Server(tmp)
            try:
                self.assertEqual(server.json("/api/databases")[0]["records"], TOTAL)
                self.assertEqual(server.json("/api/databases/X/rows?limit=1")["total"], TOTAL)
                put(os.path.join(TABLES, "sub", "live"), ".dbm")
                page = server.json("/api/databases/X/rows")
                self.assertEqual((page["columns"], page["rows"], page["total"]),
                                 (["WÄRT"], [["one"], ["two"]], 2))
                self.assertEqual(server.json("/api/databases")[0]["records"], 2)
                # A database added since the list is found by its name.
                shutil.copy(os.path.join(TABLES, "sub", "live.DBA"), os.path.join(tmp, "NEW.DBA"))
                shutil.copy(os.path.join(TABLES, "sub", "live.dbm"), os.path.join(tmp, "NEW.dbm"))
                self.assertEqual(server.json("/api/databases/NEW/rows")["total"], 2)
            finally:
                self.assertEqual(server.stop(), 0)


class BindTest(unittest.TestCase):
    def test_a_wildcard_address_takes_addresses_not_names_and_is_warned_of(self):
        server = Server(TABLES, "--bind", "0.0.0.0")
        try:
            self.assertEqual(server.host, "127.0.0.1")  # the address to open here
            port = server.port
            for host, status in [("10.1.2.3:%d" % port, 200), ("127.0.0.1:%d" % port, 200),
                                 ("evil.example:%d" % port, 403), ("10.1.2.3", 403)]:
                with self.subTest(host=host):
                    self.assertEqual(server.get("/api/databases", host=host)[0], status)
        finally:
            self.assertEqual(server.stop(), 0)
        self.assertIn("anyone who reaches", server.stderr)


class StopTest(unittest.TestCase):
    def test_sigterm_and_sigint_stop_it_with_exit_0(self):
        for sig in [signal.SIGTERM, signal.SIGINT]:
            with self.subTest(signal=sig):
                server = Server(TABLES)
                try:
                    self.assertEqual(server.get("/api/databases/LIVE/rows")[0], 200)
                finally:
                    self.assertEqual(server.stop(sig), 0)

    def test_stops_with_connections_open(self):
        server = Server(TABLES)
        idle = http.client.HTTPConnection(server.host, server.port, timeout=30)
        unread = http.client.HTTPConnection(server.host, server.port, timeout=30)
        try:
            idle.request("GET", "/api/databases?token=" + server.token)
            idle.getresponse().read()  # kept alive, asking nothing more
            unread.request("GET", "/api/databases/LIVE/export?format=json&token=" + server.token)
            unread.getresponse()  # its body never read
        finally:
            self.assertEqual(server.stop(), 0)
            idle.close()
            unread.close()

    def test_address_and_refusals(self):
        server = Server(TABLES, "--port", "0")
        try:
            self.assertEqual(server.host, "127.0.0.1")
            self.assertGreaterEqual(len(server.token), 32)
        finally:
            server.stop()
        run = subprocess.run([ZUVED, "serve", os.path.join(TABLES, "nowhere")],
                             capture_output=True, text=True, timeout=20)
        self.assertEqual(run.returncode, 1)
        self.assertIn("nowhere", run.stderr)


if __name__ == "__main__":
    unittest.main()
