/*
 * Opens the code page that an option names and makes decoders that turn its bytes into UTF-16
 * through Qt. A decoder takes only the number from the CodePage and picks its converter by that.
 * An option that MakeCodePage refuses as an invalid argument ends as a usage Failure, a converter
 * that Qt lacks as std::runtime_error.
 */
#include "cli/codepages.h"

#include <QStringDecoder>

#include <stdexcept>
#include <string>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "commands/codepages.h"
#include "platform/qt/codepage.h"

namespace varnel::cli {
namespace {

// Qt's converter for the code page, the one that QtCodePage asks. A
// decrypted line that starts with U+FEFF keeps it (ConvertInitialBom).
QStringDecoder MakeDecoder(unsigned codePage) {
    // Stateless keeps nothing between calls, so a character cut in two at the end of bytes is not
    // completed by the next Decode.
    constexpr auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder decoder = codePage == app::kUtf8CodePage ? QStringDecoder(QStringConverter::Utf8, flags)
                                                            : QStringDecoder(app::IcuName(codePage), flags);
    if (!decoder.isValid()) throw std::runtime_error("This Qt cannot convert from " + app::DescribeCodePage(codePage));
    return decoder;
}

class QtCodePageDecoder final : public CodePageDecoder {
public:
    explicit QtCodePageDecoder(unsigned codePage) : decoder_(MakeDecoder(codePage)) {}

    void Decode(std::string_view bytes, std::u16string& wide) override {
        const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const auto space = static_cast<std::size_t>(decoder_.requiredSpace(view.size()));
        // Growing beyond the capacity frees the old buffer, so the text in it is wiped first.
        if (space > wide.capacity()) WipeString(wide);
        wide.resize(space);
        QChar* const start = reinterpret_cast<QChar*>(wide.data());
        // requiredSpace is an upper bound; the end that appendToBuffer returns cuts wide down to
        // what was written.
        wide.resize(static_cast<std::size_t>(decoder_.appendToBuffer(start, view) - start));
    }

private:
    QStringDecoder decoder_;
};

}  // namespace

std::unique_ptr<app::CodePage> OpenCodePage(std::string_view option) {
    // Linux has no system code page: Thai, as the window starts with.
    if (option.empty()) option = "874";
    try {
        return app::MakeCodePage(option);
    } catch (const std::invalid_argument& e) {
        throw Failure(ExitStatus::kUsage, "--code-page " + std::string(option) + ": " + e.what());
    }
}

std::unique_ptr<CodePageDecoder> OpenCodePageDecoder(const app::CodePage& codePage) {
    return std::make_unique<QtCodePageDecoder>(codePage.Number());
}

}  // namespace varnel::cli
