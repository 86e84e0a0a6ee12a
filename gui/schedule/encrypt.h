// Text scrambling under a key: a reversible character shift with a
// repeating key, kept for tables that store scrambled texts.
//
// Characters are single bytes. The key character for input position i
// (1-based) is the key's character at (i mod n) + 1, n being the key length.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Scrambled form of `plain`; std::nullopt for an empty key, which has no
// defined result.
std::optional<std::string> Encrypt(std::string_view plain, std::string_view key);
// Plain form of `scrambled`; std::nullopt for an empty key.
std::optional<std::string> Decrypt(std::string_view scrambled, std::string_view key);
