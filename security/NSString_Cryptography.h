#pragma once
// Digests of text and the stored form of passwords.
//
// A password is stored as "pbkdf2-sha256$<rounds>$<salt>$<digest>": PBKDF2-HMAC-SHA256 of the
// password's UTF-8 bytes with a random 16-byte salt, salt and 32-byte digest in standard Base64.
// Each stored text carries its own salt and rounds, so the rounds can grow without breaking older
// texts. Documents written before this form hold the Base64 text of the password's plain SHA-1
// digest (28 characters ending in one "="): verifyPassword() still accepts such a text and says
// that it should be replaced by a new digest at the next successful login.
//
// Every comparison of a digest runs in constant time. The empty text is never a digest: a user
// whose password was never set matches no typed password.

#include <QString>

namespace NSString_Cryptography {

// The Base64 text of the SHA-1 digest of the text's UTF-8 bytes (the older stored form).
QString sha1(const QString& text);

// Rounds of a new digest.
inline constexpr int kPasswordRounds = 210000;
// The rounds a stored text may ask for. Verifying runs the rounds the text names, so a text with
// absurd rounds (ten million take many seconds) would make every attempt to log in wait; such a
// text, like one with fewer than the minimum, matches nothing and costs no work.
inline constexpr int kMinPasswordRounds = 1000;
inline constexpr int kMaxPasswordRounds = 1000000;

// A new stored form of the password, with a fresh salt from the system's cryptographic source.
// `rounds` is for tests that need many digests; callers that store passwords leave it.
QString passwordDigest(const QString& password, int rounds = kPasswordRounds);

// Whether the typed password matches the stored text (either form). When it matches and the
// stored text is not of the current form or has fewer rounds than kPasswordRounds, *needsUpgrade
// becomes true. A stored text that is malformed (rounds that are not plain decimal digits, a salt
// of fewer than 8 or more than 64 bytes, a digest of another length than 32 bytes), oversized or
// has rounds outside [kMinPasswordRounds, kMaxPasswordRounds] matches nothing, and is refused
// before any key derivation runs.
// The key derivation takes a noticeable moment by design: a window checks a typed password on a
// worker thread (DVPasswordCheck), never on its own thread.
bool verifyPassword(const QString& password, const QString& stored, bool* needsUpgrade = nullptr);

// A password of `length` characters (letters and digits without look-alikes) drawn from the
// system's cryptographic source; empty when that source fails.
QString randomPassword(int length = 12);

// Constant-time comparison of two byte strings (the lengths are not secret).
bool equalBytes(const QByteArray& a, const QByteArray& b);

// How many PBKDF2 key derivations this process has run (on any thread), for tests that make
// sure a refused text cost no work.
int keyDerivations();

}  // namespace NSString_Cryptography
