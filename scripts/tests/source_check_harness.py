"""What the tests of the source checks share: loading a check script (the scripts have no .py
ending, so they are not importable by name), writing a small tree, and running a table of one-line
files through a check's check_file."""
import importlib.machinery
import importlib.util
import os
import tempfile

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def load_script(file_name):
    """The script scripts/<file_name> as a module."""
    module_name = file_name.replace("-", "_")
    loader = importlib.machinery.SourceFileLoader(module_name, os.path.join(SCRIPTS, file_name))
    spec = importlib.util.spec_from_loader(module_name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def check_line_cases(test, check_file, cases):
    """Each case (file, a line of it, broken?) as the second line of that file in a tree of its
    own: check_file(root, rel) reports it, naming the file and line 2, exactly when it is broken."""
    for rel, line, broken in cases:
        with test.subTest(file=rel, line=line), tempfile.TemporaryDirectory() as root:
            write(root, rel, "// a file\n" + line + "\n")
            problems = check_file(root, rel)
            test.assertEqual(bool(problems), broken, problems)
            if broken:
                test.assertTrue(problems[0].startswith(rel + ":2: "), problems[0])
