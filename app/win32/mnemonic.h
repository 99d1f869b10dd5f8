#pragma once
// The keyboard mnemonics of the window's label and buttons: the first letter
// of each caption, underlined, so that Alt+K goes to the key box and Alt+E
// and Alt+D press Encrypt and Decrypt. The captions' words stay the
// design's.

#include <string>
#include <string_view>

namespace varnel::win32 {

inline std::string WithMnemonic(std::string_view caption) {
    std::string marked(1, '&');
    marked.append(caption);
    return marked;
}

}  // namespace varnel::win32
