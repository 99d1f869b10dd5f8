#!/usr/bin/env python3
"""varnel-cli through its real executable: input and output, the key's
sources, every exit status, the code pages, --raw and --force, line breaks.

    python3 tests/cli/cli_test.py PROGRAM FIXTURE [unittest options]
"""

import os
import pathlib
import pty
import re
import select
import stat
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
FIXTURE = None

# The exit statuses that varnel-cli documents, from the list its --help and
# manual page are made from.
EXIT_STATUSES = {
    name: int(number)
    for number, name in re.findall(
        r"^VARNEL_EXIT_STATUS\((\d+), (\w+),",
        (pathlib.Path(__file__).resolve().parents[2] / "app/cli/exitstatuses.def").read_text(),
        re.MULTILINE,
    )
}
DONE, IO, USAGE, KEY, LINE, SUSPECT = (
    EXIT_STATUSES[name] for name in ("kDone", "kInputOutput", "kUsage", "kKey", "kLine", "kSuspect")
)

# Some of the code pages that --code-page offers, each with a text that it
# can represent and one character that it cannot (None: it has them all).
# The known answers of every one are in tests/data/codepage_answers.txt.
CODE_PAGES = {
    "874": ("สวัสดี, ราคา 120 บาท – “ลด” …\n€5\n", "é"),
    "1251": ("Съешь же ещё этих мягких булок\n", "ก"),
    "1252": ("café, naïve – 5 €\n", "ก"),
    "utf-8": ("สวัสดี café Съешь 😀\n", None),
}


def load_code_page_answers():
    """{option: (key, text, cipher)} from the code pages' known answers."""
    path = os.path.join(os.path.dirname(FIXTURE), "codepage_answers.txt")
    answers, section = {}, None
    with open(path, encoding="utf-8") as f:
        for row in f.read().splitlines():
            if row.startswith("[") and row.endswith("]"):
                section = {}
                number = row[1:-1]
                answers["utf-8" if number == "65001" else number] = section
            elif section is not None and "=" in row and not row.startswith("#"):
                name, value = row.split("=", 1)
                section[name] = value
    # The double-byte ones are Windows' system code pages, not offered here.
    offered = {"874", "utf-8"} | {str(n) for n in range(1250, 1259)}
    return {option: (s["key"], s["text"], s["cipher"]) for option, s in answers.items() if option in offered}


def load_fixture():
    rows = {}
    with open(FIXTURE, encoding="utf-8") as f:
        text = f.read()
    for row in text.splitlines():
        if row.startswith("#") or "=" not in row:
            continue
        name, value = row.split("=", 1)
        rows.setdefault(name, []).append(value)
    return rows["key"][0], rows["text"], rows["cipher"], rows["bytes"]


class Cli(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.key_path = self.path("key")
        self.write_key("key", "Plum key 42\n")

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)
        return self.path(name)

    def write_key(self, name, data):
        """A key file as it should be: its owner's alone (others readable
        draws a warning)."""
        path = self.write(name, data)
        os.chmod(path, 0o600)
        return path

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_cli(self, *arguments, stdin=b"", key=True, **options):
        command = [PROGRAM, *arguments]
        if key:
            command[2:2] = ["--key-file", self.key_path]
        return subprocess.run(command, input=stdin, capture_output=True, cwd=self.dir.name, timeout=60, **options)

    def ok(self, *arguments, **options):
        result = self.run_cli(*arguments, **options)
        self.assertEqual(result.returncode, DONE, result.stderr)
        self.assertEqual(result.stderr, b"")
        return result.stdout

    def round_trip(self, data, *options):
        cipher = self.ok("encrypt", *options, stdin=data)
        self.assertEqual(self.ok("decrypt", *options, stdin=cipher), data)
        return cipher


class KnownAnswer(Cli):
    def test_the_windows_ciphertext_byte_for_byte(self):
        key, texts, ciphers, _ = load_fixture()
        self.write_key("key", key + "\n")
        text = "\n".join(texts).encode("utf-8")
        cipher = "\n".join(ciphers).encode("ascii")
        self.assertEqual(self.ok("encrypt", stdin=text), cipher)
        self.assertEqual(self.ok("decrypt", stdin=cipher), text)

    def test_raw_takes_the_code_pages_bytes(self):
        key, _, ciphers, byte_rows = load_fixture()
        self.write_key("key", key.encode("cp874") + b"\n")
        data = b"\n".join(bytes.fromhex(row) for row in byte_rows)
        cipher = self.ok("encrypt", "--raw", stdin=data)
        self.assertEqual(cipher, "\n".join(ciphers).encode("ascii"))
        self.assertEqual(self.ok("decrypt", "--raw", stdin=cipher), data)


