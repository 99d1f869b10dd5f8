#pragma once
// The cipher engine: the Blowfish core, the radix-64 text codec, the
// component TBlowfish that chains, pads and encodes strings, and the choice
// of the path (scalar or vector) that its independent blocks take.

#include "cipher/base64.h"       // IWYU pragma: export
#include "cipher/blowcore.h"     // IWYU pragma: export
#include "cipher/cipher_path.h"  // IWYU pragma: export
#include "cipher/exceptions.h"   // IWYU pragma: export
#include "cipher/tblowfish.h"    // IWYU pragma: export
#include "cipher/wipe.h"         // IWYU pragma: export
