// CPasswordHash: salted password hashes of the user store.
//
// A hash is the text "pbkdf2-sha256$<iterations>$<salt>$<key>": PBKDF2 with
// HMAC-SHA-256 (PKCS #5) over the password's UTF-8 bytes, a random salt of
// kSaltBytes and a derived key of kKeyBytes, both in base 64. Verification
// recomputes the key with the hash's own salt and iteration count and
// compares in constant time; a text that is not such a hash never verifies.
#pragma once

#include <QString>

class CPasswordHash {
 public:
  static constexpr int kSaltBytes = 16;
  static constexpr int kKeyBytes = 32;               // the SHA-256 output size
  static constexpr int kDefaultIterations = 600000;  // new hashes
  static constexpr int kMaxIterations = 10000000;    // a stored count beyond this is refused
  static const char* const kScheme;                  // "pbkdf2-sha256"

  // A new hash of `password` with a fresh random salt; empty when the
  // system's random source fails.
  static QString Hash(const QString& password);
  static QString Hash(const QString& password, int iterations);

  // True when `hash` is a well-formed hash of `password`.
  static bool Verify(const QString& password, const QString& hash);

  // True when the text has the form of a hash (it is not checked further).
  static bool IsHash(const QString& text);

  // Spends the time of one verification without a stored hash, so that an
  // unknown user name takes as long to refuse as a wrong password.
  static void VerifyNothing(const QString& password);

  // The iteration count of new hashes (tests lower it to stay fast).
  static void SetNewHashIterations(int iterations);
  static int NewHashIterations();
};
