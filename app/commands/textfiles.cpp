#include "commands/textfiles.h"

namespace varnel::app {

std::string TextFileMessage(TextFileFault fault, std::string_view fileName) {
    std::string message = "\u201C" + std::string(fileName) + "\u201D";
    switch (fault) {
    case TextFileFault::kNotOpened:
        return message + " could not be opened.";
    case TextFileFault::kNotAFile:
        return message + " is not a file.";
    case TextFileFault::kTooLarge:
        return message + " is larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MB.";
    case TextFileFault::kNotUtf8Text:
        return message + " is not UTF-8 text.";
    case TextFileFault::kNotSaved:
        return message + " could not be saved.";
    }
    return message + " could not be opened.";
}

std::string_view WithoutByteOrderMark(std::string_view bytes) noexcept {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    return bytes;
}

}  // namespace varnel::app
