#pragma once
#include <QString>

// Passwords are kept only as salted hashes of their normalised form (trimmed,
// upper case), so matching stays blank- and case-insensitive while the stored
// form cannot be turned back into the password.
namespace zsub {

QString NormalisePassword(const QString& typed);
// Returns the hash string to store (at most 128 characters).
QString HashPassword(const QString& typed);
// True when the typed password matches the stored hash. An empty or
// malformed stored form never matches.
bool VerifyPassword(const QString& typed, const QString& stored);
// The hash of a random password, made once per process with the same
// parameters as HashPassword: checking a typed password against it costs what
// checking a real one does, so an unknown user is not told apart by time.
const QString& DummyHash();

}  // namespace zsub
