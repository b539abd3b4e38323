"""End-to-end harness: X display, window manager, private D-Bus, fixture web origin."""
import sys

# python3-gi installs for Debian's interpreter; a python3 from elsewhere on PATH
# (pyenv, venv) of the same minor version can still load it.
try:
    import gi
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
else:
    del gi
