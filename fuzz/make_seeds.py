#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: fuzz/corpus/<target>/<name>.

The targets split their input with FuzzedDataProvider: strings and byte runs
come from the front of the input, numbers and flags from the back (one byte
each here, read from the last byte backwards). A seed is therefore the front
part followed by the back bytes in reverse order of use. Run this after
changing how a target reads its input, and commit the result.
"""

import pathlib

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"

# Cipher modes and string modes as the targets read them.
ECB, CBC, CFB, OFB = range(4)
ENCODE, NORMAL = 0, 1


class Seed:
    def __init__(self):
        self.front = bytearray()
        self.back = []

    def byte(self, value):  # ConsumeIntegralInRange over at most 256 values, ConsumeBool
        self.back.append(value)
        return self

    def run(self, data):  # ConsumeBytesAsString, ConsumeRemainingBytesAsString
        self.front += data
        return self

    def string(self, data):  # ConsumeRandomLengthString: "\\" doubled, ended by "\\" and another byte
        self.front += data.replace(b"\\", b"\\\\") + b"\\;"
        return self

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def write(target, seeds):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds.items():
        (folder / name).write_bytes(data if isinstance(data, bytes) else data.bytes())


# Thai in code page 874 ("sawatdi khrap") and Latin text.
THAI = "สวัสดีครับ".encode("cp874")
IV = b"Plum Garden"


def decode_seeds():
    return {
        "empty": b"",
        "zero-group": b"++++",
        "byte-255": b"zk",
        "lone-character": b"z",
        "leftover-bits": b"zl",
        "two-bytes": b"Hello",
        "one-block": b"0123456789A",
        "two-blocks": b"Varnel+-encrypts+text+0",
        "trailing-blank": b"0123456789A ",
        "standard-alphabet": b"QUJD/w==",
        "line-break": b"abcd\r\nefgh",
    }


def decrypt_call(seed, mode, string_mode, in_place, checked, data):
    return seed.byte(mode).byte(string_mode).byte(in_place).byte(checked).string(data)


def decrypt_setup(key, iv=IV, set_key=1, set_iv=1, iv_first=0):
    return Seed().byte(set_key).byte(set_iv).byte(iv_first).byte(len(key) - 1).run(key).string(iv)


def wide_decrypt_calls():
    seed = decrypt_setup(b"wide groups")
    for turn in range(3):
        seed = decrypt_call(seed, CBC, NORMAL, turn % 2, 1, bytes((i * 7 + turn) % 256 for i in range(8 * 69)))
        seed = decrypt_call(seed, CFB, NORMAL, 0, 1, bytes(range(256)) * 2)
    return decrypt_call(seed, ECB, NORMAL, 0, 0, bytes(range(8 * 17)))


def decrypt_seeds():
    return {
        "cbc-encoded": decrypt_call(decrypt_setup(b"secret"), CBC, ENCODE, 0, 1, b"0123456789ABCDEFGHIJKL"),
        "chain-of-modes": decrypt_call(
            decrypt_call(
                decrypt_call(decrypt_setup(b"k" * 56), ECB, NORMAL, 0, 0, bytes(range(16))),
                CFB, ENCODE, 1, 1, b"zzzzzzzzzzz"),
            OFB, NORMAL, 0, 1, bytes(range(248, 256)) * 3),
        "no-key": decrypt_call(decrypt_setup(b"x", set_key=0), CBC, ENCODE, 0, 1, b"0123456789A"),
        "no-iv": decrypt_call(decrypt_setup(b"key", set_iv=0), CFB, ENCODE, 0, 1, b"0123456789A"),
        "too-short": decrypt_call(decrypt_setup(b"key"), CBC, ENCODE, 0, 1, b"0123456789"),
        "partial-block": decrypt_call(decrypt_setup(b"key"), CBC, NORMAL, 1, 1, b"123456789"),
        "invalid-character": decrypt_call(decrypt_setup(THAI), CBC, ENCODE, 0, 1, b"0123456789A "),
        # Long enough for the vector paths: steps of several groups of 8 or
        # 16 blocks, single groups and a scalar rest, the chain across calls.
        # CBC and CFB three times each, in turn: the calls take the paths in
        # turn, so each of the two meets every path.
        "wide-groups": wide_decrypt_calls(),
    }


def round_trip_link(seed, mode, string_mode, in_place, plaintext):
    return seed.byte(mode).byte(string_mode).byte(in_place).string(plaintext)


def round_trip_setup(key, iv=IV, iv_first=0, burn_between=0):
    return Seed().byte(iv_first).byte(burn_between).byte(len(key) - 1).run(key).string(iv)


def wide_round_trip_links():
    seed = round_trip_setup(b"wide groups")
    for turn in range(3):
        seed = round_trip_link(seed, CBC, NORMAL, turn % 2, bytes((i * 5 + turn) % 256 for i in range(549)))
        seed = round_trip_link(seed, CFB, ENCODE, 0, THAI * 40)
    return round_trip_link(seed, ECB, NORMAL, 0, bytes(range(256)) * 2)


def round_trip_seeds():
    return {
        "one-line": round_trip_link(round_trip_setup(b"secret"), CBC, ENCODE, 0, b"Hello world"),
        "mixed-chain": round_trip_link(
            round_trip_link(
                round_trip_link(
                    round_trip_link(round_trip_setup(b"k" * 56, iv=b"", burn_between=1),
                                    ECB, NORMAL, 0, bytes(range(8))),
                    CBC, ENCODE, 1, b""),
                CFB, ENCODE, 0, THAI),
            OFB, NORMAL, 1, bytes(range(256))),
        "long-iv": round_trip_link(round_trip_setup(b"\x00", iv=b"0123456789abcdef!", iv_first=1),
                                   CFB, NORMAL, 0, b"\x08" * 8),
        # Long enough for the vector paths, as in decrypt's "wide-groups".
        "wide-groups": wide_round_trip_links(),
    }


# The Decrypt command target's modes.
DECRYPT, ENCRYPT_BYTES, ENCRYPT_WINDOW_TEXT = range(3)


def command_seed(mode, key, text):
    return Seed().byte(mode).string(key).run(text)


def utf16(text):
    return text.encode("utf-16-le", "surrogatepass")


def decrypt_command_seeds():
    lines = b"Hello\r\n" + THAI + b"\r\n\r\n" + b"x" * 40 + b"\n\rlast"
    return {
        "round-trip-lines": command_seed(1, b"secret", lines),
        "round-trip-not-text": command_seed(1, b"k" * 56, b"\x00\x01\x02\r\n\x7f"),
        "empty-text": command_seed(1, THAI, b""),
        "key-too-long": command_seed(0, b"k" * 57, b"0123456789A"),
        "key-empty": command_seed(1, b"", b"text"),
        "wrong-key": command_seed(0, b"secret", b"0123456789A\r\n\r\nzzzzzzzzzzz\n"),
        "bad-second-line": command_seed(0, b"secret", b"0123456789A\n0123456789A \n"),
        "short-line": command_seed(0, b"secret", b"\r\r0123456789"),
        "window-controls": command_seed(
            ENCRYPT_WINDOW_TEXT, utf16("secret"),
            utf16("\f\a\x1b\v\x7f\x00\u0081\u0088\uf8c1\uf8c5\n\u0e01\u0e02\r\n\r")),
        "window-lone-surrogate": command_seed(ENCRYPT_WINDOW_TEXT, utf16("key"), utf16("ab\ud800")),
    }


def cli_input_seeds():
    # The first byte is the piece size less one (modulo 64), the rest the input.
    thai = "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35".encode()
    return {
        "empty": b"\x07",
        "crlf-across-pieces": b"\x03" + b"abc\r\nde\r\nf\r\n",
        "line-longer-than-piece": b"\x01" + b"x" * 40 + b"\nshort\n",
        "mixed-breaks-no-final": b"\x05" + b"one\rtwo\r\nthree\n\n\rfour",
        "thai-utf8": b"\x08" + thai + b"\n" + thai + b" Latin\r\n",
        "not-utf8-second-line": b"\x04" + b"fine\n\xe0\xb8\n\xff\xfe\n",
        "only-cr": b"\x00" + b"\r",
        "ciphertext-then-a-blank": b"\x10" + b"TX1be6W-yolzT5WVFy1vUE\n\nF3egtohHm0k\r\nAXcW09WqZi2\rab cd\n",
        "thai-and-latin-text": b"(" + "สวัสดี café\r\nЪ€ \u201cx\u201d\n\nlast".encode(),
        # Thai from both halves of its block of Unicode, long enough for
        # characters to cross the sixteen-byte blocks of the conversion.
        "thai-across-blocks": b"\x3f" + ("เไ่้ " + "สวัสดี" * 3 + " ok ๑๒๓\n").encode() * 3,
    }


if __name__ == "__main__":
    write("decode", decode_seeds())
    write("decrypt", decrypt_seeds())
    write("round_trip", round_trip_seeds())
    write("decrypt_command", decrypt_command_seeds())
    write("cli_input", cli_input_seeds())
