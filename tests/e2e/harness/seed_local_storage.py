"""Seeds the start page's local storage as a developer would, from a page of the local origin.

Usage: seed_local_storage.py BASE_DATA_DIR BASE_CACHE_DIR VALUE (run on the test desktop)."""
import gi, sys
gi.require_version("Gtk", "3.0"); gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2, GLib, Gio
base, cache, value = sys.argv[1], sys.argv[2], sys.argv[3]
dm = WebKit2.WebsiteDataManager(base_data_directory=base, base_cache_directory=cache)
ctx = WebKit2.WebContext.new_with_website_data_manager(dm)
page = ("<script>localStorage.setItem('harrowmint-desktop.app-url', %s);document.title='seeded'</script>" % repr(value)).encode()
def serve(req):
    req.finish(Gio.MemoryInputStream.new_from_data(page), len(page), "text/html")
ctx.register_uri_scheme("harrowmint", serve)
sm = ctx.get_security_manager(); sm.register_uri_scheme_as_local("harrowmint"); sm.register_uri_scheme_as_secure("harrowmint")
v = WebKit2.WebView(web_context=ctx)
w = Gtk.Window(); w.add(v); w.show_all()
def titled(*_):
    if v.get_title() == "seeded":
        GLib.timeout_add(500, Gtk.main_quit)
v.connect("notify::title", titled)
v.load_uri("harrowmint://localhost/index.html")
GLib.timeout_add(20000, Gtk.main_quit)
Gtk.main()
