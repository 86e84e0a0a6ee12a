#include "gui/schedule/encrypt.h"

namespace {

// Sums above 127 wrap back by the 95 printable characters (32 to 126);
// differences below 32 wrap forward by the same step.
constexpr int kUpperThreshold = 127;
constexpr int kLowerThreshold = 32;
constexpr int kWrapStep = 95;

int KeyCode(std::string_view key, size_t position) {
  return static_cast<unsigned char>(key[position % key.size()]);
}

// Codes outside a byte (only from non-printable input) are kept modulo 256.
char ToByte(int code) { return static_cast<char>(static_cast<unsigned char>(code & 0xFF)); }

}  // namespace

std::optional<std::string> Encrypt(std::string_view plain, std::string_view key) {
  if (key.empty()) return std::nullopt;
  std::string out(plain.size(), '\0');
  for (size_t i = 0; i < plain.size(); ++i) {
    int s = static_cast<unsigned char>(plain[i]) + KeyCode(key, i + 1);
    out[i] = ToByte(s > kUpperThreshold ? s - kWrapStep : s);
  }
  return out;
}

std::optional<std::string> Decrypt(std::string_view scrambled, std::string_view key) {
  if (key.empty()) return std::nullopt;
  std::string out(scrambled.size(), '\0');
  for (size_t i = 0; i < scrambled.size(); ++i) {
    int d = static_cast<unsigned char>(scrambled[i]) - KeyCode(key, i + 1);
    out[i] = ToByte(d < kLowerThreshold ? d + kWrapStep : d);
  }
  return out;
}
