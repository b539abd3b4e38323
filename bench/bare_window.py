#!/usr/bin/env python3
"""A bare WebKitGTK window: one web view, nothing else. The baseline the benchmarks compare with.

Usage: python3 bench/bare_window.py URL [--compositing default|never]
"""
import argparse

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("--compositing", choices=("default", "never"), default="default",
                        help="the web view's hardware-acceleration policy")
    args = parser.parse_args()
    view = WebKit2.WebView()
    if args.compositing == "never":
        view.get_settings().set_hardware_acceleration_policy(
            WebKit2.HardwareAccelerationPolicy.NEVER)
    window = Gtk.Window(title="bare")
    window.set_default_size(1024, 768)
    window.connect("destroy", Gtk.main_quit)
    window.add(view)
    window.show_all()
    view.load_uri(args.url)
    Gtk.main()


if __name__ == "__main__":
    main()
