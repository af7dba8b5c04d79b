"""The fenced code blocks of a Markdown document, as the docs test runs them
(see test_code_blocks.py for what each info string means)."""

import re
from dataclasses import dataclass, field
from pathlib import Path

import pytest

RUN = {"python", "sh", "bash"}
LISTINGS = {"text", "csv", "json", "ini", "output"}


@dataclass
class Block:
    document: Path
    source: Path
    line: int
    language: str
    attributes: list[str]
    code: str
    expected: list[str] | None = field(default=None)
    tolerance: float = 0.0

    def where(self):
        return f"{self.document.relative_to(self.source)}:{self.line} ({self.language} block)"

    def attribute(self, name):
        for attribute in self.attributes:
            if attribute == name or attribute.startswith(name + "="):
                return attribute.partition("=")[2] or True
        return None


FENCE = re.compile(r"^(?P<indent>\s*)(?P<fence>`{3,}|~{3,})(?P<info>.*)$")


def blocks_of(document, source):
    """The fenced blocks of a Markdown file, each output block joined to the one before."""
    lines = document.read_text(encoding="utf-8").splitlines()
    blocks, number = [], 0
    while number < len(lines):
        opening = FENCE.match(lines[number])
        number += 1
        if not opening:
            continue
        indent, fence = len(opening["indent"]), opening["fence"]
        info = opening["info"].split()
        start, body = number, []
        while number < len(lines) and not lines[number].strip().startswith(fence):
            text = lines[number]
            body.append(text[indent:] if not text[:indent].strip() else text.lstrip())
            number += 1
        number += 1
        if not info:
            pytest.fail(f"{document.relative_to(source)}:{start}: a fence without an info string; "
                        "give it one of python, sh (run), `<language> illustrative`, "
                        "`<language> file=NAME`, output or text (see tests/docs/test_code_blocks.py)",
                        pytrace=False)
        block = Block(document, source, start, info[0], info[1:], "\n".join(body) + "\n")
        if block.language == "output":
            assert blocks and blocks[-1].language in RUN and blocks[-1].expected is None, \
                f"{block.where()}: an output block must follow a block that runs"
            blocks[-1].expected = body
            blocks[-1].tolerance = float(block.attribute("tolerance") or 0)
        elif block.language not in RUN | LISTINGS:
            pytest.fail(f"{block.where()}: unknown info string '{block.language}'; "
                        f"runnable: {sorted(RUN)}, listings: {sorted(LISTINGS)}", pytrace=False)
        else:
            blocks.append(block)
    return blocks


def runs(block):
    """Whether the docs test runs the block (rather than writing it to a file or only checking its syntax)."""
    return block.language in RUN and not block.attribute("illustrative") and not block.attribute("file")
