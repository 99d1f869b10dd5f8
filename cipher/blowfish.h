#pragma once
// The cipher engine: the Blowfish core, the radix-64 text codec, and the
// component TBlowfish that chains, pads and encodes strings.

#include "base64.h"      // IWYU pragma: export
#include "blowcore.h"    // IWYU pragma: export
#include "exceptions.h"  // IWYU pragma: export
#include "tblowfish.h"   // IWYU pragma: export
#include "wipe.h"        // IWYU pragma: export
