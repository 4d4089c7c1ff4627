#pragma once

#include "crypto/StoredPassword.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvo::test {

inline std::string Shell(const std::string& script, const std::string& input = "") {
    const ProcessResult r = RunProcess({"/bin/sh", "-c", script}, {}, input);
    EXPECT_EQ(r.exitCode, 0) << script << r.err;
    return r.out;
}

// A version "1.0" container built with the openssl command, as older
// installations wrote them: CBC over the full blocks, the tail xor-ed with
// AES of the last cipher block; scratch is a folder for its pieces.
inline std::string Version1Container(const std::string& body, const std::string& password,
                                     const std::string& scratch) {
    std::string key = Shell("openssl dgst -sha512 -r | cut -c1-64", password);
    key.resize(64);
    auto hex = [&](const std::string& script) {
        return Shell(script + " | od -An -tx1 | tr -d ' \\n'");
    };
    const std::string iv = hex("head -c 16 /dev/zero | openssl enc -aes-256-ecb -nopad -K " + key);
    const size_t full = body.size() - body.size() % 16;
    WriteFile(scratch + "/full.bin", body.substr(0, full));
    const std::string cipher = Shell("openssl enc -aes-256-cbc -nopad -K " + key + " -iv " + iv +
                                     " -in '" + scratch + "/full.bin'");
    std::string out = cipher;
    if (full < body.size()) {
        WriteFile(scratch + "/last.bin", full ? cipher.substr(full - 16, 16) : "");
        std::string stream;
        if (full)
            stream = Shell("openssl enc -aes-256-ecb -nopad -K " + key + " -in '" + scratch +
                           "/last.bin'");
        else
            stream = Shell("head -c 16 /dev/zero | openssl enc -aes-256-ecb -nopad -K " + key +
                           " | openssl enc -aes-256-ecb -nopad -K " + key);
        for (size_t i = full; i < body.size(); ++i)
            out += static_cast<char>(body[i] ^ stream[i - full]);
    }
    return EncryptString("1.0") + EncryptString(password) + out;
}

} // namespace kelvo::test
