"""Web views draw without compositing where the GL is a software renderer, as under Xvfb."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.case import ProgramTestCase  # noqa: E402

# True only while the engine composites: it then offers 3D transforms to the page.
COMPOSITING_SCRIPT = ("await __e2e.report('compositing', true, "
                      "matchMedia('(-webkit-transform-3d)').matches);")


class RenderingTest(ProgramTestCase):
    def test_software_gl_takes_the_non_compositing_path(self):
        self.server.set_page_script("/desktop-auth", COMPOSITING_SCRIPT)
        prog = self.launch()
        report = self.server.wait_for_report("compositing", 30)
        self.assertIs(report.value, False,
                      "the main window composites on a software renderer\n" + prog.output_tail())


if __name__ == "__main__":
    unittest.main()
