# Type stubs of zuved.dask.
import os
from typing import Literal, Optional, Sequence, Union

import dask.dataframe

_Path = Union[str, os.PathLike[str]]

def read_dataframe(paths: Union[_Path, Sequence[_Path]], *,
                   columns: Optional[Sequence[str]] = ..., union: bool = ...,
                   include_path_column: Union[bool, str] = ...,
                   on_damaged: Literal["raise", "stop"] = ..., blocksize: Union[int, str] = ...,
                   encoding: str = ..., dates: Literal["iso", "text"] = ...,
                   date_order: Literal["mdy", "dmy", "ymd"] = ..., century_pivot: int = ...,
                   invalid_dates: Literal["raise", "nat"] = ..., threads: Optional[int] = ...,
                   lenient: bool = ...) -> dask.dataframe.DataFrame: ...
