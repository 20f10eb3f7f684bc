"""The exceptions of zuved: one class for each kind of failure."""


class Error(Exception):
    """Base of every zuved error. ``path`` names the file concerned (it may
    be empty for errors of the filter library)."""

    def __init__(self, message, path=""):
        super().__init__(message)
        self.path = path

    def __reduce__(self):
        # Pickled with its path, as a worker process sends it back.
        return type(self), (str(self), self.path)


class FilterError(Error):
    """The filter library cannot be used."""


class FilterNotLoadableError(FilterError):
    """The filter library cannot be loaded."""


class NotTheFilterError(FilterError):
    """The library loaded is not the "DataEase 4.x" filter."""


class OpenError(Error):
    """A database cannot be opened."""


class CannotOpenFileError(OpenError):
    """The definition file cannot be opened or read."""


class DefinitionEmptyError(OpenError):
    """The definition file is empty or its header cannot be read."""


class NotDataEaseError(OpenError):
    """Not a "DataEase 4.x" definition file, or its field table is damaged."""


class NoDataFileError(OpenError):
    """No data file beside the definition file."""


class UnknownOpenResultError(OpenError):
    """The filter gave an open result it never documents."""


class OutOfMemoryError(Error):
    """The filter could not allocate what a document needs."""


class DamagedRecordError(Error):
    """A record failed part-way, or the data file shrank while it was read;
    nothing after that point was read."""


class DatabaseChangedError(Error):
    """The database changed since it was opened: a later open of it (a
    reading thread, a piece, a Dask partition) found another definition
    file or data file. ``reason`` says what moved, in the host library's
    word: "definition-changed", "data-file-replaced", "data-file-grown",
    "data-file-cut", "data-file-rewritten" or "data-file-gone"."""

    def __init__(self, message, path="", reason=""):
        super().__init__(message, path)
        self.reason = reason

    def __reduce__(self):
        return type(self), (str(self), self.path, self.reason)


class InvalidDateError(Error):
    """Dates or times that are not calendar dates or times of the day, with
    ``invalid_dates="raise"``."""
