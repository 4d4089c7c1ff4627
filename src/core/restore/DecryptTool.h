#pragma once

#include "crypto/Container.h"

#include <functional>
#include <string>

namespace kelvo {

class KBT;

// What the decryption tool was given.
struct DecryptRequest {
    std::string Input;        // the encrypted archive
    std::string OutputFolder; // where its ZIP goes
    std::string Password;
};

// What came of it: the text to show, and the field to put the focus on when
// an input is missing ("output" or "password").
struct DecryptOutcome {
    bool Decrypted = false;
    std::string Message;
    std::string Focus;
};

// The ZIP's path: the input's name with its extension replaced by ".zip"
// (appended when it has none), in the output folder.
std::string DecryptedPath(const std::string& input, const std::string& outputFolder);

// What the tool's input starts with when a task is selected: its newest
// container (the destination folder, the set name, the newest stack when it
// stacks, ".kbc") for an AES task; empty for any other.
std::string DecryptInputFor(const KBT& task);

// Checks the inputs, asks before an existing ZIP is replaced (mayOverwrite),
// and decrypts. The input is never changed; an existing ZIP is replaced
// only by a complete, verified one. progress follows it and can stop it.
DecryptOutcome
DecryptArchiveFile(const DecryptRequest& request,
                   const std::function<bool(const std::string& question)>& mayOverwrite,
                   const ContainerProgress& progress = {});

} // namespace kelvo