class InputOutput(Cli):
    def test_stdin_file_and_output_file_agree(self):
        text = "one\ntwo\n"
        self.write("in.txt", text)
        piped = self.ok("encrypt", stdin=text.encode())
        for arguments in (["in.txt"], ["-"], ["in.txt", "-o", "-"]):
            with self.subTest(arguments=arguments):
                self.assertEqual(self.ok("encrypt", *arguments, stdin=text.encode()), piped)
        self.assertEqual(self.ok("encrypt", "in.txt", "-o", "out.txt"), b"")
        self.assertEqual(self.read("out.txt"), piped)

    def test_output_may_name_the_input(self):
        self.write("notes.txt", "first\nsecond\n")
        self.ok("encrypt", "notes.txt", "-o", "notes.txt")
        self.ok("decrypt", "notes.txt", "-o", "notes.txt")
        self.assertEqual(self.read("notes.txt"), b"first\nsecond\n")
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["key", "notes.txt"])

    def test_a_failing_line_leaves_the_output_absent_or_unchanged(self):
        cipher = self.ok("encrypt", stdin=b"good\nline\n")
        self.write("in.txt", cipher + b"not ciphertext!\n")
        for existing in (None, b"what was there\n"):
            with self.subTest(existing=existing):
                if existing is not None:
                    self.write("out.txt", existing)
                result = self.run_cli("decrypt", "in.txt", "-o", "out.txt")
                self.assertEqual(result.returncode, LINE)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(os.path.exists(self.path("out.txt")), existing is not None)
                if existing is not None:
                    self.assertEqual(self.read("out.txt"), existing)
                self.assertFalse([n for n in os.listdir(self.dir.name) if ".varnel-" in n])

    def test_an_existing_output_keeps_its_mode(self):
        self.write("out.txt", "old\n")
        os.chmod(self.path("out.txt"), 0o640)
        self.ok("encrypt", "-o", "out.txt", stdin=b"new\n")
        self.assertEqual(os.stat(self.path("out.txt")).st_mode & 0o777, 0o640)

    @unittest.skipUnless(os.geteuid() == 0, "only root can give a file to another owner")
    def test_an_existing_output_keeps_its_owner_and_group(self):
        self.write("out.txt", "old\n")
        os.chown(self.path("out.txt"), 65534, 65534)
        os.chmod(self.path("out.txt"), 0o640)
        self.ok("encrypt", "-o", "out.txt", stdin=b"new\n")
        status = os.stat(self.path("out.txt"))
        self.assertEqual((status.st_uid, status.st_gid, status.st_mode & 0o7777), (65534, 65534, 0o640))

    def test_a_new_file_from_decrypt_is_no_more_readable_than_its_input(self):
        cipher = self.ok("encrypt", stdin=b"secret\n")
        cases = [
            # command, input's mode (None: a pipe), umask, the new file's mode
            ("decrypt", 0o600, 0o022, 0o600),
            ("decrypt", 0o640, 0o022, 0o640),
            ("decrypt", 0o644, 0o022, 0o644),
            ("decrypt", 0o666, 0o027, 0o640),
            ("decrypt", 0o400, 0o022, 0o400),
            ("decrypt", None, 0o022, 0o600),
            ("encrypt", 0o600, 0o022, 0o644),
        ]
        for command, mode, mask, expected in cases:
            with self.subTest(command=command, mode=mode, mask=mask):
                data = cipher if command == "decrypt" else b"secret\n"
                source = ["-"] if mode is None else [self.write("in", data)]
                if mode is not None:
                    os.chmod(self.path("in"), mode)
                if os.path.exists(self.path("new")):
                    os.unlink(self.path("new"))
                self.ok(command, *source, "-o", "new", stdin=data, preexec_fn=lambda: os.umask(mask))
                self.assertEqual(os.stat(self.path("new")).st_mode & 0o7777, expected)

    def start_fifo_reader(self, name):
        """A thread that reads the FIFO name to its end; stop_fifo_reader gives what it read."""
        import threading
        received = []

        def read_fifo():
            with open(self.path(name), "rb") as f:
                received.append(f.read())
        reader = threading.Thread(target=read_fifo, daemon=True)
        reader.start()
        return reader, received

    def stop_fifo_reader(self, name, reader_and_received):
        reader, received = reader_and_received
        reader.join(0.5)
        if reader.is_alive():
            # Nothing opened it for writing: open it here, so the reader ends.
            os.close(os.open(self.path(name), os.O_WRONLY | os.O_NONBLOCK))
            reader.join(30)
            return None
        return received[0]

    def test_a_device_fifo_or_socket_is_written_in_place_never_replaced(self):
        # A character device made here (the same device as /dev/null), a
        # FIFO with a reader, a socket that cannot be opened: each stays what
        # it is. A FIFO is written only once every line has converted.
        import socket
        cipher = self.ok("encrypt", stdin=b"text\n")
        self.write("bad.cipher", cipher + b"not ciphertext!\n")
        targets = ["fifo", "socket"]
        if os.geteuid() == 0:
            os.mknod(self.path("null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            targets.append("null")
        os.mkfifo(self.path("fifo"))
        listener = socket.socket(socket.AF_UNIX)
        self.addCleanup(listener.close)
        listener.bind(self.path("socket"))
        cases = [
            # target, command, input, expected status, what the FIFO's reader gets
            ("null", "encrypt", "-", DONE, None),
            ("fifo", "encrypt", "-", DONE, cipher),
            ("fifo", "decrypt", "bad.cipher", LINE, None),  # never opened
            ("socket", "encrypt", "-", IO, None),
        ]
        for target, command, source, status, expected in cases:
            if target not in targets:
                continue
            with self.subTest(target=target, command=command):
                kind = stat.S_IFMT(os.lstat(self.path(target)).st_mode)
                reader = self.start_fifo_reader(target) if target == "fifo" else None
                result = self.run_cli(command, source, "-o", target, stdin=b"text\n")
                if reader:
                    self.assertEqual(self.stop_fifo_reader(target, reader), expected)
                self.assertEqual(result.returncode, status, result.stderr)
                if target == "socket":
                    self.assertIn("socket: is a socket", result.stderr.decode())
                self.assertEqual(stat.S_IFMT(os.lstat(self.path(target)).st_mode), kind)
                self.assertFalse([n for n in os.listdir(self.dir.name) if ".varnel-" in n])

    def test_a_fifo_without_a_reader_does_not_hold_up_a_failing_run(self):
        # The FIFO is opened only once every line has converted: a failure
        # before that ends the run at once, as it would without -o.
        os.mkfifo(self.path("fifo"))
        self.write("bad.cipher", b"not ciphertext!\n")
        cases = [
            # arguments, expected status
            (["decrypt", "--key-file", "missing", "bad.cipher"], KEY),
            (["decrypt", "--key-file", self.key_path, "bad.cipher"], LINE),
        ]
        for arguments, status in cases:
            with self.subTest(arguments[-1], status=status):
                result = self.run_cli(*arguments, "-o", "fifo", key=False)
                self.assertEqual(result.returncode, status, result.stderr)

    def test_a_descriptor_that_cannot_take_the_output_is_refused(self):
        # Standard input's names would write into the program's own input;
        # a closed standard output has nowhere to go. Each is said at once,
        # and a file behind them is left as it was.
        self.write("in.txt", b"text\n")
        cases = [
            # -o, standard input, standard output, what the message says
            ("/dev/stdin", subprocess.PIPE, subprocess.PIPE, "not open for writing"),
            ("/dev/fd/0", subprocess.PIPE, subprocess.PIPE, "not open for writing"),
            ("/dev/stdin", "in.txt", subprocess.PIPE, "not open for writing"),
            ("/dev/stdout", subprocess.PIPE, None, "not open"),
        ]
        for target, stdin, stdout, message in cases:
            with self.subTest(target=target, stdin=stdin, stdout=stdout):
                source = open(self.path(stdin), "rb") if stdin == "in.txt" else stdin
                command = [PROGRAM, "encrypt", "--key-file", self.key_path, "-o", target]
                if stdout is None:
                    command = ["sh", "-c", 'exec "$@" >&-', "sh", *command]
                try:
                    given = {"input": b"text\n"} if source == subprocess.PIPE else {"stdin": source}
                    result = subprocess.run(command, stdout=stdout or subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            timeout=20, **given)
                finally:
                    if stdin == "in.txt":
                        source.close()
                self.assertEqual(result.returncode, IO, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(self.read("in.txt"), b"text\n")

    def test_dev_stdout_as_output_is_standard_output(self):
        cipher = self.ok("encrypt", stdin=b"text\n")
        self.assertEqual(self.ok("encrypt", "-o", "/dev/stdout", stdin=b"text\n"), cipher)

    def test_a_name_of_an_open_descriptor_writes_that_descriptor(self):
        # Standard output redirected to a regular file, as `>> log` does: the
        # result follows what the file holds, at the descriptor's place; the
        # file is neither replaced (the shell would go on writing to a file
        # that no longer has a name) nor written from its start.
        cipher = self.ok("encrypt", stdin=b"text\n")
        for name in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"):
            with self.subTest(name):
                log = self.write("log", b"before\n")
                inode = os.stat(log).st_ino
                with open(log, "ab") as out:
                    result = subprocess.run([PROGRAM, "encrypt", "--key-file", self.key_path, "-o", name],
                                            input=b"text\n", stdout=out, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, DONE, result.stderr)
                self.assertEqual(os.stat(log).st_ino, inode)
                self.assertEqual(self.read("log"), b"before\n" + cipher)

    def test_output_through_a_symbolic_link_replaces_the_file_and_keeps_the_link(self):
        os.mkdir(self.path("real"))
        cases = {
            # link name -> (what it points to, the file the output lands in)
            "same_folder": ("plain.txt", "plain.txt"),
            "other_folder": ("real/notes.txt", "real/notes.txt"),
            "absolute": (self.path("real/absolute.txt"), "real/absolute.txt"),
            "chain": ("same_folder", "plain.txt"),
            "dangling": ("real/new.txt", "real/new.txt"),
        }
        for link, (target, landing) in cases.items():
            with self.subTest(link):
                if link != "dangling":
                    self.write(landing, "old text\n")
                os.symlink(target, self.path(link))
                expected = self.ok("encrypt", stdin=b"new text\n")
                self.ok("encrypt", "-o", link, stdin=b"new text\n")
                self.assertTrue(os.path.islink(self.path(link)))
                self.assertEqual(os.readlink(self.path(link)), target)
                self.assertEqual(self.read(landing), expected)
                for folder in (self.dir.name, self.path("real")):
                    self.assertFalse([n for n in os.listdir(folder) if ".varnel-" in n])

    def test_line_breaks_and_ends_are_kept(self):
        cases = {
            "lf": b"a\nb\n",
            "crlf": b"a\r\nb\r\n",
            "cr": b"a\rb\r",
            "mixed_with_empty_lines": b"a\r\n\r\n\nb\rc",
            "no_final_break": b"a\nb",
            "empty_file": b"",
            "only_breaks": b"\n\r\n\r",
        }
        for name, data in cases.items():
            with self.subTest(name):
                cipher = self.round_trip(data)
                self.assertEqual(cipher.count(b"\r"), data.count(b"\r"))
                self.assertEqual(cipher.count(b"\n"), data.count(b"\n"))

    def test_a_large_text_in_many_pieces_is_one_chain(self):
        # Over a piece (1 MiB) with a CRLF across each piece boundary, and a
        # line far longer than a piece.
        line = "ราคา 120 บาท ".encode("utf-8")
        data = b"\r\n".join([line] * 60000) + b"\r\n" + b"x" * (3 << 20) + b"\nend"
        self.write("big.txt", data)
        self.ok("encrypt", "big.txt", "-o", "big.cipher")
        cipher = self.read("big.cipher")
        # The chain did not restart: equal lines give different ciphertext.
        first, second = cipher.split(b"\r\n")[:2]
        self.assertNotEqual(first, second)
        self.assertEqual(cipher.count(b"\r\n"), 60000)
        self.ok("decrypt", "big.cipher", "-o", "big.back")
        self.assertEqual(self.read("big.back"), data)

    def test_a_long_standard_output_waits_in_an_unnamed_file_all_or_nothing(self):
        # Over the 4 MiB that memory holds, the rest waits in $TMPDIR in a
        # file without a name: it comes out whole, after the command has
        # succeeded, and leaves nothing behind.
        os.mkdir(self.path("tmp"))
        environment = dict(os.environ, TMPDIR=self.path("tmp"))
        line = "ราคา 120 บาท – a line of Thai and Latin words\n".encode("utf-8")
        data = line * ((20 << 20) // len(line))
        self.write("big.txt", data)
        self.ok("encrypt", "big.txt", "-o", "big.cipher")
        cipher = self.read("big.cipher")
        self.assertEqual(self.ok("encrypt", "big.txt", env=environment), cipher)
        self.assertEqual(self.ok("decrypt", "big.cipher", env=environment), data)
        self.write("bad.cipher", cipher + b"not ciphertext!\n")
        failed = self.run_cli("decrypt", "bad.cipher", env=environment)
        self.assertEqual((failed.returncode, failed.stdout), (LINE, b""))
        self.assertEqual(os.listdir(self.path("tmp")), [])
    def test_no_progress_line_unless_standard_error_is_a_terminal(self):
        self.write("big.txt", b"line of text\n" * 600000)
        result = self.run_cli("encrypt", "big.txt", "-o", "out")
        self.assertEqual((result.returncode, result.stderr), (DONE, b""))


class Memory(Cli):
    """What a long line costs: the line, its result and a constant, not
    copies of them. Peak resident memory, as the kernel counts it, of the
    real program in a child of its own."""

    @staticmethod
    def peak_bytes(arguments, cwd):
        measure = ("import resource, subprocess, sys\n"
                   "status = subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL).returncode\n"
                   "print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024)\n")
        out = subprocess.run([sys.executable, "-c", measure, PROGRAM, *arguments], cwd=cwd, capture_output=True,
                             check=True, timeout=300).stdout.split()
        return int(out[0]), int(out[1])

    def test_one_long_line_costs_little_more_than_twice_its_size(self):
        with open(PROGRAM, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("AddressSanitizer keeps freed memory for a while")
        # 32 MiB: far beyond the program's own few megabytes, which the
        # baseline, a run on no text, measures; the line once cost 6.9 times
        # its size, now about 2.2 (encrypt) and 1.7 (decrypt).
        line = b"a line of words " * (32 << 16)
        self.write("line.txt", line + b"\n")
        self.ok("encrypt", "line.txt", "-o", "line.cipher")
        key = ["--key-file", self.key_path]
        status, baseline = self.peak_bytes(["encrypt", *key, "-o", "small.cipher"], self.dir.name)
        self.assertEqual(status, DONE)
        for command, source in (("encrypt", "line.txt"), ("decrypt", "line.cipher")):
            for output in (["-o", "out"], []):
                with self.subTest(command=command, output=output):
                    size = os.path.getsize(self.path(source))
                    status, peak = self.peak_bytes([command, *key, source, *output], self.dir.name)
                    self.assertEqual(status, DONE)
                    self.assertLess(peak - baseline, 2.5 * size, "%.2f times the line" % ((peak - baseline) / size))


class Interrupted(Cli):
    """A signal in the middle of a run: nothing named is left, whatever was
    written so far, and the program ends by the signal (128+N to a shell)."""

    # The unnamed temporary file, and the named one where O_TMPFILE is
    # refused (a preloaded library plays such a file system).
    TEMPORARY_FILES = {"unnamed": {}, "named": {"LD_PRELOAD": os.environ.get("VARNEL_REFUSE_TMPFILE", ""),
                                                "ASAN_OPTIONS": "verify_asan_link_order=0"}}

    def output_descriptor_size(self, pid):
        """The size of what the program has written to its temporary file in the test's folder, or None."""
        folder = "/proc/%d/fd" % pid
        for fd in os.listdir(folder):
            try:
                target = os.readlink(os.path.join(folder, fd))
                # The temporary file: unnamed ("/folder/#123 (deleted)") or named.
                temporary = target.endswith(" (deleted)") or ".varnel-" in target
                if target.startswith(self.dir.name) and temporary:
                    return os.stat(os.path.join(folder, fd)).st_size
            except OSError:
                pass
        return None

    def test_a_signal_mid_run_leaves_nothing_named(self):
        import signal
        piece = b"line of plain text\n" * 100000  # 1.9 MB, over a piece
        cases = [(sig, files, existing)
                 for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE)
                 for files in self.TEMPORARY_FILES
                 for existing in (None, b"what was there\n")]
        for sig, files, existing in cases:
            if files == "named" and not self.TEMPORARY_FILES["named"]["LD_PRELOAD"]:
                continue
            with self.subTest(signal=sig.name, files=files, existing=existing):
                for name in os.listdir(self.dir.name):
                    if name != "key":
                        os.unlink(self.path(name))
                if existing is not None:
                    self.write("out.txt", existing)
                process = subprocess.Popen([PROGRAM, "encrypt", "--key-file", self.key_path, "-o", "out.txt"],
                                           stdin=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.dir.name,
                                           env={**os.environ, **self.TEMPORARY_FILES[files]})
                try:
                    # More than a piece in, and the pipe kept open: the
                    # program has written part of its output and waits.
                    process.stdin.write(piece * 3)
                    process.stdin.flush()
                    deadline = time.monotonic() + 30
                    while not self.output_descriptor_size(process.pid) and time.monotonic() < deadline:
                        time.sleep(0.01)
                    self.assertTrue(self.output_descriptor_size(process.pid), "nothing was written")
                    process.send_signal(sig)
                    process.wait(30)
                finally:
                    process.kill()
                    process.stdin.close()
                    stderr = process.stderr.read()
                    process.stderr.close()
                self.assertEqual(process.returncode, -sig, stderr)
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["key"] if existing is None else ["key", "out.txt"])
                if existing is not None:
                    self.assertEqual(self.read("out.txt"), existing)

    def test_an_output_that_became_a_fifo_meanwhile_is_not_replaced(self):
        self.write("out.txt", "old\n")
        process = subprocess.Popen([PROGRAM, "encrypt", "--key-file", self.key_path, "-o", "out.txt"],
                                   stdin=subprocess.PIPE, stderr=subprocess.PIPE, cwd=self.dir.name)
        process.stdin.write(b"first line\n")
        process.stdin.flush()
        # The program has opened its output and waits for more input.
        deadline = time.monotonic() + 30
        while self.output_descriptor_size(process.pid) is None and time.monotonic() < deadline:
            time.sleep(0.01)
        os.unlink(self.path("out.txt"))
        os.mkfifo(self.path("out.txt"))
        _, stderr = process.communicate(b"last line\n", timeout=30)
        self.assertEqual(process.returncode, IO, stderr)
        self.assertIn(b"out.txt: cannot replace", stderr)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("out.txt")).st_mode))
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["key", "out.txt"])

    def test_the_named_temporary_file_is_removed_on_failure_and_renamed_on_success(self):
        if not self.TEMPORARY_FILES["named"]["LD_PRELOAD"]:
            self.skipTest("VARNEL_REFUSE_TMPFILE is not set")
        cipher = self.ok("encrypt", stdin=b"text\n")
        self.write("bad.cipher", cipher + b"not ciphertext!\n")
        environment = {**os.environ, **self.TEMPORARY_FILES["named"]}
        self.assertEqual(self.run_cli("decrypt", "bad.cipher", "-o", "out.txt", env=environment).returncode, LINE)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["bad.cipher", "key"])
        self.ok("encrypt", "-o", "out.txt", stdin=b"text\n", env=environment)
        self.assertEqual(self.read("out.txt"), cipher)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["bad.cipher", "key", "out.txt"])


