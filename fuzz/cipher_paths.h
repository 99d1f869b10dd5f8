#pragma once
// The engine's paths for independent blocks (scalar, AVX2, AVX-512; see
// cipher/cipher_path.h), taken in turn by the fuzz targets from call to
// call: every call's result is held against the reference chain whichever
// path gave it, and the chain crosses from path to path. The turn is counted
// from the input's size, so the input's layout stays as make_seeds.py writes
// it and the paths still vary between inputs.

#include <cstddef>
#include <vector>

#include "cipher/blowfish.h"

namespace varnel::fuzz {

inline const std::vector<TCipherPath>& AvailablePaths() {
    static const std::vector<TCipherPath> paths = [] {
        std::vector<TCipherPath> available;
        for (const TCipherPath path : kAllCipherPaths)
            if (CipherPathAvailable(path)) available.push_back(path);
        return available;
    }();
    return paths;
}

// Forces the path of the given turn for the next call.
inline void UsePathOfTurn(std::size_t turn) {
    const std::vector<TCipherPath>& paths = AvailablePaths();
    ForceCipherPath(paths[turn % paths.size()]);
}

}  // namespace varnel::fuzz
