/*
 * Pins down what Encrypt and Decrypt do. Printable text comes back the same length, in codes 33 to
 * 157, and decrypts to the original. Key characters are used from the second one on and then wrap.
 * A sum of 127 is kept while 128 wraps to 33. An empty key yields no value from either function.
 */
#include "gui/schedule/encrypt.h"

#include <gtest/gtest.h>

namespace {

// The keys are crossed with every text, including the whole printable range 32 to 126, so each key
// character meets each text character at some position.
TEST(Encrypt, PrintableTextsRoundTripIntoCodes33To157) {
  const std::string keys[] = {"K", "abc", "secret key", "~~~~", " "};
  std::string all_printable;
  for (int c = 32; c <= 126; ++c) all_printable += static_cast<char>(c);
  const std::string texts[] = {"", "A", "Hello, world!", all_printable};
  for (const auto& key : keys) {
    for (const auto& text : texts) {
      std::string scrambled = *Encrypt(text, key);
      ASSERT_EQ(scrambled.size(), text.size());
      for (unsigned char c : scrambled) {
        EXPECT_GE(c, 33);
        EXPECT_LE(c, 157);
      }
      EXPECT_EQ(*Decrypt(scrambled, key), text) << "key '" << key << "'";
    }
  }
}

TEST(Encrypt, KeyCharactersStartAtTheSecondAndRepeat) {
  // Key "\x01\x02\x03": positions 1..6 use key characters 2, 3, 1, 2, 3, 1.
  EXPECT_EQ(*Encrypt("AAAAAA", "\x01\x02\x03"), "CDBCDB");
}

TEST(Encrypt, SumOfExactly127IsNotReduced) {
  // 'A' (65) + '>' (62) = 127; 'A' + '?' (63) = 128 wraps to 33.
  EXPECT_EQ(*Encrypt("A", ">"), "\x7f");
  EXPECT_EQ(*Encrypt("A", "?"), "!");
  EXPECT_EQ(*Decrypt("\x7f", ">"), "A");
  EXPECT_EQ(*Decrypt("!", "?"), "A");
}

// With a three-character key, a two-character text reaches key characters 2 and 3 only, so the
// first may differ without changing the result; a third text character brings it into use.
TEST(Encrypt, ShortTextIgnoresTheFirstKeyCharacter) {
  // The first key character is first used at position n.
  EXPECT_EQ(*Encrypt("ab", "Xyz"), *Encrypt("ab", "Qyz"));
  EXPECT_NE(*Encrypt("abc", "Xyz"), *Encrypt("abc", "Qyz"));
}

TEST(Encrypt, EmptyKeyIsRefused) {
  EXPECT_FALSE(Encrypt("text", "").has_value());
  EXPECT_FALSE(Decrypt("text", "").has_value());
}

}  // namespace
