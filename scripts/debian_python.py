"""Usage: import debian_python, from a Python helper of scripts/ (it is imported, not run)

The helpers draw with Debian's matplotlib (python3-matplotlib, which scripts/deps.sh installs),
and only Debian's own /usr/bin/python3 loads Debian's Python packages: a python3 found first on
PATH (pyenv's, a virtual environment's) may have none. need() lets any python3 start a helper:
when the modules cannot be imported, it runs the helper again, with the same arguments, under
/usr/bin/python3; where that cannot import them either, it ends naming what is missing and the
interpreter to use.
"""
import importlib.util
import os
import sys

DEBIAN_PYTHON = "/usr/bin/python3"
# Set in the helper run again, so that it refuses instead of starting itself once more.
AGAIN = "CLOTH_DEBIAN_PYTHON"


def need(*modules):
    missing = [m for m in modules if importlib.util.find_spec(m) is None]
    if not missing:
        return
    if os.environ.get(AGAIN) != "1" and os.access(DEBIAN_PYTHON, os.X_OK):
        os.environ[AGAIN] = "1"
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, sys.argv[0], *sys.argv[1:]])
    sys.exit(f"{os.path.basename(sys.argv[0])}: {sys.executable} cannot import "
             f"{', '.join(missing)}; install Debian's python3-matplotlib (scripts/deps.sh does) "
             f"and run it with {DEBIAN_PYTHON}")


if __name__ == "__main__":
    print(__doc__.rstrip())
    sys.exit(0 if sys.argv[1:] == ["--help"] else 2)
