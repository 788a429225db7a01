"""The guide docs/python.md: its Python blocks run, in order, in a scratch
folder holding the examples, and its plot is written."""
import re

from conftest import EXAMPLES, SOURCE

GUIDE = SOURCE / "docs" / "python.md"
BLOCK = re.compile(r"(<!-- not run[^>]*-->\n)?```python\n(.*?)```", re.S)


def blocks():
    return [code for skip, code in BLOCK.findall(GUIDE.read_text()) if not skip]


def test_the_guides_code_runs_and_draws_its_plot(tmp_path, monkeypatch, capsys):
    (tmp_path / "examples").symlink_to(EXAMPLES)
    monkeypatch.chdir(tmp_path)
    code = blocks()
    assert len(code) >= 8
    namespace = {}
    for number, block in enumerate(code, 1):
        exec(compile(block, "%s, block %d" % (GUIDE.name, number), "exec"), namespace)
    assert (tmp_path / "tank_level.png").stat().st_size > 5000
    printed = capsys.readouterr().out
    assert "residual pressure at 255" in printed and "refused:" in printed and "unknown:" in printed
