#pragma once
// The engine's chaining modes as the test support library's reference chain
// names them: the fuzz targets hold the component's batched loops against
// that independent model (libgcrypt's Blowfish and modes, the padding and
// the chain written from their description).

#include "cipher/blowfish.h"
#include "support/reference_chain.h"

namespace varnel::fuzz {

inline test::ReferenceMode ReferenceModeOf(TCipherMode mode) noexcept {
    switch (mode) {
    case TCipherMode::ECB:
        return test::ReferenceMode::ECB;
    case TCipherMode::CBC:
        return test::ReferenceMode::CBC;
    case TCipherMode::CFB:
        return test::ReferenceMode::CFB;
    case TCipherMode::OFB:
        return test::ReferenceMode::OFB;
    }
    return test::ReferenceMode::ECB;  // no other value is ever made
}

}  // namespace varnel::fuzz
