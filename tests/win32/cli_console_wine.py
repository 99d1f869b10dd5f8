#!/usr/bin/env python3
"""varnel-cli.exe under Wine with a console, Ctrl+C typed mid-run and at the key prompt.

Wine gives a program whose standard handles are a terminal a console; a
Ctrl+C typed there reaches the program as CTRL_C_EVENT, as on Windows. The
decrypt reads its text from a FIFO held open after all of it, so that it is
caught waiting for more with megabytes of plaintext written to its temporary
file; or it waits at the key prompt, its temporary file made. After Ctrl+C:
nothing is left beside the output, the output is unchanged, and the exit
status is STATUS_CONTROL_C_EXIT (0xC000013A, of which Wine gives the low
byte, 58).

    python3 tests/win32/cli_console_wine.py VARNEL_CLI_EXE
"""
import glob
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

STATUS_CONTROL_C_EXIT_LOW_BYTE = 0x3A


def drain(master, seconds):
    """Reads the console's output for some seconds (a full terminal would stop the program)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                if not os.read(master, 4096):
                    return
            except OSError:  # the program has ended: the terminal is closed
                return


def wait_for_temporary(master, at_least):
    """Waits until the temporary file beside out.txt holds more than at_least bytes."""
    for _ in range(600):
        if any(os.path.getsize(name) > at_least for name in glob.glob("out.txt.varnel-*")):
            return True
        drain(master, 0.05)
    return False


def ctrl_c(pid, master, case):
    """Types Ctrl+C; then the program must have ended as Windows ends it, leaving nothing behind."""
    failures = []
    os.write(master, b"\x03")
    ended, status = 0, 0
    deadline = time.monotonic() + 30
    while not ended and time.monotonic() < deadline:
        drain(master, 0.1)
        ended, status = os.waitpid(pid, os.WNOHANG)
    if not ended:
        failures.append(f"{case}: still running 30 s after Ctrl+C")
        os.kill(pid, 9)
        ended, status = os.waitpid(pid, 0)
    exit_status = os.waitstatus_to_exitcode(status)
    if exit_status != STATUS_CONTROL_C_EXIT_LOW_BYTE:
        failures.append(f"{case}: exit status {exit_status}, not {STATUS_CONTROL_C_EXIT_LOW_BYTE}")
    left = sorted(os.listdir("."))
    print(f"after Ctrl+C {case}, the folder holds:", " ".join(left))
    failures += [f"Ctrl+C {case} left {name}" for name in left if name.startswith("out.txt.varnel-")]
    with open("out.txt") as out:
        if out.read() != "kept\n":
            failures.append(f"Ctrl+C {case} changed the output file")
    return failures


def start(exe, arguments):
    for left in glob.glob("out.txt.varnel-*"):  # by an earlier case that failed
        os.unlink(left)
    pid, master = pty.fork()
    if pid == 0:
        os.execvp("timeout", ["timeout", "120", "wine", exe] + arguments)
    return pid, master


def ctrl_c_mid_run(exe):
    """The decrypt reads a FIFO held open, and is caught waiting with megabytes of plaintext written."""
    pid, master = start(exe, ["decrypt", "--key-file", "key", "feed", "-o", "out.txt"])
    feed = os.open("feed", os.O_WRONLY)
    try:
        with open("many.cipher", "rb") as cipher:
            rest = memoryview(cipher.read())
        while rest:
            drain(master, 0)
            rest = rest[os.write(feed, rest[:65536]):]
        failures = [] if wait_for_temporary(master, 1 << 20) else ["mid-run: no plaintext was written before Ctrl+C"]
        return failures + ctrl_c(pid, master, "mid-run")
    finally:
        os.close(feed)


def ctrl_c_at_key_prompt(exe):
    """The output's temporary file is made before the key is asked for: empty, but not to be left."""
    pid, master = start(exe, ["decrypt", "many.cipher", "-o", "out.txt"])
    failures = [] if wait_for_temporary(master, -1) else ["at the key prompt: no temporary file was made"]
    drain(master, 1)
    return failures + ctrl_c(pid, master, "at the key prompt")


def main():
    exe = os.path.realpath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="varnel-cli-console.") as work:
        os.chdir(work)
        with open("key", "w") as key:
            key.write("Plum key 42\n")
        with open("out.txt", "w") as out:
            out.write("kept\n")
        with open("many.txt", "w") as text:
            text.writelines(f"Line {i} of plaintext that must not stay on the disk\n" for i in range(60000))
        subprocess.run(["timeout", "120", "wine", exe, "encrypt", "--key-file", "key", "many.txt", "-o", "many.cipher"],
                       check=True)
        os.mkfifo("feed")
        failures += ctrl_c_mid_run(exe)
        failures += ctrl_c_at_key_prompt(exe)
        os.chdir("/")
    for failure in failures:
        print("cli_console_wine: FAILED:", failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("cli_console_wine: all cases passed")


if __name__ == "__main__":
    main()