class ExitStatuses(Cli):
    def test_one_status_for_each_kind_of_failure(self):
        self.write("plain.txt", "abé\n")
        self.write("utf16.txt", "\ufefftext\n".encode("utf-16-le"))
        self.write_key("utf16-key", "\ufeffPlum key 42\n".encode("utf-16-le"))
        self.write("bad-utf8.txt", b"ok\nab\xffc\n")
        self.write("blank.txt", "ab cd\n")
        self.write_key("empty-key", "\n")
        self.write_key("long-key", "k" * 57 + "\n")
        self.write_key("latin-key", "clé\n")
        self.write_key("other-key", "another key\n")
        cipher = self.write("cipher.txt", self.ok("encrypt", stdin=b"x\n"))
        cases = [
            (USAGE, ["encrypt", "--no-such-option"], True, ""),
            (USAGE, ["rot13"], True, ""),
            (USAGE, [], False, ""),
            (USAGE, ["encrypt", "--code-page", "437"], True, "--code-page 437"),
            (USAGE, ["encrypt", "-o", ""], True, "-o takes a file name"),
            (KEY, ["encrypt", "--key-file", "missing-key"], False, "key file missing-key: cannot open"),
            (KEY, ["encrypt", "--key-file", "empty-key"], False, "Key must be between 1 and 56 bytes"),
            (KEY, ["encrypt", "--key-file", "long-key"], False, "Key must be between 1 and 56 bytes"),
            (KEY, ["encrypt", "--key-file", "latin-key"], False, "cannot represent"),
            (KEY, ["encrypt", "--key-file", "utf16-key"], False, "not UTF-8 but UTF-16"),
            (LINE, ["encrypt", "plain.txt"], True, "plain.txt: line 1, character 3: "),
            (LINE, ["encrypt", "utf16.txt"], True, "utf16.txt: line 1, character 1: not UTF-8 but UTF-16"),
            (LINE, ["encrypt", "bad-utf8.txt"], True, "bad-utf8.txt: line 2, character 3: not UTF-8"),
            (LINE, ["decrypt", "blank.txt"], True,
             "blank.txt: line 1, character 3 (a blank): not radix-64 ciphertext: Blowfish: "),
            (SUSPECT, ["decrypt", "--key-file", "other-key", cipher], False, ": line 1: "),
            (IO, ["encrypt", "missing.txt"], True, "missing.txt: cannot open"),
            (IO, ["encrypt", "-o", "no/such/folder/out"], True, "no/such/folder/out: "),
        ]
        for status, arguments, key, message in cases:
            with self.subTest(arguments=arguments):
                result = self.run_cli(*arguments, key=key, stdin=b"text\n")
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout, b"")
                error = result.stderr.decode()
                self.assertTrue(error.startswith("varnel-cli: ") and error.count("\n") == 1, error)
                self.assertIn(message, error)

    def test_the_line_names_the_character(self):
        cipher = self.ok("encrypt", stdin=b"x\n")
        result = self.run_cli("decrypt", self.write("notes.txt", cipher + b"\nabc\tdef\n"))
        self.assertEqual(result.returncode, LINE)
        self.assertIn("notes.txt: line 3, character 4 (a tab): not radix-64 ciphertext: "
                      "Blowfish: Error converting from Base64",
                      result.stderr.decode())

    def test_the_place_of_a_byte_that_is_not_utf8(self):
        cases = {
            b"\xff": "line 1, character 1: ",
            b"ok\nab\xffc\n": "line 2, character 3: ",
            "กา".encode() + b"\xe0\xb8": "line 1, character 3: ",  # a character cut short
            "é😀".encode() + b"\xc0\xa9": "line 1, character 3: ",  # an overlong form
            b"x\r\n\r\n" + "ก".encode() + b"\xed\xa0\x80z": "line 3, character 2: ",  # a surrogate
        }
        for data, place in cases.items():
            with self.subTest(data=data):
                result = self.run_cli("encrypt", "--code-page", "utf-8", stdin=data)
                self.assertEqual(result.returncode, LINE, result.stderr)
                self.assertIn("(standard input): " + place + "not UTF-8 text", result.stderr.decode())

    def test_a_folder_is_refused_before_the_key_is_asked(self):
        os.mkdir(self.path("folder"))
        for arguments in (["encrypt", "folder"], ["decrypt", "-o", "folder"]):
            with self.subTest(arguments=arguments):
                # No terminal: asking for the key would fail with KEY.
                result = self.run_cli(*arguments, key=False, stdin=b"x\n", start_new_session=True)
                self.assertEqual(result.returncode, IO, result.stderr)
                self.assertIn("folder: is a folder", result.stderr.decode())
        self.assertEqual(os.listdir(self.path("folder")), [])

    def test_a_wrong_command_line_never_repeats_what_may_be_the_key(self):
        self.write("in.txt", "x\n")
        cases = [
            (["encrypt", "--ke=hunter2"], "--ke"),
            (["encrypt", "--passwd=hunter2"], "--passwd"),
            (["decrypt", "--pw", "hunter2"], "--pw"),
            (["encrypt", "-xhunter2"], "-x"),
            (["encrypt", "--raw=hunter2"], "--raw"),
            (["encrypt", "in.txt", "hunter2"], "FILE"),
            (["encrypt", "--code-page", "utf-8", "in.txt", "hunter2"], "FILE"),
            (["hunter2"], "encrypt or decrypt"),
            (["hunter2", "encrypt"], "encrypt or decrypt"),
        ]
        if sys.platform != "win32":
            cases.append((["encrypt", "--key-fd", "hunter2"], "--key-fd"))
        for arguments, named in cases:
            with self.subTest(arguments=arguments):
                result = self.run_cli(*arguments, key=False)
                self.assertEqual(result.returncode, USAGE, result.stderr)
                error = result.stderr.decode()
                self.assertNotIn("hunter2", error)
                self.assertIn(named, error)

    def test_a_message_never_sends_a_control_character_to_the_terminal(self):
        self.write("in", "x\n")
        cases = [
            # arguments, what the message shows
            (["encr\x1bpt"], "encrU+001Bpt"),
            (["encrypt", "a\x1b]0;title\x07.txt"], "aU+001B]0;titleU+0007.txt: cannot open"),
            (["encrypt", "--key-file", "k\x9b2J", "in"], "kU+009B2J: cannot open"),
            (["encrypt", "line\nbreak"], "lineU+000Abreak: cannot open"),
        ]
        for arguments, shown in cases:
            with self.subTest(arguments=arguments):
                result = self.run_cli(*arguments, key=False)
                self.assertNotEqual(result.returncode, DONE)
                self.assertIn(shown, result.stderr.decode())
                self.assertFalse(re.search(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]", result.stderr[:-1]),
                                 result.stderr)

    def test_usage_errors_say_what_is_wrong_in_a_few_words(self):
        cases = [
            (["encrpyt", "in.txt"], 'unknown command "encrpyt"'),
            (["dcrypt"], 'unknown command "dcrypt"'),
            (["encrypt", "--key-fd", "-1"], "--key-fd"),
            (["encrypt", "--key-file"], "--key-file: 1 required PATH missing"),
            ([], "a command is required: encrypt or decrypt"),
            # Each names the options at fault, never a value.
            (["encrypt", "-o", "a", "-o", "b"], "--output is given more than once"),
            (["encrypt", "--code-page", "--key-file", "x", "in.txt"], "--code-page takes a value, not the option --key-file"),
            (["encrypt", "-o", "--raw"], "--output takes a value, not the option --raw"),
        ]
        if sys.platform != "win32":
            cases.append((["encrypt", "--key-fd", "3", "--key-file", "k"], "--key-file and --key-fd exclude each other"))
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                result = self.run_cli(*arguments, key=False)
                self.assertEqual(result.returncode, USAGE, result.stderr)
                error = result.stderr.decode()
                self.assertIn(message, error)
                self.assertNotIn("the command line is wrong", error)
                self.assertLess(len(error), 200, error)

    def test_help_or_version_that_cannot_be_written_fails(self):
        for arguments in (["--help"], ["encrypt", "--help"], ["--version"]):
            with self.subTest(arguments=arguments):
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([PROGRAM, *arguments], stdout=full, stderr=subprocess.PIPE, timeout=20)
                self.assertEqual(result.returncode, IO, result.stderr)
                self.assertIn("(standard output): cannot write", result.stderr.decode())

    def test_help_and_version(self):
        help_text = self.ok("--help", key=False).decode()
        for words in ("Exit status", "--key-file", "No option takes the key itself"):
            self.assertIn(words, help_text)
        for command in ("encrypt", "decrypt"):
            options = self.ok(command, "--help", key=False).decode()
            for placeholder in ("FILE", "-o,--output OUT", "--key-file PATH", "--key-fd N", "--code-page CP"):
                self.assertIn(placeholder, options)
            self.assertNotIn("TEXT", options)
        for status in range(7):
            self.assertRegex(help_text, rf"\n  {status}  ")
        self.assertIn("--force", self.ok("decrypt", "--help", key=False).decode())
        # Fit for a terminal of 80 columns, each option's notes after its name.
        for arguments in (["--help"], ["encrypt", "--help"], ["decrypt", "--help"]):
            text = self.ok(*arguments, key=False).decode()
            self.assertEqual([line for line in text.splitlines() if len(line) > 80], [], arguments)
            self.assertNotIn("Excludes", text)
            # Nothing but option names in the option column.
            for line in text.splitlines():
                self.assertFalse(re.match(r"  --?[a-z-]+(,--[a-z-]+)? [A-Z]+ [A-Z]", line), line)
        with open(os.path.join(os.path.dirname(__file__), "../../CMakeLists.txt")) as f:
            version = f.read()
        version = version.split("project(Varnel VERSION ", 1)[1].split()[0]
        self.assertEqual(self.ok("--version", key=False).decode().strip(), "varnel-cli " + version)


