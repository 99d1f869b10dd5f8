/*
 * Drops one leading UTF-8 byte order mark; a second one after it stays as text.
 */
#include "commands/textfiles.h"

namespace varnel::app {

std::string_view WithoutByteOrderMark(std::string_view bytes) noexcept {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    return bytes;
}

}  // namespace varnel::app
