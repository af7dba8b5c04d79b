#!/usr/bin/env python3
"""Write a program's manual page from its --help, so that the two cannot differ.

Usage:
    python3 tools/make_man_page.py PROGRAM SUMMARY OUTPUT.1 [SEE_ALSO]...

PROGRAM --help gives the description, the usage, the options and, after
them, the paragraphs "Exit status:", "Environment:", "Files:" and
"Examples:". Every command listed under "Subcommands:" gets its own
subsection from PROGRAM COMMAND --help. PROGRAM --version gives the version
for the page's footer.
"""

import os
import re
import subprocess
import sys

SECTION_HEADINGS = {"Environment": "ENVIRONMENT", "Files": "FILES", "Examples": "EXAMPLES"}


def help_text(*command):
    # The program may be an instrumented build: its stderr is not ours to judge.
    env = dict(os.environ, COLUMNS="200")
    done = subprocess.run(command, capture_output=True, text=True, env=env, check=True)
    return done.stdout


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text, flags=re.M)


def entries(lines):
    """Two-column blocks ("  TERM   text", the text maybe on indented lines below)."""
    result = []
    for line in lines:
        if not line.strip():
            continue
        if re.match(r"^ {2}\S", line):
            term, _, text = re.split(r"( {2,}|$)", line.strip(), maxsplit=1)
            result.append([term, text.strip()])
        elif result:
            result[-1][1] = (result[-1][1] + " " + line.strip()).strip()
    return result


def blocks(text):
    """The help split at its headings: (heading or None, lines)."""
    parts = [(None, [])]
    for line in text.splitlines():
        heading = re.match(r"^(Usage|Options|Subcommands|Exit status|Environment|Files|Examples):(.*)$", line)
        if heading:
            parts.append((heading.group(1), [heading.group(2).strip()] if heading.group(2).strip() else []))
        else:
            parts[-1][1].append(line)
    return parts


def definition_list(items):
    out = []
    for term, text in items:
        out += [".TP", "\\fB" + roff(term) + "\\fR", roff(text)]
    return out


def paragraph(lines):
    return roff(" ".join(line.strip() for line in lines if line.strip()))


def page(program, summary, see_also):
    name = os.path.basename(program)
    version = help_text(program, "--version").split()[-1]
    parts = blocks(help_text(program, "--help"))
    out = [f'.TH {name.upper()} 1 "" "{name} {version}" "User Commands"',
           ".SH NAME", f"{roff(name)} \\- {roff(summary)}", ".SH SYNOPSIS"]
    usage = [lines for heading, lines in parts if heading == "Usage"]
    commands = [term for heading, lines in parts if heading == "Subcommands"
                for term, _ in entries(lines)]
    helps = {command: blocks(help_text(program, command, "--help")) for command in commands}
    synopsis = [usage[0][0] if usage else name]
    synopsis += [lines[0] for command in commands for heading, lines in helps[command]
                 if heading == "Usage"]
    out += [".nf"] + [roff(line) for line in synopsis] + [".fi"]
    # The description is the text before the usage line and after it.
    description = [line for heading, lines in parts if heading is None for line in lines]
    description += usage[0][1:] if usage else []
    out.append(".SH DESCRIPTION")
    for text in "\n".join(description).split("\n\n"):
        if text.strip():
            out += [".PP", paragraph(text.splitlines())]
    for heading, lines in parts:
        if heading == "Options":
            out += [".SH OPTIONS"] + definition_list(entries(lines))
        elif heading == "Exit status":
            out += [".SH EXIT STATUS", paragraph(lines)]
        elif heading == "Examples":
            out += [".SH EXAMPLES", ".nf"] + [roff(line.strip()) for line in lines if line.strip()]
            out += [".fi"]
        elif heading in SECTION_HEADINGS:
            out += [".SH " + SECTION_HEADINGS[heading]] + definition_list(entries(lines))
    if commands:
        # The commands go right after the program's own options.
        at = out.index(".SH EXIT STATUS") if ".SH EXIT STATUS" in out else len(out)
        section = [".SH COMMANDS"]
        for command in commands:
            sub = helps[command]
            section += [".SS " + roff(command), paragraph(sub[0][1])]
            for heading, lines in sub:
                if heading == "Usage":
                    section += [".PP", ".nf", "\\fB" + roff(lines[0]) + "\\fR", ".fi"]
                elif heading == "Options":
                    section += definition_list(entries(lines))
        out[at:at] = section
    if see_also:
        out += [".SH SEE ALSO", ",\n".join(f"\\fB{roff(page)}\\fR(1)" for page in see_also)]
    out.append("")
    return "\n".join(out)


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    program, summary, output = argv[1:4]
    text = page(program, summary, argv[4:])
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