class Options(Cli):
    def test_force_decrypts_with_a_wrong_key(self):
        cipher = self.ok("encrypt", stdin=b"secret line\n")
        self.write_key("other-key", "another key\n")
        refused = self.run_cli("decrypt", "--key-file", "other-key", key=False, stdin=cipher)
        self.assertEqual((refused.returncode, refused.stdout), (SUSPECT, b""))
        forced = self.run_cli("decrypt", "--force", "--key-file", "other-key", key=False, stdin=cipher)
        self.assertEqual(forced.returncode, DONE, forced.stderr)
        self.assertTrue(forced.stdout.endswith(b"\n"))
        self.assertNotEqual(forced.stdout, b"secret line\n")

    def test_each_code_page_gives_its_known_answer(self):
        answers = load_code_page_answers()
        self.assertIn("1252", answers)
        for code_page, (key, text, cipher) in answers.items():
            with self.subTest(code_page=code_page):
                self.write_key("key", key + "\n")
                line = (text + "\n").encode("utf-8")
                self.assertEqual(self.ok("encrypt", "--code-page", code_page, stdin=line), (cipher + "\n").encode())
                self.assertEqual(self.ok("decrypt", "--code-page", code_page, stdin=(cipher + "\n").encode()), line)

    def test_each_code_page_round_trips_and_refuses_what_it_lacks(self):
        for code_page, (text, missing) in CODE_PAGES.items():
            with self.subTest(code_page=code_page):
                self.round_trip(text.encode("utf-8"), "--code-page", code_page)
                if missing is None:
                    continue
                result = self.run_cli("encrypt", "--code-page", code_page, stdin=("ok\n" + missing).encode())
                self.assertEqual(result.returncode, LINE)
                self.assertIn("line 2, character 1: ", result.stderr.decode())
                self.assertIn("U+%04X" % ord(missing), result.stderr.decode())

    def test_the_default_code_page_is_874(self):
        text = CODE_PAGES["874"][0].encode("utf-8")
        self.assertEqual(self.ok("encrypt", stdin=text), self.ok("encrypt", "--code-page", "874", stdin=text))


