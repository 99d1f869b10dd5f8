/*
 * Checks one Blowfish block in both directions, then a CBC round trip through the string calls.
 */
#include <gtest/gtest.h>
#include "blowfish.h"
#include <cstring>
using namespace varnel;
TEST(Smoke, Vector) {
  TBlowCore core;
  const std::uint8_t key[8] = {0,0,0,0,0,0,0,0};
  core.ExpandKey(key);
  std::memset(core.Block, 0, 8);
  core.EncipherBlock();
  EXPECT_EQ(core.Block[0], 0x4E); EXPECT_EQ(core.Block[7], 0x78);
  core.DecipherBlock();
  EXPECT_EQ(core.Block[0], 0);
}
TEST(Smoke, Component) {
  TBlowfish bf; bf.SetCipherMode(TCipherMode::CBC);
  bf.SetIV("Plum Garden"); bf.SetKey("secret");
  std::string out, back;
  bf.EncryptString("Hello world", out);
  EXPECT_EQ(out.size(), 22u);
  // Puts the chain back at the value encryption started from, so that the first block decrypts
  // correctly.
  bf.SetIV("Plum Garden");
  bf.DecryptString(out, back);
  EXPECT_EQ(back, "Hello world");
}
