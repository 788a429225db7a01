"""Prints the folder under an install prefix where this interpreter finds
packages, for `cmake --install build --prefix PREFIX`.

A folder of the interpreter's own search path under PREFIX/lib comes first
(Debian: /usr -> /usr/lib/python3/dist-packages, /usr/local ->
/usr/local/lib/python3.X/dist-packages), then the user's site folder when
PREFIX is the user's base (~/.local), and otherwise the folder a python3
installed in PREFIX itself searches (a virtual environment or a
--prefix build): PREFIX/lib/python3.X/site-packages.
"""
import os
import site
import sys


def under(folder, prefix):
    relative = os.path.relpath(os.path.realpath(folder), prefix)
    return relative.startswith("lib" + os.sep)


def package_folder(prefix):
    prefix = os.path.realpath(prefix)
    searched = [p for p in sys.path if p.endswith(("site-packages", "dist-packages"))]
    for folder in searched:
        if under(folder, prefix):
            return folder
    if os.path.realpath(site.getuserbase()) == prefix:
        return site.getusersitepackages()
    version = "python%d.%d" % sys.version_info[:2]
    return os.path.join(prefix, "lib", version, "site-packages")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python_site.py PREFIX")
    print(package_folder(sys.argv[1]))
