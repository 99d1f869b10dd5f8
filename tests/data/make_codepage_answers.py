#!/usr/bin/env python3
"""Writes the bytes of codepage_answers.txt: for each code page, a key and a
line of its own letters in UTF-8 and as that code page's bytes, made by
Python's codecs (built from Microsoft's mapping tables), not by the program.
The ciphertext lines come from the tests' reference chain on libgcrypt; the
command tests check them against it (CodePageAnswers.ReferenceModelGivesThem).
Run it again only to add a code page; keep the cipher lines it cannot make."""

import sys

# (code page, Python's codec, key, line)
ANSWERS = [
    (874, "cp874", "กุญแจไทย", "ภาษาไทยง่ายนิดเดียว"),
    (1250, "cp1250", "Klíč žluťoučký", "Příliš žluťoučký kůň úpěl ďábelské ódy"),
    (1251, "cp1251", "Ключ", "Съешь же ещё этих мягких французских булок"),
    (1252, "cp1252", "clé", "café"),
    (1253, "cp1253", "Κλειδί", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία"),
    (1254, "cp1254", "Anahtar ğ", "Pijamalı hasta yağız şoföre çabucak güvendi"),
    (1255, "cp1255", "מפתח", "דג סקרן שט בים מאוכזב"),
    (1256, "cp1256", "مفتاح", "نص حكيم له سر قاطع"),
    (1257, "cp1257", "Raktas ą", "Įlinkdama fechtuotojo špaga sublykčiojusi"),
    # Code page 1258 has the tone marks as combining characters of their own.
    (1258, "cp1258", "Kho\u0301a", "Tiê\u0301ng Viê\u0323t"),
    (65001, "utf-8", "ключ 鍵", "Grüße, 世界 🌍"),
    (932, "cp932", "鍵", "日本語のテキスト"),
    (936, "cp936", "钥匙", "简体中文文本"),
    (949, "cp949", "열쇠", "한국어 텍스트"),
    (950, "cp950", "鑰匙", "繁體中文文字"),
]


def main():
    out = sys.stdout
    for number, codec, key, line in ANSWERS:
        out.write(f"\n[{number}]\n")
        out.write(f"key={key}\nkeyBytes={key.encode(codec).hex().upper()}\n")
        out.write(f"text={line}\nbytes={line.encode(codec).hex().upper()}\n")


if __name__ == "__main__":
    main()
