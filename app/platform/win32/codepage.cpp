#include "platform/win32/codepage.h"

#include <windows.h>

#include <stdexcept>

#include "cipher/wipe.h"
#include "commands/codepagetable.h"
#include "platform/win32/widen.h"

namespace varnel::win32 {
namespace {

std::runtime_error ConversionError(unsigned codePage) {
    return std::runtime_error("The text could not be converted to " + app::DescribeCodePage(codePage));
}

// The number of bytes text takes in the code page, and whether the code page
// has every character of it. WC_NO_BEST_FIT_CHARS matters: without it Windows
// writes a look-alike ("e" for "é") and does not report it as a substitution.
// UTF-8 takes neither that flag nor a default character: there Windows
// reports a lone surrogate as an invalid character instead.
struct EncodedSize {
    int bytes = 0;
    bool complete = true;
};

EncodedSize Measure(unsigned codePage, std::wstring_view text) {
    if (text.empty()) return {};
    const int length = ConverterLength(text.size());
    if (codePage == CP_UTF8) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
        if (bytes > 0) return {bytes, true};
        if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) return {0, false};
        throw ConversionError(codePage);
    }
    BOOL usedDefaultChar = FALSE;
    const int bytes =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, nullptr, &usedDefaultChar);
    if (bytes <= 0) throw ConversionError(codePage);
    return {bytes, usedDefaultChar == FALSE};
}

void Write(unsigned codePage, std::wstring_view text, std::string& out) {
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int size = static_cast<int>(out.size());
    if (WideCharToMultiByte(codePage, flags, text.data(), ConverterLength(text.size()), out.data(), size, nullptr,
                            nullptr) != size)
        throw ConversionError(codePage);
}

// Drops every character from a NUL to the end of its line.
std::wstring CutLinesAtNul(std::wstring_view text) {
    std::wstring cut;
    cut.reserve(text.size());
    bool inCutPart = false;
    for (const wchar_t c : text) {
        if (c == L'\r' || c == L'\n')
            inCutPart = false;
        else if (c == L'\0')
            inCutPart = true;
        if (!inCutPart) cut.push_back(c);
    }
    return cut;
}

// The window's decoding: without flags, as an edit control gets its text.
// out may hold a secret: within its capacity overwritten in place, beyond
// it wiped before it is let go.
template <typename Char>
void DecodeInto(unsigned codePage, std::string_view bytes, std::basic_string<Char>& out) {
    static_assert(sizeof(Char) == sizeof(wchar_t));
    if (bytes.empty()) {
        out.clear();
        return;
    }
    const int length = ConverterLength(bytes.size());
    const int chars = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (chars <= 0) throw std::runtime_error("The text could not be converted from " + app::DescribeCodePage(codePage));
    if (static_cast<std::size_t>(chars) > out.capacity()) WipeString(out);
    out.resize(static_cast<std::size_t>(chars));
    MultiByteToWideChar(codePage, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(out.data()), chars);
}

bool IsSingleByte(unsigned codePage) {
    CPINFO info{};
    if (!GetCPInfo(codePage, &info))
        throw std::runtime_error("Windows does not have " + app::DescribeCodePage(codePage));
    return info.MaxCharSize == 1;
}

}  // namespace

unsigned SystemCodePage() noexcept { return GetACP(); }

WinCodePage::WinCodePage(unsigned codePage) : ConvertingCodePage(codePage, IsSingleByte(codePage)) {
    // Without it every byte would look like no character, and every
    // decrypted line like the result of a wrong key.
    if (!IsValidCodePage(codePage))
        throw std::runtime_error("Windows does not have " + app::DescribeCodePage(codePage));
    // A byte is text when the character the window gets for it converts back
    // to it as Encode converts. Asking MultiByteToWideChar with
    // MB_ERR_INVALID_CHARS would not do: Wine reports the bytes of 874 that
    // its table maps to private-use characters (0xDB..0xDE, 0xFC..0xFF:
    // U+F8C1..U+F8C8) as invalid, yet converts those characters to these
    // bytes without the default character, so Encrypt takes them. A byte
    // with no character decodes to the default character, which does not
    // convert back to it.
    LearnBytes();
}

bool WinCodePage::EncodeWhole(std::u16string_view text, std::string& out) const {
    const std::wstring_view wide = AsWide(text);
    const EncodedSize size = Measure(Number(), wide);
    // out may hold a secret: wiped before it grows, so that its old storage
    // goes back freed as zeros, and the bytes are written straight into it.
    WipeString(out);
    if (!size.complete) return false;
    out.resize(static_cast<std::size_t>(size.bytes));
    if (size.bytes == 0) return true;
    try {
        Write(Number(), wide, out);
    } catch (...) {
        WipeString(out);
        throw;
    }
    return true;
}

void WinCodePage::Decode(std::string_view bytes, std::u16string& out) const { DecodeInto(Number(), bytes, out); }

std::wstring BytesToEditText(unsigned codePage, std::string_view bytes) {
    std::wstring text;
    const ScopeGuard wipe([&text]() noexcept { WipeString(text); });
    DecodeInto(codePage, bytes, text);
    if (text.find(L'\0') == std::wstring::npos) {
        std::wstring result;
        result.swap(text);
        return result;
    }
    // A decrypted text: the uncut one is wiped, also when cutting fails.
    return CutLinesAtNul(text);
}

std::unique_ptr<WinCodePage> MakeCodePage(std::string_view option) {
    const std::optional<unsigned> codePage = app::ParseCodePageOption(option, SystemCodePage());
    if (!codePage)
        throw std::invalid_argument("Unknown code page \"" + std::string(option) + "\": it is one of " +
                                    app::CodePageOptionHelp(true) + " or 932, 936, 949, 950");
    return std::make_unique<WinCodePage>(*codePage);
}

}  // namespace varnel::win32
