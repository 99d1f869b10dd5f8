#pragma once
// The program's own texts (UTF-8, mostly ASCII) for the W APIs.

#include <string>
#include <string_view>

namespace varnel::win32 {

std::wstring Widen(std::string_view utf8);

}  // namespace varnel::win32