class Key(Cli):
    def test_from_a_key_file_its_first_line_without_the_break(self):
        cipher = self.ok("encrypt", stdin=b"text\n")
        for name, content in {"lf": b"Plum key 42\nmore", "crlf": b"Plum key 42\r\n", "none": b"Plum key 42"}.items():
            with self.subTest(name):
                self.write_key("k", content)
                self.assertEqual(self.ok("encrypt", "--key-file", "k", key=False, stdin=b"text\n"), cipher)

    def test_from_a_file_descriptor(self):
        cipher = self.ok("encrypt", stdin=b"text\n")
        read_end, write_end = os.pipe()
        os.write(write_end, b"Plum key 42\n")
        os.close(write_end)
        try:
            result = self.run_cli("encrypt", "--key-fd", str(read_end), key=False, stdin=b"text\n",
                                  pass_fds=(read_end,))
        finally:
            os.close(read_end)
        self.assertEqual((result.returncode, result.stdout), (DONE, cipher), result.stderr)

    def test_a_key_descriptor_is_read_to_its_line_break_and_left_open(self):
        # The key and the text on one pipe: nothing past the key's line is
        # taken from the descriptor, and it stays open for the text.
        text = b"first line\nsecond line\n"
        cipher = self.ok("encrypt", stdin=text)
        for ending in (b"\n", b"\r\n"):
            with self.subTest(ending=ending):
                result = self.run_cli("encrypt", "--key-fd", "0", key=False, stdin=b"Plum key 42" + ending + text)
                self.assertEqual((result.returncode, result.stdout), (DONE, cipher), result.stderr)
        self.write("notes", text)
        shell = subprocess.run(["bash", "-c", '(echo "Plum key 42"; cat notes) | "$0" encrypt --key-fd 0', PROGRAM],
                               cwd=self.dir.name, capture_output=True, timeout=60)
        self.assertEqual((shell.returncode, shell.stdout), (DONE, cipher), shell.stderr)

    def test_key_file_dash_is_the_first_line_of_standard_input(self):
        # As --key-fd 0: the rest of standard input is the text, unless FILE
        # names another.
        text = b"first line\nsecond line\n"
        cipher = self.ok("encrypt", stdin=text)
        self.write("notes", text)
        cases = [
            # standard input, arguments after the command
            (b"Plum key 42\n" + text, []),
            (b"Plum key 42\r\n" + text, ["-"]),
            (b"\xef\xbb\xbfPlum key 42\n" + text, []),
            (b"Plum key 42\nnot the text\n", ["notes"]),
        ]
        for stdin, arguments in cases:
            with self.subTest(stdin=stdin[:16], arguments=arguments):
                result = self.run_cli("encrypt", "--key-file", "-", *arguments, key=False, stdin=stdin)
                self.assertEqual((result.returncode, result.stdout), (DONE, cipher), result.stderr)

    def test_a_key_file_that_others_can_read_is_used_with_a_warning(self):
        cipher = self.ok("encrypt", stdin=b"text\n")
        cases = [
            # the key file's mode, whether a warning names it
            (0o600, False),
            (0o400, False),
            (0o620, False),
            (0o640, True),
            (0o604, True),
            (0o644, True),
        ]
        for mode, warned in cases:
            with self.subTest(mode=oct(mode)):
                os.chmod(self.key_path, mode)
                result = self.run_cli("encrypt", stdin=b"text\n")
                self.assertEqual((result.returncode, result.stdout), (DONE, cipher), result.stderr)
                error = result.stderr.decode()
                if not warned:
                    self.assertEqual(error, "")
                    continue
                self.assertIn("warning: key file %s: " % self.key_path, error)
                self.assertIn("chmod go-rw", error)
                self.assertEqual(error.count("\n"), 1, error)
                self.assertNotIn("Plum", error)

    def test_an_argument_that_gives_the_key_is_refused_without_echo(self):
        for arguments in (["--key", "hunter2"], ["--key=hunter2"], ["-khunter2"], ["--password=hunter2"]):
            with self.subTest(arguments=arguments):
                result = self.run_cli("encrypt", *arguments, key=False)
                self.assertEqual(result.returncode, USAGE)
                error = result.stderr.decode()
                self.assertIn("cannot be given on the command line", error)
                self.assertIn("--key-file", error)
                self.assertNotIn("hunter2", error)

    def test_no_terminal_to_ask(self):
        result = self.run_cli("encrypt", key=False, stdin=b"text\n", start_new_session=True)
        self.assertEqual(result.returncode, KEY)
        self.assertIn("--key-file", result.stderr.decode())


