// varnel-cli's conversions between UTF-8 and code page 874, alone, in
// memory, on the mixed text of cli_bench (thai:0) and on Thai (thai:1): the direct tables
// both ways beside the platform's way through UTF-16, and the wrong-key
// check of decrypted lines. Bytes per second are of the UTF-8 text.
//
//   cmake --build build --target conversion_bench && build/bench/conversion_bench

#include <benchmark/benchmark.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/directcodepage.h"
#include "commands/lines.h"
#include "platform/qt/codepage.h"
#include "window_texts.h"

using namespace Qt::Literals::StringLiterals;

namespace varnel::bench {
namespace {

constexpr std::size_t kLines = 100'000;  // of 60 characters: about 7 MB of UTF-8

// A text of lines of 60 characters: mixed, as cli_bench's (about one word
// in four Thai), or Thai, words of Thai alone with blanks between them, where
// nearly every character is three bytes of UTF-8.
QString MakeThaiText(std::size_t lines) {
    const QString words[] = {u"ภาษาไทย"_s, u"สวัสดี"_s, u"ราคา"_s, u"บาท"_s, u"กรุงเทพฯ"_s, u"ข้อความ"_s, u"ตัวอย่าง"_s};
    QString text;
    for (std::size_t i = 0, word = 0; i < lines; ++i) {
        QString line;
        while (line.size() < 60) line += words[word++ % std::size(words)] + u' ';
        text += line.left(60) + u'\n';
    }
    return text;
}

struct Text {
    qt::QtCodePage codePage{874};
    std::unique_ptr<cli::DirectCodePage> direct = cli::DirectCodePage::Make(codePage);
    std::string utf8;
    std::string bytes;  // the same text in the code page

    explicit Text(const QString& text) : utf8(text.toStdString()) {
        if (!direct) throw std::logic_error("code page 874 has no direct conversion");
        bytes.resize(utf8.size());
        const auto length = direct->Encode(utf8, bytes.data());
        if (!length) throw std::logic_error("the bench text is outside the code page");
        bytes.resize(*length);
    }
};

const Text& TheText(const benchmark::State& state) {
    static const Text mixed(MakeUniformText(kLines, 60));
    static const Text thai(MakeThaiText(kLines));
    return state.range(0) == 0 ? mixed : thai;
}

void Encode(benchmark::State& state) {
    const Text& texts = TheText(state);
    std::string out(texts.utf8.size(), '\0');
    for (auto _ : state) benchmark::DoNotOptimize(texts.direct->Encode(texts.utf8, out.data()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts.utf8.size()));
}

void Decode(benchmark::State& state) {
    const Text& texts = TheText(state);
    std::string out(cli::DirectCodePage::DecodedRoom(texts.bytes.size()), '\0');
    for (auto _ : state) benchmark::DoNotOptimize(texts.direct->Decode(texts.bytes, out.data()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts.utf8.size()));
}

// The platform's way, which the direct tables stand in for.
void DecodeThroughUtf16(benchmark::State& state) {
    const Text& texts = TheText(state);
    std::u16string wide;
    for (auto _ : state) {
        texts.codePage.Decode(texts.bytes, wide);
        benchmark::DoNotOptimize(wide.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts.utf8.size()));
}

// The wrong-key check of every decrypted line.
void IsLineText(benchmark::State& state) {
    const Text& texts = TheText(state);
    for (auto _ : state) {
        std::size_t text = 0;
        for (std::string_view rest = texts.bytes; !rest.empty();)
            text += texts.codePage.IsLineText(app::TakeLine(rest).content) ? 1 : 0;
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texts.utf8.size()));
}

BENCHMARK(Encode)->ArgName("thai")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->ArgName("thai")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeThroughUtf16)->ArgName("thai")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(IsLineText)->ArgName("thai")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::bench

BENCHMARK_MAIN();
