#pragma once
// Text to bytes and back in the program's code page, Windows Thai (874),
// through Qt's ICU converter "windows-874", which has Windows' own table for
// all 256 bytes. (Qt's "CP874" is IBM's different table: not used.)

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

#include "commands/codepage.h"

namespace varnel::app {

inline constexpr const char* kCodePage874 = "windows-874";

// The bytes of a text, or where the text first holds a character that the
// code page cannot represent (Qt's encoder would silently write "?" for it).
struct CodePageBytes {
    QByteArray bytes;                            // empty when unrepresentable
    std::optional<qsizetype> unrepresentableAt;  // index into the text
};

// Throws std::runtime_error when Qt has no converter for the code page.
CodePageBytes ToCodePage874(QStringView text);
// Every byte maps to a character; throws like ToCodePage874.
QString FromCodePage874(QByteArrayView bytes);

// The code page for the commands, as Qt's converter has it. Every text byte
// is one character, so which bytes are text, and which character each is,
// is asked of the converter once for all 256 and kept: a decrypted line is
// judged as fast as it can be read.
class CodePage874 final : public CodePage {
public:
    CodePage874();  // throws like FromCodePage874
    std::optional<std::size_t> Encode(std::u16string_view text, std::string& out) const override;
    bool IsText(std::string_view bytes) const noexcept override;
    std::u32string Characters(std::string_view bytes) const override;

private:
    std::array<bool, 256> text_{};
    std::array<char32_t, 256> characters_{};
};

// Decodes a long text a piece at a time into one buffer that every piece
// reuses, so that a large text need not exist whole as a QString beside its
// bytes. The pieces may split the text anywhere: every byte is one character.
class PieceDecoder874 {
public:
    PieceDecoder874();   // throws like FromCodePage874
    ~PieceDecoder874();  // wipes the buffer
    PieceDecoder874(const PieceDecoder874&) = delete;
    PieceDecoder874& operator=(const PieceDecoder874&) = delete;

    // The text of bytes, valid until the next call.
    const QString& Decode(QByteArrayView bytes);

private:
    // Wipes the whole buffer, beyond the last piece too.
    void Wipe() noexcept;

    QStringDecoder decoder_;
    QString buffer_;
    qsizetype used_ = 0;  // the most of the buffer any piece has used
};

// The 1-based number of the line that holds text[at], with lines split at
// "\n", "\r\n" or "\r" as the commands split them.
std::size_t LineNumberAt(QStringView text, qsizetype at);

}  // namespace varnel::app
