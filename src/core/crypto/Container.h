#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kelvo {

// The encrypted container (".kbc") around a backup archive.
//
// Version "1.0" (read only): tag EncryptString("1.0"), the password under the
// fixed-key string cipher, the archive under AES-256-CBC keyed by SHA-512 of
// the password, an unpadded tail. Anyone with the program can read the
// password out of such a file.
//
// Version "2.0" (written): tag EncryptString("2.0"), a header with the scrypt
// parameters, a random salt and nonce prefix and a verifier derived from the
// key, then the archive in AES-256-GCM chunks of 64 KiB; a wrong password, a
// changed byte, a truncated or extended file are all detected.

// The key of one container to be written, with its salt and nonce. The
// derivation takes a good part of a second, so it runs on a thread of its
// own from the start: begin it while the archive is still being built.
class ContainerKey {
public:
    explicit ContainerKey(const std::string& password);
    ~ContainerKey();
    ContainerKey(const ContainerKey&) = delete;
    ContainerKey& operator=(const ContainerKey&) = delete;
    struct Derived;
    // Waits for the key; raises when it could not be derived. Once only.
    std::unique_ptr<Derived> Take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Encrypts the archive at zipPath into containerPath (version "2.0"),
// replacing it whole, and removes the archive. Raises an error with the
// user-visible text.
void EncryptArchive(const std::string& zipPath, const std::string& containerPath,
                    const std::string& password);
// keepGoing, asked about once a megabyte, stops it with ContainerStopped;
// the archive then stays and no container is left.
void EncryptArchive(const std::string& zipPath, const std::string& containerPath, ContainerKey& key,
                    const std::function<bool()>& keepGoing = {});

// Decrypts the container into its own folder under the file name of
// outputName. Answers an empty text, or the message of _WrongArchiveVersion,
// _InvalidPassword or _ArchiveDamaged; the output file appears only when the
// whole container verified.
std::string DecryptArchive(const std::string& containerPath, const std::string& outputName,
                           const std::string& password);
// Whether the file is a container of version "1.0", which cannot tell a
// changed byte: what it holds must be checked by itself.
bool IsVersion1Container(const std::string& path);
// Told the bytes of the container read so far and its size after each piece;
// false stops the decryption.
using ContainerProgress = std::function<bool(uint64_t done, uint64_t total)>;
// A decryption stopped through its progress: no output was left.
struct ContainerStopped : std::runtime_error {
    ContainerStopped() : std::runtime_error("The decryption was stopped") {}
};
// The same into the file output, wherever it is. An output that cannot be
// written is said as such ("Cannot write ..." with the system's reason).
std::string DecryptArchiveTo(const std::string& containerPath, const std::string& output,
                             const std::string& password, const ContainerProgress& progress = {});

// For the fuzz targets alone, never called by the program: containers are
// written with the cheapest derivation a real one may have (N = 2^10, r = 1),
// read only with it (others are refused as damaged), and the last derived
// key is kept, so that a fuzzer spends its time in the container's body.
void FastKeyDerivationForFuzzing();

} // namespace kelvo
