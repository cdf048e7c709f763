#!/usr/bin/env python3
"""The command examples of the README and the manual page work as shown.

Every example that needs no display and no player (--help, --version,
--render-png) is run as a user would paste it, through sh, with `caplumina`
on PATH being the program under test, in a scratch folder that holds the
subtitle files the examples name. The manual page's examples are read from
the page as man renders it, since that is what a user copies.

    doc_examples_test.py CAPLUMINA README.md MAN_PAGE
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

RUNNABLE = re.compile(r"^caplumina (--help|--version|--render-png)\b")
SUBTITLE = """1
00:00:00,500 --> 00:00:05,000
昨晚你去哪儿了？

2
00:00:06,000 --> 00:00:09,000
Where were you last night?
"""


def joined(lines):
    """Shell lines with their backslash continuations joined."""
    out, pending = [], ""
    for line in lines:
        line = line.strip()
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        out.append(pending + line)
        pending = ""
    return out


def readme_examples(path):
    """Commands in the README's code blocks and inline code."""
    text = open(path, encoding="utf-8").read()
    found = []
    for block in re.findall(r"^```[a-z]*\n(.*?)^```", text, re.S | re.M):
        found += joined(block.splitlines())
    found += re.findall(r"`(caplumina [^`]+)`", text)
    return [strip_comment(c) for c in found]


def man_examples(page):
    """Commands of the rendered page's EXAMPLES section."""
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "MANWIDTH": "200"}
    text = subprocess.run(["man", "-l", page], env=env, capture_output=True, text=True,
                          check=True, timeout=60).stdout
    section = re.search(r"^EXAMPLES\n(.*?)^\S", text, re.S | re.M)
    if not section:
        sys.exit("FAIL: the manual page has no EXAMPLES section")
    lines = [l for l in section.group(1).splitlines() if l.strip()]
    commands, i = [], 0
    while i < len(lines):
        if lines[i].strip().startswith("caplumina"):
            block = [lines[i]]
            while block[-1].rstrip().endswith("\\") and i + 1 < len(lines):
                i += 1
                block.append(lines[i])
            commands += joined(block)
        i += 1
    return commands


def strip_comment(command):
    return re.sub(r"\s+#.*$", "", command.strip())


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def run(command, program, work):
    bin_dir = os.path.join(work, "bin")
    env = {
        "PATH": bin_dir + ":/usr/bin:/bin",
        "HOME": os.path.join(work, "home"),
        "XDG_CONFIG_HOME": os.path.join(work, "home", ".config"),
        "XDG_RUNTIME_DIR": os.path.join(work, "run"),
        "LC_ALL": "C.UTF-8",
    }
    # A sanitizer build keeps the options it is run with (suppressions).
    for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    before = set(os.listdir(work))
    r = subprocess.run(["sh", "-c", command], cwd=work, env=env, capture_output=True, text=True,
                       timeout=60)
    problems = []
    if r.returncode != 0:
        problems.append(f"exit status {r.returncode}")
    if r.stderr.strip():
        problems.append("standard error: " + r.stderr.strip())
    option = RUNNABLE.match(command).group(1)
    if option == "--help" and "man caplumina" not in r.stdout:
        problems.append("--help does not point to the manual page")
    if option == "--version" and not re.fullmatch(r"caplumina \d+(\.\d+)+\n", r.stdout):
        problems.append(f"--version printed {r.stdout!r}")
    if option == "--render-png":
        out = command.split()[2]
        size = png_size(os.path.join(work, out)) if os.path.exists(os.path.join(work, out)) else None
        if not size or size[0] == 0 or size[1] == 0:
            problems.append(f"{out} is not a PNG picture")
    for name in set(os.listdir(work)) - before:
        path = os.path.join(work, name)
        os.remove(path) if os.path.isfile(path) else shutil.rmtree(path)
    return problems


def main():
    program, readme, page = sys.argv[1:4]
    sources = {"README.md": readme_examples(readme), "the manual page": man_examples(page)}
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "bin"))
        os.symlink(os.path.abspath(program), os.path.join(work, "bin", "caplumina"))
        os.makedirs(os.path.join(work, "home", ".config"))
        os.makedirs(os.path.join(work, "run"), mode=0o700)
        for where, commands in sources.items():
            runnable = [c for c in commands if RUNNABLE.match(c)]
            kinds = {RUNNABLE.match(c).group(1) for c in runnable}
            for kind in ("--help", "--render-png"):
                if kind not in kinds:
                    print(f"FAIL: {where} shows no `caplumina {kind}` example")
                    failures += 1
            for command in runnable:
                # The subtitle files an example names are there, as on the user's disk.
                for name in re.findall(r"(\S+\.(?:srt|vtt))\b", command):
                    with open(os.path.join(work, name), "w", encoding="utf-8") as f:
                        f.write(SUBTITLE)
                problems = run(command, program, work)
                print(("FAIL: " if problems else "ok: ") + f"{where}: {command}")
                for p in problems:
                    print("    " + p)
                failures += bool(problems)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
