"""The package's face: its public names and nothing else, docstrings whose
examples run, and stubs that say what the functions take."""

import ast
import doctest
import inspect
import os

import pytest

import zuved

# The database the docstrings' examples read, as CUST.DBA in the directory
# they run in.
CUST_FIELDS = [
    {"name": "Customer", "type": "text", "dataLen": 16},
    {"name": "Orders", "type": "number", "storage": "integer", "dataLen": 4},
    {"name": "Balance", "type": "number", "storage": "float", "dataLen": 8, "displayLen": 10,
     "decimals": 2},
    {"name": "Since", "type": "date"},
    {"name": "Status", "type": "choice", "choices": ["Active", "On hold", "Closed"]},
]
CUST_ROWS = [["Customer", "Orders", "Balance", "Since", "Status"],
             ["Ada Lovelace", 12, 1520.75, "12/10/85", "Active"],
             ["Blaise Pascal", 3, -42.10, "03/01/98", "On hold"],
             ["Grace Hopper", "", 99.99, "", ""]]

FUNCTIONS = ["read_dataframe", "read_meta", "check", "open", "open_bytes"]
CLASSES = ["Reader", "ChunkReader"]


def test_public_names_are_all_and_only_all():
    assert set(FUNCTIONS + CLASSES) <= set(zuved.__all__)
    for name in zuved.__all__:
        assert hasattr(zuved, name), name
    # Beside them only the modules of the package itself (zuved.errors, and
    # zuved.dask once imported): no module it uses shows through.
    public = {n for n in dir(zuved) if not n.startswith("_")}
    assert public - set(zuved.__all__) <= {"errors", "dask"}
    assert not {"os", "threading", "warnings", "builtins", "json", "codecs"} & set(dir(zuved))
    assert isinstance(zuved.__version__, str)


def public_objects():
    """Each public function, class and method that has a docstring of its own."""
    for name in FUNCTIONS:
        yield name, getattr(zuved, name)
    for cls in CLASSES:
        yield cls, getattr(zuved, cls)
        for name, member in vars(getattr(zuved, cls)).items():
            if not name.startswith("_") and callable(member):
                yield f"{cls}.{name}", member


@pytest.mark.parametrize("name", FUNCTIONS)
def test_the_functions_have_numpydoc_sections(name):
    doc = inspect.getdoc(getattr(zuved, name))
    for section in ("Parameters", "Returns", "Raises", "Examples"):
        assert f"\n{section}\n{'-' * len(section)}\n" in doc, (name, section)


def test_the_docstrings_examples_run(zuved_cli, tmp_path, monkeypatch):
    zuved_cli.make(tmp_path, "CUST", CUST_FIELDS, CUST_ROWS)
    monkeypatch.chdir(tmp_path)
    finder = doctest.DocTestFinder(recurse=False)
    runner = doctest.DocTestRunner()
    examples = {}
    for name, obj in [("zuved", zuved)] + list(public_objects()):
        for test in finder.find(obj, name, globs={"zuved": zuved}):
            runner.run(test)
            examples[name] = len(test.examples)
    assert runner.failures == 0
    for name in ["zuved"] + FUNCTIONS + CLASSES:
        assert examples.get(name), f"{name} has no example"


def stub_functions():
    """The functions and methods of the stubs by name, from their syntax."""
    path = os.path.join(os.path.dirname(zuved.__file__), "__init__.pyi")
    with open(path, encoding="utf-8") as f:
        stub = ast.parse(f.read())
    found = {}
    for node in stub.body:
        if isinstance(node, ast.FunctionDef):
            found[node.name] = node
        elif isinstance(node, ast.ClassDef):
            for member in node.body:
                if isinstance(member, ast.FunctionDef):
                    found[f"{node.name}.{member.name}"] = member
    return found


def stub_signature(node):
    """(name, kind, has a default) of each parameter of a stub."""
    a = node.args
    positional = a.posonlyargs + a.args
    defaults = [False] * (len(positional) - len(a.defaults)) + [True] * len(a.defaults)
    out = [(p.arg, "POSITIONAL_ONLY" if p in a.posonlyargs else "POSITIONAL_OR_KEYWORD", d)
           for p, d in zip(positional, defaults)]
    if a.vararg:
        out.append((a.vararg.arg, "VAR_POSITIONAL", False))
    out += [(p.arg, "KEYWORD_ONLY", d is not None) for p, d in zip(a.kwonlyargs, a.kw_defaults)]
    if a.kwarg:
        out.append((a.kwarg.arg, "VAR_KEYWORD", False))
    return out


def live_signature(obj):
    return [(p.name, p.kind.name, p.default is not inspect.Parameter.empty)
            for p in inspect.signature(obj).parameters.values()]


def test_the_stubs_match_the_signatures():
    stubs = stub_functions()
    names = list(FUNCTIONS)
    for cls in CLASSES:
        for name, member in vars(getattr(zuved, cls)).items():
            if callable(member) and (not name.startswith("_") or name in (
                    "__enter__", "__exit__", "__iter__", "__next__")):
                names.append(f"{cls}.{name}")
    for name in names:
        assert name in stubs, f"{name} has no stub"
        obj = zuved
        for part in name.split("."):
            obj = getattr(obj, part)
        assert stub_signature(stubs[name]) == live_signature(obj), name
    # And nothing is stubbed that the package lacks.
    for name in stubs:
        obj = zuved
        for part in name.split("."):
            obj = getattr(obj, part, None)
        assert obj is not None, f"the stub {name} names nothing"
