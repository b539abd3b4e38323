"""Polling with a deadline, for conditions that offer no event to wait on."""
import time

from . import config


def poll(fn, timeout=10.0, interval=0.05, message=None):
    """Return fn()'s first truthy result; raise TimeoutError after `timeout` seconds (scaled by
    config.TIMEOUT_SCALE). A callable `message` is called at the time-out: a program's output
    in it is then what the program wrote until the end of the wait, not before it began."""
    deadline = time.monotonic() + timeout * config.TIMEOUT_SCALE
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = message() if callable(message) else message
            raise TimeoutError(text or f"condition not met within {timeout} s")
        time.sleep(interval)
