"""A time zone that puts the program mid-afternoon, whatever the machine's clock says."""
import time


class Afternoon:
    """`env` gives the program its own time zone, so no reminder window meets midnight."""

    def __init__(self):
        utc = time.gmtime()
        offset = (15 - utc.tm_hour + 12) % 24 - 12
        self.env = {"TZ": f"HMT{-offset:d}"}
        self.local_minutes = ((utc.tm_hour + offset) % 24) * 60 + utc.tm_min
        self.today = time.strftime("%Y-%m-%d", time.gmtime(time.time() + offset * 3600))

    def hh_mm(self, minutes_from_now):
        """The program's local time `minutes_from_now`, as "HH:MM"."""
        m = self.local_minutes + minutes_from_now
        return f"{m // 60:02d}:{m % 60:02d}"
