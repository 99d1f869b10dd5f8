#!/usr/bin/env python3
"""varnel-cli.exe under Wine with a console, Ctrl+C typed mid-run.

Wine gives a program whose standard handles are a terminal a console; a
Ctrl+C typed there reaches the program as CTRL_C_EVENT, as on Windows. The
decrypt reads its text from a FIFO held open after all of it, so that it is
caught waiting for more with megabytes of plaintext written to its temporary
file. After Ctrl+C: nothing is left beside the output, the output is
unchanged, and the exit status is STATUS_CONTROL_C_EXIT (0xC000013A, of which
Wine gives the low byte, 58).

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
        pid, master = pty.fork()
        if pid == 0:
            os.execvp("timeout", ["timeout", "120", "wine", exe, "decrypt", "--key-file", "key", "feed", "-o", "out.txt"])
        feed = os.open("feed", os.O_WRONLY)
        try:
            with open("many.cipher", "rb") as cipher:
                rest = memoryview(cipher.read())
            while rest:
                drain(master, 0)
                rest = rest[os.write(feed, rest[:65536]):]
            for _ in range(600):
                if any(os.path.getsize(name) > 1 << 20 for name in glob.glob("out.txt.varnel-*")):
                    break
                drain(master, 0.05)
            else:
                failures.append("no temporary file with plaintext was written before Ctrl+C")
            os.write(master, b"\x03")
            ended, status = 0, 0
            deadline = time.monotonic() + 30
            while not ended and time.monotonic() < deadline:
                drain(master, 0.1)
                ended, status = os.waitpid(pid, os.WNOHANG)
            if not ended:
                failures.append("still running 30 s after Ctrl+C")
                os.kill(pid, 9)
                ended, status = os.waitpid(pid, 0)
        finally:
            os.close(feed)
        exit_status = os.waitstatus_to_exitcode(status)
        if exit_status != STATUS_CONTROL_C_EXIT_LOW_BYTE:
            failures.append(f"exit status {exit_status}, not {STATUS_CONTROL_C_EXIT_LOW_BYTE}")
        left = sorted(os.listdir("."))
        print("after Ctrl+C mid-run, the folder holds:", " ".join(left))
        failures += [f"Ctrl+C mid-run left {name}" for name in left if name.startswith("out.txt.varnel-")]
        with open("out.txt") as out:
            if out.read() != "kept\n":
                failures.append("Ctrl+C mid-run changed the output file")
        os.chdir("/")
    for failure in failures:
        print("cli_console_wine: FAILED:", failure, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("cli_console_wine: all cases passed")


if __name__ == "__main__":
    main()
