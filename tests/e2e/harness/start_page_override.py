"""Stores an address under the start page's override key, in the program's own page storage."""
from pathlib import Path

from . import config

_SEEDER = Path(__file__).resolve().parent / "seed_local_storage.py"


def store_override(session, value):
    """Writes `value` under "harrowmint-desktop.app-url" of the local origin, through WebKit."""
    data = Path(session.data_home) / config.APP_ID / "webkit"
    cache = Path(session.cache_home) / config.APP_ID / "webkit"
    session.run(["/usr/bin/python3", str(_SEEDER), str(data), str(cache), value], timeout=60)
