"""The checks of the arguments every public function shares: each one of
the wrong type or out of range is refused by name, never taken as
something near it nor met by the extension."""

import codecs
import os

from ._zuved import load_code_page

WORD = 2**32 - 1  # positions and counts are 32-bit words


def choice(name, value, allowed):
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    if value not in allowed:
        raise ValueError(f"{name} must be " + " or ".join(f'"{a}"' for a in allowed))
    return value


def whole(name, value, lowest, highest=None):
    """A whole number in [lowest, highest]: an int (or an integer type such
    as numpy's), never a bool, a float or a text."""
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    value = value.__index__()
    if value < lowest or (highest is not None and value > highest):
        bound = f"at least {lowest}" if highest is None else f"from {lowest} to {highest}"
        raise ValueError(f"{name} must be {bound}, not {value}")
    return value


def count(name, value):
    """None, or a count of records."""
    return None if value is None else whole(name, value, 0, 2**64 - 1)


def text(name, value):
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    return value


def path(name, value):
    """A file's path as a str or os.PathLike (bytes too), refused when it
    holds a NUL: the operating system would read it only up to the NUL, a
    file other than the one named."""
    try:
        value = os.fspath(value)
    except TypeError:
        raise TypeError(f"{name} must be a str or os.PathLike, not "
                        f"{type(value).__name__}") from None
    if ("\0" if isinstance(value, str) else b"\0") in value:
        raise ValueError(f"{name}: {value!r} holds a NUL character, which no file name can")
    return value


def flag(name, value):
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return value


def columns(value, name="columns"):
    """None, or a list of column names; a single name is refused, so that
    "Customer" is never read as the columns "C", "u", ..."""
    if value is None:
        return None
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be a list of column names, not a single "
                        f"{type(value).__name__} (write [{value!r}] for one column)")
    try:
        names = list(value)
    except TypeError:
        raise TypeError(f"{name} must be a list of column names, not "
                        f"{type(value).__name__}") from None
    for c in names:
        text(f"each of {name}", c)
    return names


def one_of(first, second, values):
    """The one of two keywords that name the same thing that was given."""
    a, b = values
    if a is not None and b is not None:
        raise TypeError(f"give {first} or {second}, not both")
    return a if a is not None else b


def code_page(encoding):
    """The code page's name for the host library: "raw", a name iconv knows
    ("cp865", "IBM865"), or one of Python's codec names for a single-byte
    code page ("latin-1" is "iso8859-1"). Anything else is refused with
    the reason (not a single-byte page, no such page)."""
    text("encoding", encoding)
    if encoding == "raw":
        return encoding
    try:
        python_name = codecs.lookup(encoding).name
    except LookupError:
        python_name = None
    if python_name is None or python_name == encoding:
        load_code_page(encoding)
        return encoding
    try:
        load_code_page(python_name)
        return python_name
    except ValueError as by_pythons_name:
        try:
            load_code_page(encoding)  # iconv knows the page by the name given
            return encoding
        except ValueError:
            raise by_pythons_name from None
