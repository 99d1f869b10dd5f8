#!/usr/bin/env python3
"""varnel-cli -o replacing a file, through its real executable: links in
shared folders, access lists and attributes, write protection, the mode of
a new plaintext, temporary files where the file system has no unnamed ones,
and descriptors however their names are spelt. Cases that need a second
user run the program as ordinary users through setpriv, and need root.

    python3 tests/cli/replace_test.py PROGRAM FIXTURE [unittest options]
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import cli_test
from cli_test import DONE, IO, LINE

# Two ordinary users of the machine, by number: a victim and another user.
VICTIM, OTHER = 4545, 4546
AS_ROOT = os.geteuid() == 0


def as_user(uid, command):
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "--", *command]


class SharedFolder(unittest.TestCase):
    """Two users and a folder that both may write, like /tmp."""

    def setUp(self):
        if not AS_ROOT or not shutil.which("setpriv"):
            self.skipTest("needs root and setpriv to play two users")
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        os.chmod(self.dir.name, 0o755)
        self.shared = self.make_folder("shared", 0, 0o1777)
        self.other = self.make_folder("other", OTHER, 0o755)
        self.victim = self.make_folder("victim", VICTIM, 0o700)
        self.key = self.make_file(os.path.join(self.victim, "key"), VICTIM, 0o600, b"Plum key 42\n")
        self.plain = b"the victim's secret\n"
        self.cipher = self.make_file(os.path.join(self.victim, "in.cipher"), VICTIM, 0o600,
                                     self.run_as(VICTIM, "encrypt", stdin=self.plain).stdout)

    def make_folder(self, name, owner, mode):
        path = os.path.join(self.dir.name, name)
        os.mkdir(path)
        os.chown(path, owner, owner)
        os.chmod(path, mode)
        return path

    @staticmethod
    def make_file(path, owner, mode, data=b""):
        with open(path, "wb") as f:
            f.write(data)
        os.chown(path, owner, owner)
        os.chmod(path, mode)
        return path

    def link(self, owner, target, name):
        os.symlink(target, name)
        os.lchown(name, owner, owner)
        return name

    def run_as(self, uid, command, *arguments, stdin=b""):
        return subprocess.run(as_user(uid, [cli_test.PROGRAM, command, "--key-file", self.key, *arguments]),
                              input=stdin, capture_output=True, timeout=60)

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def test_a_link_that_another_user_planted_is_not_followed(self):
        # The other user's file that would receive the plaintext, and the
        # victim's own file that the link would make the program replace.
        loot = self.make_file(os.path.join(self.other, "loot"), OTHER, 0o666)
        own = self.make_file(os.path.join(self.victim, "notes"), VICTIM, 0o600, b"the victim's notes\n")
        for target, expected in ((loot, b""), (own, b"the victim's notes\n")):
            with self.subTest(target=target):
                name = self.link(OTHER, target, os.path.join(self.shared, "out.txt"))
                result = self.run_as(VICTIM, "decrypt", self.cipher, "-o", name)
                os.unlink(name)
                self.assertEqual(result.returncode, IO, result.stderr)
                self.assertIn(b"out.txt: cannot write through the symbolic link: it belongs to another user",
                              result.stderr)
                self.assertEqual(self.read(target), expected)
                self.assertEqual(os.listdir(self.shared), [])

    def test_a_link_of_the_users_own_or_the_folders_owner_is_followed(self):
        for owner in (VICTIM, 0):
            with self.subTest(owner=owner):
                target = self.make_file(os.path.join(self.victim, "plain.txt"), VICTIM, 0o600, b"old\n")
                name = self.link(owner, target, os.path.join(self.shared, "mine.txt"))
                result = self.run_as(VICTIM, "decrypt", self.cipher, "-o", name)
                self.assertEqual(result.returncode, DONE, result.stderr)
                self.assertEqual(self.read(target), self.plain)
                self.assertTrue(os.path.islink(name))
                os.unlink(name)

    def test_a_file_the_user_may_not_write_is_refused(self):
        # Write-protected by its owner, and another user's file in a folder
        # that the user may write: the shell's `>` refuses both.
        own = self.make_file(os.path.join(self.victim, "readonly"), VICTIM, 0o444, b"kept\n")
        theirs = self.make_file(os.path.join(self.shared, "roots"), 0, 0o644, b"kept\n")
        for target in (own, theirs):
            with self.subTest(target=target):
                result = self.run_as(VICTIM, "decrypt", self.cipher, "-o", target)
                self.assertEqual(result.returncode, IO, result.stderr)
                self.assertIn(b"cannot replace: you may not write to it", result.stderr)
                self.assertEqual(self.read(target), b"kept\n")
                self.assertEqual(os.stat(target).st_uid, VICTIM if target == own else 0)
        # Root may, as with `>`; the file keeps its mode.
        result = subprocess.run([cli_test.PROGRAM, "decrypt", "--key-file", self.key, self.cipher, "-o", own],
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, DONE, result.stderr)
        self.assertEqual((self.read(own), os.stat(own).st_mode & 0o777), (self.plain, 0o444))


@unittest.skipUnless(shutil.which("setfacl") and shutil.which("getfacl"), "needs setfacl and getfacl (package acl)")
class AccessLists(cli_test.Cli):
    def getfacl(self, name):
        return subprocess.run(["getfacl", "-cp", self.path(name)], capture_output=True, text=True,
                              check=True).stdout.split()

    def test_an_existing_files_access_list_and_attributes_stay(self):
        out = self.write("out.txt", b"old\n")
        subprocess.run(["setfacl", "-m", "u:%d:rw-,g::---,m::rw-" % VICTIM, out], check=True)
        os.setxattr(out, "user.origin", b"notes")
        before = self.getfacl("out.txt")
        self.assertIn("user:%d:rw-" % VICTIM, before)
        self.ok("decrypt", "-o", "out.txt", stdin=self.ok("encrypt", stdin=b"secret\n"))
        self.assertEqual(self.read("out.txt"), b"secret\n")
        self.assertEqual(self.getfacl("out.txt"), before)
        self.assertEqual(os.getxattr(out, "user.origin"), b"notes")

    def test_a_new_private_plaintext_keeps_no_list_from_its_folder(self):
        # The folder's default list would give another user the plaintext
        # that decrypt narrows to its input's mode.
        os.mkdir(self.path("shared"))
        subprocess.run(["setfacl", "-d", "-m", "u:%d:rw-,m::rw-" % VICTIM, self.path("shared")], check=True)
        cipher = self.write("in.cipher", self.ok("encrypt", stdin=b"secret\n"))
        os.chmod(cipher, 0o600)
        self.ok("decrypt", "in.cipher", "-o", "shared/plain.txt")
        self.assertNotIn("user:%d:rw-" % VICTIM, self.getfacl("shared/plain.txt"))
        self.assertEqual(os.stat(self.path("shared/plain.txt")).st_mode & 0o777, 0o600)
        # Ciphertext is not narrowed: it takes what the folder gives.
        self.ok("encrypt", "-o", "shared/cipher.txt", stdin=b"secret\n")
        self.assertIn("user:%d:rw-" % VICTIM, self.getfacl("shared/cipher.txt"))


class NewPlaintext(cli_test.Cli):
    def test_private_where_the_inputs_mode_is_unknown(self):
        # A pipe, a process substitution and the text after the key on one
        # descriptor: nothing tells how readable the ciphertext was.
        cipher = self.write("in.cipher", self.ok("encrypt", stdin=b"secret\n"))
        cases = {
            "pipe": ["bash", "-c", 'cat "$1" | "$0" decrypt --key-file key -o new', cli_test.PROGRAM, cipher],
            "substitution": ["bash", "-c", '"$0" decrypt --key-file key <(cat "$1") -o new', cli_test.PROGRAM, cipher],
            "key descriptor 0": ["bash", "-c", '{ cat key "$1"; } | "$0" decrypt --key-fd 0 -o new', cli_test.PROGRAM,
                                 cipher],
        }
        for name, command in cases.items():
            with self.subTest(name):
                if os.path.exists(self.path("new")):
                    os.unlink(self.path("new"))
                result = subprocess.run(command, cwd=self.dir.name, capture_output=True, timeout=60,
                                        preexec_fn=lambda: os.umask(0o022))
                self.assertEqual(result.returncode, DONE, result.stderr)
                self.assertEqual(self.read("new"), b"secret\n")
                self.assertEqual(os.stat(self.path("new")).st_mode & 0o777, 0o600)


class TemporaryFiles(cli_test.Cli):
    """Where the file system has no unnamed files (a preloaded library plays
    one), and where $TMPDIR is missing."""

    REFUSING = {"LD_PRELOAD": os.environ.get("VARNEL_REFUSE_TMPFILE", ""), "ASAN_OPTIONS": "verify_asan_link_order=0"}

    def setUp(self):
        super().setUp()
        os.mkdir(self.path("tmp"))
        line = "ราคา 120 บาท – a line of Thai and Latin words\n".encode("utf-8")
        self.data = line * ((8 << 20) // len(line))  # over the 4 MiB that memory holds
        self.write("big.txt", self.data)

    def environment(self, refuse, tmpdir):
        if refuse and not self.REFUSING["LD_PRELOAD"]:
            self.skipTest("VARNEL_REFUSE_TMPFILE is not set")
        return {**os.environ, **(self.REFUSING if refuse else {}), "TMPDIR": tmpdir}

    def test_a_long_standard_output_waits_in_a_file_nobody_can_find(self):
        expected = self.ok("encrypt", "big.txt")
        for refuse, tmpdir in ((True, self.path("tmp")), (False, self.path("absent")), (True, self.path("absent"))):
            with self.subTest(refuse=refuse, tmpdir=tmpdir):
                self.assertEqual(self.ok("encrypt", "big.txt", env=self.environment(refuse, tmpdir)), expected)
                self.assertEqual(os.listdir(self.path("tmp")), [])

    def run_until_written(self, arguments, environment, preexec_fn=None):
        """Starts the program on a pipe that stays open after more than a piece."""
        process = subprocess.Popen([cli_test.PROGRAM, "encrypt", "--key-file", self.key_path, *arguments],
                                   stdin=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.dir.name,
                                   env=environment, preexec_fn=preexec_fn)
        process.stdin.write(self.data[: 3 << 20])
        process.stdin.flush()
        return process

    def named_temporary(self, folder):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            names = [n for n in os.listdir(folder) if ".varnel-" in n]
            if names and os.path.getsize(os.path.join(folder, names[0])) > 0:
                return names[0]
            time.sleep(0.01)
        self.fail("no temporary file appeared in " + folder)

    def test_the_named_file_goes_when_its_folder_is_renamed_meanwhile(self):
        os.mkdir(self.path("out"))
        process = self.run_until_written(["-o", "out/result"], self.environment(True, self.path("tmp")))
        try:
            self.named_temporary(self.path("out"))
            os.rename(self.path("out"), self.path("moved"))
            process.send_signal(signal.SIGTERM)
            process.wait(30)
        finally:
            process.kill()
            process.stdin.close()
            process.stderr.close()
        self.assertEqual(process.returncode, -signal.SIGTERM)
        self.assertEqual(os.listdir(self.path("moved")), [])

    def test_the_file_size_limit_ends_the_program_without_leftovers(self):
        # ulimit -f: the temporary file grows past the limit (SIGXFSZ).
        import resource

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))

        for refuse in (True, False):
            with self.subTest(refuse=refuse):
                environment = self.environment(refuse, self.path("tmp"))
                result = subprocess.run([cli_test.PROGRAM, "encrypt", "--key-file", self.key_path, "big.txt",
                                         "-o", "out"], cwd=self.dir.name, env=environment, capture_output=True,
                                        timeout=60, preexec_fn=limit_file_size)
                self.assertEqual(result.returncode, -signal.SIGXFSZ, result.stderr)
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["big.txt", "key", "tmp"])


class SwappedMeanwhile(cli_test.Cli):
    def test_a_link_put_in_the_files_place_meanwhile_lends_it_no_mode(self):
        # The private output is replaced, while the command runs, by a link
        # to a file that others may read: its mode must not be taken over.
        self.write("out.txt", b"old\n")
        os.chmod(self.path("out.txt"), 0o600)
        self.write("public.txt", b"public\n")
        os.chmod(self.path("public.txt"), 0o644)
        cipher = self.ok("encrypt", stdin=b"secret\n")
        process = subprocess.Popen([cli_test.PROGRAM, "decrypt", "--key-file", self.key_path, "-o", "out.txt"],
                                   stdin=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.dir.name)
        process.stdin.write(cipher)
        process.stdin.flush()
        # The program has its output open and waits for the rest of its input.
        deadline = time.monotonic() + 30
        while not any(os.readlink("/proc/%d/fd/%s" % (process.pid, fd)).endswith(" (deleted)")
                      for fd in os.listdir("/proc/%d/fd" % process.pid)) and time.monotonic() < deadline:
            time.sleep(0.01)
        os.unlink(self.path("out.txt"))
        os.symlink("public.txt", self.path("out.txt"))
        _, stderr = process.communicate(b"", timeout=30)
        self.assertEqual(process.returncode, IO, stderr)
        self.assertIn(b"out.txt: cannot replace: another file took its place", stderr)
        self.assertTrue(os.path.islink(self.path("out.txt")))
        self.assertEqual(self.read("public.txt"), b"public\n")


class Descriptors(cli_test.Cli):
    def test_any_spelling_of_a_descriptors_name_writes_that_descriptor(self):
        # Standard output appended to a log, as `>> log` does: every name
        # of descriptor 1 writes after what the log holds, never replaces it.
        cipher = self.ok("encrypt", stdin=b"text\n")
        # PID: the program's own number, which bash's exec keeps.
        for name in ("//dev/stdout", "/dev/./stdout", "/dev/../dev/fd/1", "/proc/thread-self/fd/1", "/proc/PID/fd/1"):
            with self.subTest(name):
                log = self.write("log", b"before\n")
                inode = os.stat(log).st_ino
                with open(log, "ab") as out:
                    command = ["bash", "-c", 'exec "$0" encrypt --key-file "$1" -o "${2//PID/$$}"', cli_test.PROGRAM,
                               self.key_path, name]
                    result = subprocess.run(command, input=b"text\n", stdout=out, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, DONE, result.stderr)
                self.assertEqual(os.stat(log).st_ino, inode)
                self.assertEqual(self.read("log"), b"before\n" + cipher)


def main():
    cli_test.PROGRAM = os.path.realpath(sys.argv[1])
    cli_test.FIXTURE = os.path.realpath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=1)


if __name__ == "__main__":
    main()
