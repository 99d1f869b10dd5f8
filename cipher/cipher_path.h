#pragma once
// Which code runs the modes whose blocks are independent of one another (ECB
// both ways, CBC and CFB decryption, and DecryptBlocksInPlace): the scalar
// rounds, or the rounds on 8 (AVX2) or 16 (AVX-512) blocks at once with the
// S-boxes read by vector gathers. Every path gives the same bytes; the serial
// modes (CBC, CFB and OFB encryption) always run scalar.
//
// The path is chosen once per process, at first use: the one that the
// environment variable VARNEL_CIPHER_PATH names (scalar, avx2, avx512; a path
// this processor or build cannot run, or any other name, gives scalar), or,
// without it or with "auto", the fastest of the paths the processor has, timed
// for a few hundred microseconds on a made-up key. Gathers are fast on some
// processors and slower than the scalar rounds on others, which their features
// do not tell apart; a vector path is taken only when clearly faster.
// Vector paths exist in x86-64 builds other than Windows.

#include <cstdint>

namespace varnel {

enum class TCipherPath : std::uint8_t { Scalar, Avx2, Avx512 };
inline constexpr TCipherPath kAllCipherPaths[] = {TCipherPath::Scalar, TCipherPath::Avx2, TCipherPath::Avx512};

// "scalar", "avx2", "avx512": the names VARNEL_CIPHER_PATH takes.
const char* CipherPathName(TCipherPath path) noexcept;
// Whether this build has the path and this processor (and its operating
// system) can run it. Scalar always can.
bool CipherPathAvailable(TCipherPath path) noexcept;
// The path that the choice at first use made (making it now if need be),
// whatever was forced since.
TCipherPath ChosenCipherPath() noexcept;
// The path in use now.
TCipherPath CipherPathInUse() noexcept;
// Makes every component of the process use the path from now on, for tests
// and benchmarks; false, and nothing changes, where it is not available.
// Since every path gives the same bytes, a switch while another thread
// ciphers changes nothing but speed.
bool ForceCipherPath(TCipherPath path) noexcept;

}  // namespace varnel
