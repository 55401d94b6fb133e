// Texts sealed with the user's own key, for settings that must not be kept in
// the clear (the text of a password panel).
//
// The key is 32 random bytes in a key file that only the user can read (mode
// 0600, outside every settings file): by default "sealed-texts.key" beside the
// per-user registry file, made on the first seal. There is never a built-in
// key. A text is sealed with XChaCha20-Poly1305 (libsodium) under a fresh
// nonce, bound to a context (the panel's name, ignoring case), so that a
// sealed text neither opens under another name nor can be changed unnoticed.
//
// | situation                               | SealText | OpenSealedText |
// |-----------------------------------------|----------|----------------|
// | key file readable                       | sealed   | the text       |
// | no key file                             | makes it | fails          |
// | key file unreadable, not a regular file,| fails    | fails          |
// |  not the user's, open to others, or not |          |                |
// |  32 bytes                               |          |                |
// | text not sealed, damaged, other context,|  -       | fails          |
// |  other key                              |          |                |
// A failure answers nothing and says why in Error; it never holds the text.
#pragma once

#include <QString>

#include <optional>

// "x1:" and the nonce and cipher text in base64 (URL alphabet, no padding).
std::optional<QString> SealText(const QString& Context, const QString& Plain, QString* Error = nullptr);
std::optional<QString> OpenSealedText(const QString& Context, const QString& Sealed, QString* Error = nullptr);
// True for a text in the sealed form (whether or not it opens).
bool IsSealedText(const QString& Text);

// The key file in use; an empty name restores the default.
QString SealKeyFile();
void SetSealKeyFile(const QString& FileName);
