#pragma once
// Encrypts a file with a password, and decrypts what it wrote, inside the program (libcrypto).
//
// The key is derived from the password with PBKDF2-HMAC-SHA256 over a random 16-byte salt; the
// file is sealed with AES-256-GCM under a random 12-byte nonce. The written file is
//     "KTLOCK01"  rounds (4 bytes, big-endian)  salt (16)  nonce (12)  ciphertext  tag (16)
// and the 40-byte header is authenticated with the content, so a changed byte anywhere, or a
// wrong password, makes decrypt() refuse the whole file. Both operations stream the file in
// pieces and replace the target only when they have finished (a refused decryption leaves
// nothing behind).

#include "security/NSString_Cryptography.h"

#include <QString>

class DVMasterProcessor {
public:
    // Rounds of the key derivation; tests pass fewer to stay quick.
    static bool encrypt(const QString& source, const QString& target, const QString& password, QString* error = nullptr,
                        int rounds = NSString_Cryptography::kPasswordRounds);
    static bool decrypt(const QString& source, const QString& target, const QString& password, QString* error = nullptr);

    static constexpr int headerBytes = 40;
    static constexpr int tagBytes = 16;
};
