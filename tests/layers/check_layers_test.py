# check_layers_test.py - the layer check on small trees of its own: what it
# lets through and what it names as crossing the layers.
#   /usr/bin/python3 -m unittest tests/layers/check_layers_test.py
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check_layers.py")

# The files every tree has: a header of each layer that the cases include.
BASE = {
    "filter/format/database_format.h": "",
    "filter/include/zuved_oza.h": "",
    "host/include/zuved/document.h": '#include "zuved_oza.h"\n#include "database_format.h"\n',
    "host/src/record_assembly.h": '#include "zuved/document.h"\n',
    "host/output/output_buffer.h": '#include "zuved/document.h"\n',
    "host/table/output_table.h": '#include "zuved/document.h"\n',
    "host/writers/writer.h": '#include "output_buffer.h"\n#include "output_table.h"\n',
    "host/cli/commands.h": "",
    "host/sqlite/table_source.h": '#include <vector>\n#include "output_table.h"\n',
    "tests/writers/writers_test.cpp": '#include "commands.h"\n#include "writer.h"\n',
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**BASE, **files}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True,
                              text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def test_a_tree_that_keeps_to_the_layers_passes(self):
        status, out = run({
            "python/src/module.cpp": '#include "zuved/document.h"\n',
            "maker/src/encode.cpp": '#include "database_format.h"\n',
            "host/cli/main.cpp": '#include "writer.h"\n#include "table_source.h"\n',
        })
        self.assertEqual(status, 0, out)

    def test_each_crossing_is_named_with_its_file_line_and_include(self):
        cases = [
            # a library below the writers reading the writers or the command
            ("host/sqlite/record_reader.h", '#include <string>\n#include "writer.h"\n',
             'host/sqlite/record_reader.h:2: "writer.h" is host/writers/writer.h, of the writers'),
            ("host/writers/csv_writer.cpp", '#include "commands.h"\n',
             'host/writers/csv_writer.cpp:1: "commands.h" is host/cli/commands.h, of the command'),
            ("host/output/atomic_file.h", '#include "output_table.h"\n',
             'host/output/atomic_file.h:1: "output_table.h" is host/table/output_table.h'),
            # a path beside the file that climbs into another layer
            ("host/table/sql_table.h", '#include "../writers/writer.h"\n',
             'host/table/sql_table.h:1: "../writers/writer.h" is host/writers/writer.h'),
            # the host library's sources are its own
            ("host/writers/csv_writer.cpp", '#include "../src/record_assembly.h"\n',
             '"../src/record_assembly.h" is host/src/record_assembly.h, of the host library '
             'sources'),
            # an angled name that is a header of the tree
            ("host/src/document.cpp", "#include <output_buffer.h>\n",
             "host/src/document.cpp:1: <output_buffer.h> is host/output/output_buffer.h"),
            # the filter's own files, the format and the maker stay apart from the host
            ("filter/records/loop.cpp", '#include "zuved/document.h"\n',
             'filter/records/loop.cpp:1: "zuved/document.h" is host/include/zuved/document.h'),
            ("filter/format/walk.h", '#include "zuved_oza.h"\n',
             'filter/format/walk.h:1: "zuved_oza.h" is filter/include/zuved_oza.h'),
            ("maker/src/encode.cpp", '#include "zuved/document.h"\n',
             'maker/src/encode.cpp:1: "zuved/document.h" is host/include/zuved/document.h'),
            # Python over the host library alone
            ("python/src/frame_parts.cpp", '#include "database_format.h"\n',
             'python/src/frame_parts.cpp:1: "database_format.h" is '
             'filter/format/database_format.h'),
            # what the check cannot place
            ("host/sqlite/module.cpp", '#include "gone.h"\n',
             'host/sqlite/module.cpp:1: "gone.h" names no file of the tree'),
            ("server/main.cpp", "int main() {}\n", "server/main.cpp: in no layer"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                status, out = run({path: text})
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_a_name_in_two_include_folders_is_refused(self):
        status, out = run({
            "host/writers/names.h": "",
            "host/table/names.h": "",
            "host/sqlite/module.cpp": '#include "names.h"\n',
        })
        self.assertEqual(status, 1, out)
        self.assertIn('host/sqlite/module.cpp:1: "names.h" could be any of', out)
        self.assertIn("host/table/names.h", out)
        self.assertIn("host/writers/names.h", out)

    def test_the_file_beside_comes_first(self):
        # the compiler takes a quoted name beside its file before the include path
        status, out = run({
            "host/writers/names.h": "",
            "host/sqlite/names.h": "",
            "host/sqlite/module.cpp": '#include "names.h"\n',
        })
        self.assertEqual(status, 0, out)


if __name__ == "__main__":
    unittest.main()
