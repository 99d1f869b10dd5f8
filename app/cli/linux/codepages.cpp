#include "cli/codepages.h"

#include <QStringDecoder>

#include <stdexcept>

#include "cipher/wipe.h"
#include "cli/failure.h"
#include "qt/codepage874.h"

namespace varnel::cli {
namespace {

void CheckOffered(std::string_view option) {
    if (option != "874")
        throw Failure(ExitStatus::kUsage,
                      "--code-page " + std::string(option) + ": not a code page that varnel-cli offers (874)");
}

// Qt's ICU converter for the code page, the one that CodePage874 asks.
class QtCodePageDecoder final : public CodePageDecoder {
public:
    QtCodePageDecoder() : decoder_(app::kCodePage874, QStringConverter::Flag::Stateless) {
        if (!decoder_.isValid()) throw std::runtime_error("The Thai code page (874) is not available in this Qt");
    }

    void Decode(std::string_view bytes, std::u16string& wide) override {
        const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const auto space = static_cast<std::size_t>(decoder_.requiredSpace(view.size()));
        if (space > wide.capacity()) WipeString(wide);
        wide.resize(space);
        QChar* const start = reinterpret_cast<QChar*>(wide.data());
        wide.resize(static_cast<std::size_t>(decoder_.appendToBuffer(start, view) - start));
    }

private:
    QStringDecoder decoder_;
};

}  // namespace

std::unique_ptr<app::CodePage> OpenCodePage(std::string_view option) {
    CheckOffered(option);
    return std::make_unique<app::CodePage874>();
}

std::unique_ptr<CodePageDecoder> OpenCodePageDecoder(std::string_view option) {
    CheckOffered(option);
    return std::make_unique<QtCodePageDecoder>();
}

}  // namespace varnel::cli
