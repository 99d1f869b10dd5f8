#pragma once
// What Decrypt anyway must give for the known-answer fixture's ciphertext
// under a key: each line through the engine's own DecryptString, which
// keeps whatever a wrong key makes of the padding, in one chain from the
// window's IV, joined with "\n".

#include <string>
#include <string_view>

#include "support/known_answer.h"

namespace varnel::test {

std::string LenientDecrypt(const KnownAnswer& fixture, std::string_view key);

}  // namespace varnel::test
