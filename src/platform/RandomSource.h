#pragma once

#include <QByteArray>

#include <optional>

// Where secrets, nonces, tokens and ids come from. Services that draw them take one in their constructor or
// options; the app passes the system's source, tests pass one that can be made to fail.
//
// A draw either gives exactly the bytes asked for or reports failure: it never falls back to weaker bytes, so a
// caller that gets nothing gives up whatever it was drawing for.
class RandomSource
{
public:
    virtual ~RandomSource() = default;

    // n bytes; an empty array for n = 0; nothing for a negative n or when the source fails.
    virtual std::optional<QByteArray> secureRandomBytes(int n) = 0;

    // The kernel's source, shared by the whole process (it holds no state).
    static RandomSource& system();
};

// The kernel's cryptographic source through getrandom(2). It blocks only until the kernel's pool is first
// initialised (early at boot); an interrupted call is resumed; any other error (the call missing from the kernel
// or refused by a sandbox) is a failure, never a cue to read some other source.
class SystemRandomSource : public RandomSource
{
public:
    std::optional<QByteArray> secureRandomBytes(int n) override;
};
