/*
 * Builds benchmark texts from a small stock of Latin and Thai words. Both builders start a fresh
 * TextMaker with the same fixed seed, so equal arguments give the same text in every run of a
 * build; adding or reordering random draws changes the text.
 */
#include "window_texts.h"

#include <array>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace varnel::bench {
namespace {

class TextMaker {
public:
    // A line of exactly length characters: words and single blanks.
    void AppendLine(QString& text, std::size_t length) {
        const auto end = static_cast<qsizetype>(text.size() + length);
        while (text.size() < end) {
            // No blank goes in when only one character is left, so a line never ends in one:
            // "Plum" in a line of 5 is followed directly by the next word's first letter.
            if (text.size() + 1 < end && !text.isEmpty() && !text.endsWith(u'\n')) text += u' ';
            text += Word().left(end - text.size());
        }
    }

    // limit must be at least 1, as limit - 1 would wrap around at 0.
    std::size_t Below(std::size_t limit) { return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random_); }

private:
    QStringView Word() {
        static const std::array<QString, 12> latin = {u"Plum"_s, u"garden"_s, u"quick"_s,  u"brown"_s,
                                                      u"fox"_s,  u"jumps"_s,  u"over"_s,   u"lazy"_s,
                                                      u"dog"_s,  u"120"_s,    u"price,"_s, u"ledger."_s};
        static const std::array<QString, 8> thai = {u"ภาษาไทย"_s, u"สวัสดี"_s,   u"ราคา"_s,   u"บาท"_s,
                                                    u"กรุงเทพฯ"_s, u"ข้อความ"_s, u"ตัวอย่าง"_s, u"๑๒๓"_s};
        if (Below(4) == 0) return thai[Below(thai.size())];
        return latin[Below(latin.size())];
    }

    std::mt19937_64 random_{20261215};
};

}  // namespace

QString MakeUniformText(std::size_t lines, std::size_t length) {
    TextMaker maker;
    QString text;
    text.reserve(static_cast<qsizetype>(lines * (length + 1)));
    for (std::size_t i = 0; i < lines; ++i) {
        if (i > 0) text += u'\n';
        maker.AppendLine(text, length);
    }
    return text;
}

QString MakeLargeText(std::size_t bytes) {
    TextMaker maker;
    QString text;
    // The loop's last pass starts below bytes and adds at most one break and one long line, so
    // this capacity is enough without growing.
    text.reserve(static_cast<qsizetype>(bytes + kLongLineLength));
    // A long line after every tenth of the text, the first one early.
    const std::size_t longLineEvery = bytes / 10;
    std::size_t nextLongLine = longLineEvery / 4;
    while (static_cast<std::size_t>(text.size()) < bytes) {
        if (!text.isEmpty()) text += u'\n';
        // Drawn even when a long line is due. Otherwise 0 to 4 gives a run of breaks, 5 to 19 one
        // empty line, and 20 to 99 a line of words.
        const std::size_t kind = maker.Below(100);
        if (static_cast<std::size_t>(text.size()) >= nextLongLine) {
            maker.AppendLine(text, kLongLineLength);
            nextLongLine = static_cast<std::size_t>(text.size()) + longLineEvery;
        } else if (kind < 5) {
            text += QString(static_cast<qsizetype>(maker.Below(20)), u'\n');  // a run of empty lines
        } else if (kind >= 20) {
            maker.AppendLine(text, 1 + maker.Below(200));
        }  // else: one empty line
    }
    return text;
}

}  // namespace varnel::bench
