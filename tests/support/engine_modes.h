#pragma once
// The engine's modes in the tests: readable names in their output, and the
// reference chain's name for each chaining mode. Apart from the reference
// chain itself, which knows nothing of the engine.

#include <ostream>
#include <string>

#include "cipher/tblowfish.h"
#include "support/reference_chain.h"

namespace varnel::test {

inline std::string Name(TCipherMode mode) {
    switch (mode) {
    case TCipherMode::ECB:
        return "ECB";
    case TCipherMode::CBC:
        return "CBC";
    case TCipherMode::CFB:
        return "CFB";
    case TCipherMode::OFB:
        return "OFB";
    }
    return "mode " + std::to_string(static_cast<int>(mode));
}

inline std::string Name(TStringMode mode) { return mode == TStringMode::smEncode ? "smEncode" : "smNormal"; }

inline ReferenceMode ReferenceModeOf(TCipherMode mode) noexcept {
    switch (mode) {
    case TCipherMode::ECB:
        return ReferenceMode::ECB;
    case TCipherMode::CBC:
        return ReferenceMode::CBC;
    case TCipherMode::CFB:
        return ReferenceMode::CFB;
    case TCipherMode::OFB:
        return ReferenceMode::OFB;
    }
    return ReferenceMode::ECB;  // no other value is ever made
}

}  // namespace varnel::test

namespace varnel {

// Readable parameters in GoogleTest's output.
inline void PrintTo(TCipherMode mode, std::ostream* out) { *out << test::Name(mode); }
inline void PrintTo(TStringMode mode, std::ostream* out) { *out << test::Name(mode); }

}  // namespace varnel
