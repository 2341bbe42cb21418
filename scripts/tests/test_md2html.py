"""scripts/md2html.py: the user guide's Markdown as one HTML page, its pictures included."""
import importlib.machinery
import importlib.util
import os
import re
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader("md2html", os.path.join(HERE, "..", "md2html.py"))
_spec = importlib.util.spec_from_loader("md2html", _loader)
md2html = importlib.util.module_from_spec(_spec)
_loader.exec_module(md2html)

GUIDE = os.path.join(HERE, "..", "..", "docs", "user-guide.md")


class Md2HtmlTest(unittest.TestCase):
    CASES = [
        ("![The Hex view](hex-view.png)", '<img src="hex-view.png" alt="The Hex view">'),
        ("see `a<b>` here", "<code>a&lt;b&gt;</code>"),
        ("**bold** and *soft*", "<strong>bold</strong> and <em>soft</em>"),
        # only a plain file name beside the page becomes a picture
        ("![x](../etc/passwd.png)", "![x](../etc/passwd.png)"),
    ]

    def test_inline_forms(self):
        for text, expected in self.CASES:
            with self.subTest(text=text):
                self.assertIn(expected, md2html.inline(text))

    def test_every_picture_the_guide_names_exists_in_docs(self):
        with open(GUIDE, encoding="utf-8") as f:
            names = re.findall(r"!\[[^\]]*\]\(([^)]+)\)", f.read())
        self.assertGreaterEqual(len(names), 5)
        for name in names:
            with self.subTest(picture=name):
                self.assertTrue(os.path.isfile(os.path.join(HERE, "..", "..", "docs", name)))


if __name__ == "__main__":
    unittest.main()
