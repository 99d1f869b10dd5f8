#pragma once
// OPENSSL_cleanse for the Windows build of the test helpers (see blowfish.h).

#include <cstddef>

void OPENSSL_cleanse(void* p, std::size_t length);
