#!/usr/bin/env python3
"""Every relative link of README.md and docs/*.md must lead somewhere: to a
file that exists and, for a #anchor into a Markdown page, to one of its
headings, named as GitHub names them.

Usage: check_doc_links.py ROOT   (the source tree, or an installed doc folder)
"""
import re
import sys
from pathlib import Path

# [text](target) and ![alt](target), an optional "title" after the target;
# the text may run over several lines.
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
# A code span ends at its closing backticks, within its paragraph.
CODE_SPAN = re.compile(r"(`+)(?:(?!\n\s*\n).)*?\1", re.S)
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[a-z][a-z0-9+.-]*:", re.I)  # http:, mailto: and the like


def outside_code_blocks(text):
    """The page's lines, those of fenced and indented code blocks as empty
    lines, so that line numbers stay as they are."""
    fence = None
    for line in text.splitlines():
        marker = re.match(r"^\s*(```|~~~)", line)
        if fence:
            if marker and marker.group(1) == fence:
                fence = None
            yield ""
        elif marker:
            fence = marker.group(1)
            yield ""
        elif line.startswith(("    ", "\t")):
            yield ""
        else:
            yield line


def anchor(heading):
    """GitHub's anchor of a heading: its text without markup, lower case,
    punctuation other than '-' and '_' dropped, blanks as '-'."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link keeps its text
    text = re.sub(r"<[^>]+>", "", text).strip().lower()
    text = "".join(ch for ch in text if ch.isalnum() or ch in " -_")
    return text.replace(" ", "-")


def heading_anchors(page):
    """The anchors of a page; a repeated heading gets -1, -2, ... appended."""
    seen = {}
    for line in outside_code_blocks(page.read_text(encoding="utf-8")):
        m = HEADING.match(line)
        if m:
            base = anchor(m.group(1))
            n = seen.get(base, 0)
            seen[base] = n + 1
            yield base if n == 0 else f"{base}-{n}"


def links(page):
    """(line number, target) of every link outside code."""
    prose = "\n".join(outside_code_blocks(page.read_text(encoding="utf-8")))
    prose = CODE_SPAN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), prose)
    for m in LINK.finditer(prose):
        yield prose.count("\n", 0, m.start()) + 1, m.group(1)


def broken_links(root):
    problems = []
    for page in [root / "README.md"] + sorted((root / "docs").glob("*.md")):
        if not page.is_file():
            problems.append(f"{page}: missing")
            continue
        for number, target in links(page):
            if SCHEME.match(target):
                continue
            path, _, fragment = target.partition("#")
            dest = (page.parent / path).resolve() if path else page
            where = f"{page.relative_to(root)}:{number}: {target}"
            if not dest.exists():
                problems.append(f"{where}: no such file")
            elif fragment and dest.suffix == ".md" and fragment not in set(heading_anchors(dest)):
                problems.append(f"{where}: no heading #{fragment}")
    return problems


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    problems = broken_links(Path(sys.argv[1]).resolve())
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
