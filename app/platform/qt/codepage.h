#pragma once
// Text to bytes and back in the code pages that the program offers, through
// QtCore's converters: ICU's tables of Windows' code pages (which ICU name
// gives Windows' own table is said, and tested, beside IcuName), and Qt's
// own UTF-8.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <memory>
#include <string_view>

#include "commands/convertingcodepage.h"

namespace varnel::qt {

// The name under which Qt's converters (ICU) have Windows' own table of the
// code page; nullptr for a code page that the program does not offer.
const char* IcuName(unsigned codePage) noexcept;

// Replaces out by what decoder makes of bytes, written straight into it:
// within its capacity out is overwritten in place, beyond it wiped before
// it is let go, as it may hold plaintext. The decoder's error flag tells
// whether bytes were valid.
void DecodeInto(QStringDecoder& decoder, std::string_view bytes, std::u16string& out);

// A code page for the commands, as Qt's converter has it. Its decoding is
// the window's: a byte that is no character becomes U+FFFD.
class QtCodePage final : public app::ConvertingCodePage {
public:
    // Throws std::invalid_argument for a code page that the program does
    // not offer, std::runtime_error when Qt has no converter for it.
    explicit QtCodePage(unsigned codePage);
    void Decode(std::string_view bytes, std::u16string& out) const override;

protected:
    // Qt's encoder would silently write "?" for a character that the code
    // page lacks; its error flag tells.
    bool EncodeWhole(std::u16string_view text, std::string& out) const override;
};

// The code page that an option names (874, 1250..1258, utf-8), for a window
// or a program without one. Throws std::invalid_argument, saying what the
// option takes, for any other text.
std::unique_ptr<QtCodePage> MakeCodePage(std::string_view option);

// Decodes a long text a piece at a time into one buffer that every piece
// reuses, so that a large text need not exist whole as a QString beside its
// bytes. Each piece must end where a character ends (PieceEnd).
class PieceDecoder {
public:
    // Throws std::runtime_error when Qt has no converter for the code page.
    explicit PieceDecoder(unsigned codePage);
    ~PieceDecoder();  // wipes the buffer
    PieceDecoder(const PieceDecoder&) = delete;
    PieceDecoder& operator=(const PieceDecoder&) = delete;

    // The text of bytes, valid until the next call.
    const QString& Decode(QByteArrayView bytes);

private:
    // Wipes the whole buffer, beyond the last piece too.
    void Wipe() noexcept;

    QStringDecoder decoder_;
    QString buffer_;
    qsizetype used_ = 0;  // the most of the buffer any piece has used
};

// Whether bytes may be cut before bytes[at] without splitting a character:
// anywhere in a single-byte code page, before any byte but a continuation
// byte in UTF-8.
bool MayCutBefore(unsigned codePage, std::string_view bytes, std::size_t at) noexcept;

}  // namespace varnel::qt
