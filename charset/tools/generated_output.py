"""Writing a generator's output, or checking it against the file (the --check mode)."""

import sys


def write_or_check(path, text, check, program, source):
    """Writes text to path when it changed; with check, writes nothing and answers 1 when the
    file differs (source names what the text is made from, for the message). Returns the exit
    status."""
    current = path.read_text(encoding="utf-8") if path.exists() else None
    if current == text:
        return 0
    if check:
        print(f"{program}: {path} differs from what a run over {source} writes; run "
              f"{program}.py without --check and review the change", file=sys.stderr)
        return 1
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")
    return 0