class Prompt(Cli):
    """The key typed on a terminal: a pseudo-terminal is the program's /dev/tty."""

    def prompt_run(self, arguments, typed_keys, stdin_file):
        pid, terminal = pty.fork()
        if pid == 0:
            # The terminal stays open in the program while its standard
            # streams go to files: without it the terminal would hang up
            # until the program opens /dev/tty.
            os.set_inheritable(os.dup(0), True)
            with open(stdin_file, "rb") as source:
                os.dup2(source.fileno(), 0)
            out = os.open(self.path("out"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            os.dup2(out, 1)
            err = os.open(self.path("err"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            os.dup2(err, 2)
            os.execv(PROGRAM, [PROGRAM, *arguments])
        shown = b""
        for key in typed_keys:
            shown += self.read_until(terminal, b": ")
            os.write(terminal, key + b"\n")
        shown += self.read_until(terminal, None)
        status = self.wait_or_kill(pid)
        os.close(terminal)
        return status, shown, self.read("out"), self.read("err")

    @staticmethod
    def wait_or_kill(pid, timeout=20):
        """The exit status; a program still waiting for input is killed (-9)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ended, status = os.waitpid(pid, os.WNOHANG)
            if ended:
                return os.waitstatus_to_exitcode(status)
            time.sleep(0.05)
        os.kill(pid, 9)
        return os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])

    @staticmethod
    def read_until(terminal, end, timeout=20):
        seen = b""
        deadline = time.monotonic() + timeout
        while end is None or not seen.endswith(end):
            ready, _, _ = select.select([terminal], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                break
            try:
                chunk = os.read(terminal, 1024)
            except OSError:  # the program has ended
                break
            if not chunk:
                break
            seen += chunk
        return seen

    def test_encrypt_asks_twice_without_echo_and_decrypt_once(self):
        text = self.write("text", "typed key\n")
        expected = self.ok("encrypt", stdin=b"typed key\n")
        status, shown, out, err = self.prompt_run(["encrypt", text], [b"Plum key 42", b"Plum key 42"], text)
        self.assertEqual((status, out, err), (DONE, expected, b""))
        self.assertIn(b"Key: ", shown)
        self.assertIn(b"again: ", shown)
        self.assertNotIn(b"Plum", shown)

        cipher = self.write("cipher", expected)
        status, shown, out, err = self.prompt_run(["decrypt", cipher], [b"Plum key 42"], cipher)
        self.assertEqual((status, out, err), (DONE, b"typed key\n", b""))
        self.assertNotIn(b"again", shown)

    def test_an_empty_key_is_refused_at_once(self):
        text = self.write("text", "x\n")
        for command in ("encrypt", "decrypt"):
            with self.subTest(command):
                status, shown, out, err = self.prompt_run([command, text], [b""], text)
                self.assertEqual((status, out), (KEY, b""))
                self.assertNotIn(b"again", shown)
                self.assertIn(b"Key must be between 1 and 56 bytes", err)

    def test_end_of_input_at_the_prompt_ends_the_prompt_line(self):
        # Ctrl+D types no line break: the program gives the one that the
        # message on the same terminal then starts after.
        text = self.write("text", "x\n")
        pid, terminal = pty.fork()
        if pid == 0:
            os.execv(PROGRAM, [PROGRAM, "decrypt", text])
        shown = self.read_until(terminal, b": ")
        os.write(terminal, b"\x04")
        shown += self.read_until(terminal, None)
        status = self.wait_or_kill(pid)
        os.close(terminal)
        self.assertEqual(status, KEY, shown)
        self.assertIn(b"Key: \r\nvarnel-cli: the key: ", shown)

    def test_a_typed_key_that_is_not_utf8_points_to_raw(self):
        # A terminal in another character set (Latin-1 here) sends other bytes.
        text = self.write("text", "x\n")
        status, _, out, err = self.prompt_run(["decrypt", text], [b"cl\xe9"], text)
        self.assertEqual((status, out), (KEY, b""))
        self.assertIn(b"not UTF-8", err)
        self.assertIn(b"--raw", err)

    def test_two_different_keys_are_refused(self):
        text = self.write("text", "x\n")
        status, _, out, err = self.prompt_run(["encrypt", text], [b"Plum key 42", b"Plum key 43"], text)
        self.assertEqual((status, out), (KEY, b""))
        self.assertIn(b"differ", err)


    def test_ctrl_z_at_the_prompt_restores_the_terminal_and_asks_again(self):
        import signal
        import termios
        cipher = self.write("cipher", self.ok("encrypt", stdin=b"typed key\n"))
        pid, terminal = pty.fork()
        if pid == 0:
            # A shell's job control in small: the program runs in a process
            # group of its own in the foreground (a stop is not discarded as
            # in an orphaned group); when it stops, whether the terminal
            # echoes is noted, and the program is continued, as by fg.
            status = 99
            try:
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                child = os.fork()
                if child == 0:
                    os.setpgid(0, 0)
                    os.tcsetpgrp(0, os.getpgrp())
                    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
                    os.execv(PROGRAM, [PROGRAM, "decrypt", cipher, "-o", self.path("out")])
                _, status = os.waitpid(child, os.WUNTRACED)
                if os.WIFSTOPPED(status):
                    echoes = termios.tcgetattr(0)[3] & termios.ECHO
                    with open(self.path("echo while stopped"), "w") as f:
                        f.write("on" if echoes else "off")
                    time.sleep(0.2)
                    os.tcsetpgrp(0, child)
                    os.killpg(child, signal.SIGCONT)
                    _, status = os.waitpid(child, 0)
                status = os.waitstatus_to_exitcode(status)
            finally:
                os._exit(status & 0xFF)
        shown = self.read_until(terminal, b"Key: ")
        # Part of the key, then Ctrl+Z; the rest after the program goes on.
        os.write(terminal, b"Plum k\x1a")
        shown += self.read_until(terminal, b"Key: ")
        os.write(terminal, b"Plum key 42\n")
        shown += self.read_until(terminal, None)
        _, status = os.waitpid(pid, 0)
        os.close(terminal)
        self.assertEqual(os.waitstatus_to_exitcode(status), DONE, shown)
        self.assertEqual(self.read("echo while stopped"), b"on")
        self.assertNotIn(b"Plum", shown)
        self.assertNotIn(b"key 42", shown)
        self.assertIn(b"type the key again from the start", shown)
        self.assertEqual(self.read("out"), b"typed key\n")

    def test_ctrl_c_at_the_prompt_leaves_no_output_file(self):
        import signal
        text = self.write("text", "x\n")
        for existing in (None, b"what was there\n"):
            with self.subTest(existing=existing):
                if existing is not None:
                    self.write("out.txt", existing)
                pid, terminal = pty.fork()
                if pid == 0:
                    os.execv(PROGRAM, [PROGRAM, "decrypt", text, "-o", self.path("out.txt")])
                self.assertIn(b"Key: ", self.read_until(terminal, b": "))
                os.write(terminal, b"Plum\x03")
                self.read_until(terminal, None)
                _, status = os.waitpid(pid, 0)
                os.close(terminal)
                self.assertEqual(os.waitstatus_to_exitcode(status), -signal.SIGINT)
                expected = ["key", "text"] + ([] if existing is None else ["out.txt"])
                self.assertEqual(sorted(os.listdir(self.dir.name)), sorted(expected))
                if existing is not None:
                    self.assertEqual(self.read("out.txt"), existing)


class Progress(Prompt):
    """The progress line, on standard error when that is a terminal."""

    def terminal_run(self, arguments):
        pid, terminal = pty.fork()
        if pid == 0:
            os.execv(PROGRAM, [PROGRAM, *arguments])
        shown = self.read_until(terminal, None, timeout=120)
        _, status = os.waitpid(pid, 0)
        os.close(terminal)
        return os.waitstatus_to_exitcode(status), shown

    def test_shown_for_a_large_input_and_cleared_at_the_end(self):
        self.write("big.txt", b"line of text\n" * 600000)  # 7.8 MB, over the 4 MiB from which it shows
        self.write("small.txt", b"line of text\n" * 1000)
        self.ok("encrypt", "big.txt", "-o", "big.cipher")
        cases = [
            ("encrypt", "big.txt", b"varnel-cli: encrypting: "),
            ("decrypt", "big.cipher", b"varnel-cli: decrypting: "),
            ("encrypt", "small.txt", None),
        ]
        for command, source, line in cases:
            with self.subTest(command=command, source=source):
                status, shown = self.terminal_run(
                    [command, "--key-file", self.key_path, self.path(source), "-o", self.path("out")])
                self.assertEqual(status, DONE, shown)
                if line is None:
                    self.assertEqual(shown, b"")
                    continue
                self.assertTrue(shown.startswith(b"\r" + line), shown[:80])
                self.assertIn(line + b"100%", shown)
                # Blanked out at the end, so that the prompt after it starts clean.
                self.assertTrue(shown.endswith(b"\r" + b" " * 60 + b"\r"), shown[-80:])


    def test_cleared_before_the_output_reaches_the_terminal(self):
        # Standard output is the same terminal: the progress line is blanked
        # before the first line of the result, and nothing blanks the last.
        self.write("big.txt", b"line of text\n" * 400000 + b"last line without a break")
        self.ok("encrypt", "big.txt", "-o", "big.cipher")
        status, shown = self.terminal_run(["decrypt", "--key-file", self.key_path, self.path("big.cipher")])
        self.assertEqual(status, DONE, shown[-200:])
        blank = b"\r" + b" " * 60 + b"\r"
        self.assertIn(b"decrypting: 100%", shown)
        self.assertLess(shown.index(blank), shown.index(b"line of text"))
        self.assertTrue(shown.endswith(b"\r\nlast line without a break"), shown[-200:])

    def test_cleared_when_a_signal_ends_the_program(self):
        import signal
        self.write("big.txt", b"line of text\n" * 6000000)  # 78 MB: the signal comes while it runs
        pid, terminal = pty.fork()
        if pid == 0:
            os.execv(PROGRAM, [PROGRAM, "encrypt", "--key-file", self.key_path, self.path("big.txt"),
                               "-o", self.path("out")])
        shown = b""
        while b"encrypting: " not in shown:
            shown += os.read(terminal, 1024)
        # Stopped at once, so that it is still running when the signal comes.
        os.kill(pid, signal.SIGSTOP)
        os.kill(pid, signal.SIGTERM)
        os.kill(pid, signal.SIGCONT)
        shown += self.read_until(terminal, None)
        _, status = os.waitpid(pid, 0)
        os.close(terminal)
        self.assertEqual(os.waitstatus_to_exitcode(status), -signal.SIGTERM, shown[-200:])
        self.assertIn(b"encrypting: ", shown)
        self.assertTrue(shown.endswith(b"\r" + b" " * 60 + b"\r"), shown[-80:])
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["big.txt", "key"])


class ControlCharacters(Cli):
    """Control characters in a result that goes to a terminal are shown, as
    cat -v shows them, not acted on; a file or pipe gets them as they are."""

    def to_terminal(self, arguments):
        """Standard output on a pseudo-terminal: what it showed, the status
        and standard error."""
        pid, terminal = pty.fork()
        if pid == 0:
            err = os.open(self.path("err"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            os.dup2(err, 2)
            os.execv(PROGRAM, [PROGRAM, *arguments])
        shown = Prompt.read_until(terminal, None)
        status = Prompt.wait_or_kill(pid)
        os.close(terminal)
        # The terminal turns each "\n" into "\r\n".
        return status, shown.replace(b"\r\n", b"\n"), self.read("err").decode()

    def test_shown_visibly_on_a_terminal_and_unchanged_in_a_pipe(self):
        cases = [
            # code page, decrypted line, what the terminal shows of it
            ("utf-8", "a\x1b]0;title\x07b\n", b"a^[]0;title^Gb\n"),
            ("utf-8", "del\x7f c1\u009b2J nul\x00.\n", b"del^? c1M-^[2J nul^@.\n"),
            ("874", "สวัสดี\x1b[2J\n", "สวัสดี^[[2J\n".encode()),
            ("utf-8", "tab\tkept\n", b"tab\tkept\n"),
        ]
        for code_page, line, shown in cases:
            with self.subTest(line=line):
                data = line.encode("utf-8")
                cipher = self.write("cipher", self.ok("encrypt", "--code-page", code_page, stdin=data))
                self.assertEqual(self.ok("decrypt", "--code-page", code_page, cipher), data)
                status, output, error = self.to_terminal(
                    ["decrypt", "--key-file", self.key_path, "--code-page", code_page, cipher])
                self.assertEqual((status, output), (DONE, shown), error)
                if shown == data:
                    self.assertEqual(error, "")
                else:
                    self.assertIn("control characters", error)
                    self.assertEqual(error.count("varnel-cli: "), 1, error)

    def test_the_note_starts_on_a_line_of_its_own(self):
        # A result without a final line break on the same terminal as the note.
        cipher = self.write("cipher", self.ok("encrypt", stdin=b"bell\x07"))
        pid, terminal = pty.fork()
        if pid == 0:
            os.execv(PROGRAM, [PROGRAM, "decrypt", "--key-file", self.key_path, cipher])
        shown = Prompt.read_until(terminal, None)
        self.assertEqual(Prompt.wait_or_kill(pid), DONE, shown)
        os.close(terminal)
        self.assertTrue(shown.startswith(b"bell^G\r\nvarnel-cli: "), shown)


class ByteOrderMark(Cli):
    """A byte order mark opening a UTF-8 file is its signature; U+FEFF
    anywhere else is a character like any other."""

    BOM = b"\xef\xbb\xbf"

    def test_the_signature_of_a_text_or_key_file_is_dropped(self):
        plain = self.ok("encrypt", stdin=b"text\r\n")
        self.assertEqual(self.ok("encrypt", self.write("bom.txt", self.BOM + b"text\r\n")), plain)
        self.assertEqual(self.ok("decrypt", self.write("bom.cipher", self.BOM + plain)), b"text\r\n")
        self.write_key("bom-key", self.BOM + b"Plum key 42\r\n")
        self.assertEqual(self.ok("encrypt", "--key-file", "bom-key", key=False, stdin=b"text\r\n"), plain)
        # Only the first: a second is the text's own U+FEFF.
        twice = self.ok("encrypt", "--code-page", "utf-8", stdin=self.BOM * 2 + b"x\n")
        self.assertNotEqual(twice, self.ok("encrypt", "--code-page", "utf-8", stdin=b"x\n"))
        self.assertEqual(self.ok("decrypt", "--code-page", "utf-8", stdin=twice), self.BOM + b"x\n")
        # --raw takes the bytes as they are.
        self.assertNotEqual(self.ok("encrypt", "--raw", stdin=self.BOM + b"text\r\n"), plain)

    def piece_boundary_text(self):
        # The first piece (1 MiB) ends in a line break, so that the second
        # starts with U+FEFF; another one sits inside a line.
        first_piece = b"x" * 99 + b"\n"
        first_piece = first_piece * 10485 + b"y" * 75 + b"\n"
        self.assertEqual(len(first_piece), 1 << 20)
        return first_piece + "\ufeffstarts the second piece\nin\ufeffside\n\ufeff".encode("utf-8")

    def test_u_feff_is_kept_wherever_a_piece_starts(self):
        data = self.piece_boundary_text()
        self.write("big.txt", data)
        self.ok("encrypt", "--code-page", "utf-8", "big.txt", "-o", "big.cipher")
        # Decrypt takes every line back, U+FEFF first or not, as text.
        self.ok("decrypt", "--code-page", "utf-8", "big.cipher", "-o", "big.back")
        self.assertEqual(self.read("big.back"), data)

    def test_u_feff_outside_the_code_page_is_named_where_a_piece_starts(self):
        self.write("big.txt", self.piece_boundary_text())
        result = self.run_cli("encrypt", "big.txt")
        self.assertEqual(result.returncode, LINE, result.stderr)
        self.assertIn("big.txt: line 10487, character 1: ", result.stderr.decode())
        self.assertIn("(U+FEFF)", result.stderr.decode())


class Descriptors(Cli):
    """The descriptors that the command line names, and standard ones that
    the program is started without: a file that the program opens never
    takes their place."""

    def run_redirected(self, redirections, *arguments, stdin=b""):
        """The program run by a shell with redirections, such as 3>&- or >&-."""
        return subprocess.run(["sh", "-c", 'exec "$0" "$@" ' + redirections, PROGRAM, *arguments], input=stdin,
                              capture_output=True, cwd=self.dir.name, timeout=60)

    def test_a_key_descriptor_that_cannot_give_the_key_is_refused_before_anything_is_opened(self):
        # The text's first line is a key: a file that took the descriptor's
        # number would give it, and the run would succeed.
        self.write("notes.txt", "Plum key 42\nsecret\n")
        cases = [
            # redirections, descriptor, what the message says
            ("3>&-", "3", "key descriptor 3: not open"),
            ("9>&-", "9", "key descriptor 9: not open"),
            ("3>written", "3", "key descriptor 3: not open for reading"),
            ("<&-", "0", "key descriptor 0: not open"),
        ]
        for redirections, descriptor, message in cases:
            with self.subTest(redirections):
                result = self.run_redirected(redirections, "encrypt", "--key-fd", descriptor, "notes.txt")
                self.assertEqual((result.returncode, result.stdout), (KEY, b""), result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertNotIn("secret", result.stderr.decode())

    def test_a_warning_with_standard_error_closed_reaches_no_file(self):
        # The output file would otherwise take descriptor 2 and the warning
        # about the key file would land in it.
        cipher = self.ok("encrypt", stdin=b"text\n")
        os.chmod(self.key_path, 0o644)
        self.write("text", b"text\n")
        result = self.run_redirected("< text 2>&-", "encrypt", "--key-file", self.key_path, "-o", "out")
        self.assertEqual(result.returncode, DONE)
        self.assertEqual(self.read("out"), cipher)

    def test_a_closed_standard_descriptor_is_never_taken_by_a_file(self):
        self.write("small.txt", b"line of text\n")
        self.write("big.txt", b"line of text\n" * 400000)  # 5.2 MB: over the 4 MiB held in memory
        key = ["--key-file", self.key_path]
        cases = [
            # redirections, arguments, expected status, what the message says
            ("< small.txt >&-", ["encrypt", *key], IO, "(standard output): closed"),
            ("< big.txt >&-", ["encrypt", *key], IO, "(standard output): closed"),
            (">&-", ["encrypt", *key, "big.txt"], IO, "(standard output): closed"),
            ("<&-", ["encrypt", *key], IO, "(standard input): closed"),
            ("<&-", ["encrypt", "--key-file", "-", "small.txt"], KEY, "(standard input): closed"),
        ]
        for redirections, arguments, status, message in cases:
            with self.subTest(redirections=redirections, arguments=arguments):
                result = self.run_redirected(redirections, *arguments)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr.decode())
        self.assertEqual(self.read("small.txt"), b"line of text\n")
        self.assertEqual(self.read("big.txt"), b"line of text\n" * 400000)


def main():
    global PROGRAM, FIXTURE
    PROGRAM = os.path.realpath(sys.argv[1])
    FIXTURE = os.path.realpath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=1)


if __name__ == "__main__":
    main()
