#!/usr/bin/env python3
"""Writes the manual page and the bash completion of kelvobackup-cli from the
program's own --help output, so that neither can differ from the program.

CliDocs.py CLI VERSION MAN_PAGE COMPLETION
"""
import os
import re
import subprocess
import sys

PROGRAM = "kelvobackup-cli"
ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")
VALUE_TYPE = re.compile(r"^[A-Z]+(?::(\S+))?$")


def help_text(cli, path):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    done = subprocess.run([cli, *path, "--help"], capture_output=True, text=True, env=env)
    if done.returncode != 0 or not done.stdout.strip():
        sys.exit(f"{cli} {' '.join(path)} --help failed: {done.stderr}")
    return done.stdout


def parse(text):
    """Description, usage, sections (title -> entries) and free paragraphs."""
    lines = text.rstrip("\n").split("\n")
    command = {"description": lines[0], "usage": "", "sections": [], "notes": []}
    section = None
    for line in lines[1:]:
        if line.startswith("Usage: "):
            command["usage"] = line[len("Usage: "):]
            section = None
        elif re.match(r"^[A-Z][A-Za-z]*:$", line):
            section = (line[:-1], [])
            command["sections"].append(section)
        elif section is not None and line.startswith("  "):
            match = ENTRY.match(line)
            if match and not line.startswith("   "):
                section[1].append([match.group(1), match.group(2) or ""])
            elif section[1]:
                section[1][-1][1] = (section[1][-1][1] + " " + line.strip()).strip()
        elif line.strip():
            section = None
            command["notes"].append(line.strip())
    return command


def walk(cli, path=()):
    """Every command below the program, the program first."""
    command = parse(help_text(cli, list(path)))
    command["path"] = list(path)
    commands = [command]
    for title, entries in command["sections"]:
        if title == "Subcommands":
            for head, _ in entries:
                commands += walk(cli, (*path, head.split()[0]))
    return commands


def option_names(head):
    words = head.split()
    names = [name for name in words[0].split(",") if name.startswith("-")]
    kind = words[1] if len(words) > 1 else ""
    match = VALUE_TYPE.match(kind)
    choices = []
    if match and match.group(1) and match.group(1).startswith("{"):
        choices = match.group(1).strip("{}").split(",")
    return names, bool(match), choices


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def man_page(commands, version):
    top = commands[0]
    out = [f'.TH KELVOBACKUP\\-CLI 1 "" "{PROGRAM} {version}" "User Commands"',
           ".SH NAME", f"{PROGRAM} \\- {roff(top['description'])}",
           ".SH SYNOPSIS", f".B {PROGRAM}", roff(top["usage"].split(" ", 1)[1])]
    for command in commands:
        if command["path"]:
            out += [f'.SS "{roff(" ".join([PROGRAM, *command["path"]]))}"',
                    roff(command["description"]) + ".", ".PP",
                    f"Usage: \\fB{roff(command['usage'])}\\fR"]
        else:
            out += [".SH DESCRIPTION", roff(command["description"]) + "."]
        for title, entries in command["sections"]:
            out += [".PP", f"\\fI{roff(title)}:\\fR"]
            if not any(text for _, text in entries):  # examples: lines as they are
                out += [".RS", ".nf", *(roff(head) for head, _ in entries), ".fi", ".RE"]
                continue
            for head, text in entries:
                out += [".TP", f"\\fB{roff(head)}\\fR", roff(text)]
        for note in command["notes"]:
            out += [".PP", roff(note)]
        if not command["path"]:
            out.append(".SH COMMANDS")
    return "\n".join(out) + "\n"


def completion(commands):
    subs, opts, valued, choices, tasked = {}, {}, set(), {}, {}
    for command in commands:
        key = " ".join(["cli", *command["path"]])  # bash keys may not be empty
        for title, entries in command["sections"]:
            # Commands whose first positional is a task: how many task names it takes.
            if title == "Positionals" and entries and entries[0][0].split()[0] == "task":
                tasked[key] = 99 if "..." in entries[0][0].split() else 1
            if title == "Subcommands":
                subs[key] = " ".join(head.split()[0] for head, _ in entries)
            if title == "Options":
                names_here = []
                for head, _ in entries:
                    names, takes_value, values = option_names(head)
                    names_here += names
                    for name in names:
                        if takes_value:
                            valued.add(f"{key}|{name}")
                        if values:
                            choices[f"{key}|{name}"] = " ".join(values)
                opts[key] = " ".join(names_here)

    def table(name, entries):
        body = "".join(f'\n        ["{k}"]="{v}"' for k, v in sorted(entries.items()))
        return f"    local -A {name}=({body}\n    )\n"

    return ("# bash completion for kelvobackup-cli; generated from its --help output.\n"
            "_kelvobackup_cli() {\n"
            "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
            + table("subs", subs) + table("opts", opts)
            + table("valued", {k: 1 for k in valued}) + table("choices", choices)
            + table("tasked", tasked) +
            '    local path=cli i word positionals=0 home=()\n'
            "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
            "        word=${COMP_WORDS[i]}\n"
            '        if [[ $word == --home ]]; then home=(--home "${COMP_WORDS[i+1]}"); fi\n'
            '        if [[ -n ${valued["$path|$word"]-} ]]; then ((i++)); continue; fi\n'
            '        if [[ " ${subs["$path"]-} " == *" $word "* ]]; then\n'
            '            path="$path $word"; positionals=0\n'
            "        elif [[ $word != -* ]]; then\n"
            "            ((positionals++))\n"
            "        fi\n"
            "    done\n"
            '    if [[ -n ${valued["$path|$prev"]-} ]]; then\n'
            '        if [[ -n ${choices["$path|$prev"]-} ]]; then\n'
            '            COMPREPLY=($(compgen -W "${choices["$path|$prev"]-}" -- "$cur"))\n'
            "        else\n"
            "            compopt -o filenames 2>/dev/null\n"
            '            COMPREPLY=($(compgen -f -- "$cur"))\n'
            "        fi\n"
            "        return\n"
            "    fi\n"
            "    if [[ $cur == -* ]]; then\n"
            '        COMPREPLY=($(compgen -W "${opts["$path"]-}" -- "$cur"))\n'
            '    elif ((positionals < ${tasked["$path"]-0})); then\n'
            "        # Names are data: matched here, never expanded as compgen -W would.\n"
            "        local name\n"
            "        while IFS= read -r name; do\n"
            '            [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf \'%q\' "$name")")\n'
            '        done < <("${COMP_WORDS[0]}" "${home[@]}" list 2>/dev/null | tail -n +2 | cut -f1)\n'
            '    elif [[ -n ${subs["$path"]-} ]]; then\n'
            '        COMPREPLY=($(compgen -W "${subs["$path"]-}" -- "$cur"))\n'
            "    else\n"
            "        compopt -o filenames 2>/dev/null\n"
            '        COMPREPLY=($(compgen -f -- "$cur"))\n'
            "    fi\n"
            "}\n"
            f"complete -F _kelvobackup_cli {PROGRAM}\n")


def main():
    cli, version, man_file, completion_file = sys.argv[1:5]
    commands = walk(cli)
    with open(man_file, "w", encoding="utf-8") as out:
        out.write(man_page(commands, version))
    with open(completion_file, "w", encoding="utf-8") as out:
        out.write(completion(commands))


if __name__ == "__main__":
    main()
