// kelvo-bench zip ARCHIVE FOLDER [LEVEL [PASSWORD [VOLUME]]]
// kelvo-bench unzip ARCHIVE FOLDER [PASSWORD]
// kelvo-bench encrypt ZIP CONTAINER PASSWORD
// kelvo-bench decrypt CONTAINER OUTPUT-NAME PASSWORD
// kelvo-bench encode-password PASSWORD   (as task files store it)
#include "crypto/Container.h"
#include "crypto/StoredPassword.h"
#include "files/zip/ZipReader.h"
#include "files/zip/ZipTreeExtraction.h"
#include "files/zip/ZipWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace kelvo;
namespace fs = std::filesystem;

namespace {

// Builds a ZIP of a folder tree: it collects every regular file below the folder, adds each with
// the given level (6 when none is given), and reports the member count and sizes on stderr.
// Password and volume size are empty and 0 when not given.
int Zip(const std::vector<std::string>& args) {
    const fs::path root = args.at(1);
    const int level = args.size() > 2 ? std::stoi(args[2]) : 6;
    ZipWriterSettings settings;
    settings.Password = args.size() > 3 ? args[3] : "";
    settings.VolumeSize = args.size() > 4 ? std::stoull(args[4]) : 0;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Sorted so the member order does not depend on the order the directory iterator happens to
    // return.
    std::sort(files.begin(), files.end());
    ZipWriter zip(args[0], settings);
    // Members keep the folder's own name on top: root "/data/docs" and file "/data/docs/a/b.txt"
    // give "docs/a/b.txt". A root written with a trailing slash has an empty filename, so the
    // prefix is then just "/".
    const std::string prefix = root.filename().string() + "/";
    for (const fs::path& file : files)
        zip.AddFile(file.string(), prefix + file.lexically_relative(root).generic_string(), level);
    const ZipResult result = zip.Finish();
    std::fprintf(stderr, "%llu members, %llu -> %llu bytes\n",
                 static_cast<unsigned long long>(result.Members),
                 static_cast<unsigned long long>(result.Original),
                 static_cast<unsigned long long>(result.ArchiveSize));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The program name and the command are dropped, so args[0] is the first operand. With argc 1
    // the range starts at argv + 1, which is argv + argc, and args is empty.
    const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    const std::string command = argc > 1 ? argv[1] : "";
    // A missing operand makes args.at throw std::out_of_range, and a bad number makes stoi or
    // stoull throw; both end up below with exit code 2.
    try {
        if (command == "zip")
            return Zip(args);
        if (command == "unzip") {
            fs::create_directories(args.at(1));
            ExtractTree(ZipReader(args.at(0)), args[1], args.size() > 2 ? args[2] : "");
            return 0;
        }
        if (command == "encrypt") {
            EncryptArchive(args.at(0), args.at(1), args.at(2));
            return 0;
        }
        if (command == "encode-password") {
            std::printf("%s\n", EncryptString(args.at(0)).c_str());
            return 0;
        }
        if (command == "decrypt") {
            const std::string error = DecryptArchive(args.at(0), args.at(1), args.at(2));
            if (!error.empty())
                std::fprintf(stderr, "%s\n", error.c_str());
            // An empty error text means the container was decrypted.
            return error.empty() ? 0 : 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kelvo-bench: %s\n", error.what());
        return 2;
    }
    // Exit code 64 for no command or an unknown one.
    std::fprintf(stderr, "usage: kelvo-bench zip|unzip|encrypt|decrypt ...\n");
    return 64;
}
