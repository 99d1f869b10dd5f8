#!/usr/bin/env python3
"""Both programs' memory out of other processes' reach: run as an ordinary
user, neither program's /proc/PID/mem can be read by a process of the same
user (even its parent), /proc/PID belongs to root, the core size limit is 0,
and a crash with `ulimit -c unlimited` writes no core file. Needs root, to
play the ordinary user through setpriv.

    python3 tests/platform/posix/privacy_test.py VARNEL VARNEL_CLI [unittest options]
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAMS = {}
USER = 4545

# Run as the user: starts the program, waits for main to have run, and
# looks at it as a process of the same user does.
PROBE = r"""
import json, os, resource, signal, subprocess, sys, time
resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
process = subprocess.Popen(sys.argv[1:], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
proc = "/proc/%d" % process.pid
deadline = time.monotonic() + 3
while os.stat(proc + "/mem").st_uid != 0 and time.monotonic() < deadline:
    time.sleep(0.02)
time.sleep(0.3)  # the program is past its start and waiting
seen = {"owner": os.stat(proc + "/mem").st_uid}
try:
    with open(proc + "/maps") as maps:
        start = int(maps.readline().split("-")[0], 16)
    with open(proc + "/mem", "rb") as mem:
        mem.seek(start)
        mem.read(16)
    seen["memory"] = "read"
except OSError as error:
    seen["memory"] = "refused (%s)" % error.strerror
with open(proc + "/limits") as limits:
    seen["core limit"] = [line.split()[4] for line in limits if line.startswith("Max core file size")][0]
process.send_signal(signal.SIGABRT)
process.wait(10)
seen["core files"] = sorted(name for name in os.listdir(".") if name.startswith("core"))
print(json.dumps(seen))
"""


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root and setpriv to play an ordinary user")
class ProcessPrivacy(unittest.TestCase):
    def probe(self, command):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        os.chown(folder.name, USER, USER)
        key = os.path.join(folder.name, "key")
        with open(key, "w") as f:
            f.write("Plum key 42\n")
        os.chown(key, USER, USER)
        os.chmod(key, 0o600)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder.name,
                       "QT_QPA_PLATFORM": "offscreen", "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")}
        result = subprocess.run(["setpriv", "--reuid=%d" % USER, "--regid=%d" % USER, "--clear-groups", "--",
                                 sys.executable, "-c", PROBE, *[part.replace("KEY", key) for part in command]],
                                cwd=folder.name, env=environment, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def test_no_process_of_the_same_user_reads_either_program(self):
        for name, command in PROGRAMS.items():
            with self.subTest(name):
                seen = self.probe(command)
                self.assertEqual(seen["owner"], 0, seen)
                self.assertTrue(seen["memory"].startswith("refused"), seen)
                self.assertEqual(seen["core limit"], "0", seen)
                self.assertEqual(seen["core files"], [], seen)


def main():
    PROGRAMS["varnel"] = [os.path.realpath(sys.argv[1])]
    PROGRAMS["varnel-cli"] = [os.path.realpath(sys.argv[2]), "encrypt", "--key-file", "KEY"]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=1)


if __name__ == "__main__":
    main()
