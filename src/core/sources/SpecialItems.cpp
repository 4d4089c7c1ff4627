/*
 * Builds and restores the packages of special items. CollectSpecial runs CollectPackage, which, by
 * the item's Special kind, either exports a registry key to the package file or zips a mail
 * client's files at level 1. ApplySpecial runs ApplyPackage, which imports the export or extracts
 * the ZIP into the places found now. The look-ups read the registry through SpecialPlaces and the
 * folders SpecialPlaces::Current takes from the environment. Both entry points catch every
 * exception and then record the package's size, time and signature on the item. CleanupSpecial
 * deletes the package afterwards.
 */
#include "sources/SpecialItems.h"

#include "files/FD.h"
#include "files/FileFacts.h"
#include "files/FolderListing.h"
#include "files/LocalFiles.h"
#include "files/zip/ZipReader.h"
#include "files/zip/ZipTreeExtraction.h"
#include "files/zip/ZipWriter.h"
#include "platform/Environment.h"
#include "platform/FileIO.h"
#include "platform/FileSystem.h"
#include "platform/RegistryStore.h"
#include "sources/IORegistry.h"
#include "util/TextReplace.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unistd.h>

namespace kelvo {

namespace {

constexpr RegRoot kUser = RegRoot::CurrentUser;
// Passed as the limit argument when FileSignature computes the package's signature.
constexpr int64_t kPackageSignatureLimit = 2000000;
constexpr int kPackageLevel = 1;
// The address book of an identity's messages travels under this folder and
// returns to the file the registry names at restore time.
const std::string kAddressBook = ".addressbook/";

// Appends "/" unless the path is empty or already ends with one. An empty result from a failed
// look-up therefore stays empty.
std::string Folder(std::string path) {
    return path.empty() || path.back() == '/' ? path : path + "/";
}

std::vector<ListedEntry> Entries(const std::string& folder) {
    std::vector<ListedEntry> entries;
    // An empty folder, as a failed look-up returns, yields no entries rather than being listed.
    if (!folder.empty())
        ListFolder(folder, entries);
    return entries;
}

// A level-1 ZIP of chosen files under chosen member names.
class Package {
public:
    explicit Package(const std::string& path) : writer_(path) {}
    void Add(const std::string& file, const std::string& member) {
        // Missing and non-regular files are skipped silently, so a package may end up with fewer
        // members, or none at all.
        if (IsRegularFile(file))
            writer_.AddFile(file, member, kPackageLevel);
    }
    // The files directly in folder whose names pass, stored below prefix.
    template <typename Test>
    void AddFiles(const std::string& folder, const std::string& prefix, Test passes) {
        // Takes only files directly in the folder; sub-folders are not descended into.
        for (const ListedEntry& entry : Entries(folder))
            if (!entry.Folder && passes(entry.Name))
                Add(Folder(folder) + entry.Name, prefix + entry.Name);
    }
    void Finish() { writer_.Finish(); }

private:
    ZipWriter writer_;
};

// A case-insensitive suffix test: "INBOX.MBX" passes ".mbx".
bool Extension(const std::string& name, const std::string& extension) {
    return name.size() >= extension.size() &&
           EqualsNoCase(std::string_view(name).substr(name.size() - extension.size()), extension);
}

bool Always(const std::string&) {
    return true;
}

void ExportKey(const SpecialPlaces& places, const std::string& keyPath, const std::string& file) {
    TIORegistry exporter(*places.Registry);
    exporter.Filename = file;
    const size_t at = keyPath.find('\\');
    // The key path is split into root and rest as in the registry export, and the export is
    // written straight into file.
    exporter.Export(keyPath.substr(0, at), at == std::string::npos ? "" : keyPath.substr(at));
}

std::string OeRulesKey(const std::string& identityKey) {
    return "HKEY_CURRENT_USER\\Identities\\" + identityKey +
           "\\Software\\Microsoft\\Outlook Express\\5.0\\Rules";
}

void CollectPackage(TFis& item, const std::string& package, const SpecialPlaces& places) {
    switch (item.Special) {
    case kSpecialRegistryKey:
        // For registry keys and mail rules, the package is the plain export file, not a ZIP;
        // ApplyPackage imports it as a whole.
        ExportKey(places, item.Info, package);
        return;
    case kOeRules:
        ExportKey(places, OeRulesKey(item.Info1), package);
        return;
    case kOeMessages: {
        Package zip(package);
        zip.AddFiles(OeStoreFolder(places, item.Info1), "", Always);
        const std::string book = AddressBookFile(places);
        if (!book.empty())
            zip.Add(book, kAddressBook + NameOfPath(book));
        zip.Finish();
        return;
    }
    case kOutlookDataFile:
        // A missing data file leaves no package at all.
        if (IsRegularFile(item.Info)) {
            Package zip(package);
            zip.Add(item.Info, NameOfPath(item.Info));
            zip.Finish();
        }
        return;
    case kEudoraMessages: {
        const std::string folder = FindEudora(places).Folder;
        Package zip(package);
        // Takes the two NNdbase files and every .toc and .mbx file at the top. Each ".fol"
        // sub-folder's files are added one level down under the sub-folder's name.
        zip.AddFiles(folder, "", [](const std::string& name) {
            return name == "NNdbase.toc" || name == "NNdbase.txt" || Extension(name, ".toc") ||
                   Extension(name, ".mbx");
        });
        for (const ListedEntry& entry : Entries(folder))
            if (entry.Folder && Extension(entry.Name, ".fol"))
                zip.AddFiles(folder + entry.Name, entry.Name + "/", Always);
        zip.Finish();
        return;
    }
    case kEudoraFilters: {
        const EudoraFolders eudora = FindEudora(places);
        // Stored below the base, where the restore puts them.
        const std::string below = eudora.Folder.size() > eudora.Base.size()
                                      ? eudora.Folder.substr(eudora.Base.size())
                                      : "";
        Package zip(package);
        zip.Add(eudora.Folder + "Filters.pce", below + "Filters.pce");
        zip.AddFiles(eudora.Folder + "Filters", below + "Filters/", Always);
        zip.Finish();
        return;
    }
    case kMozillaMessages:
    case kMozillaFilters: {
        // Messages and filters share one walk. In each account folder under Mail/, rules.dat goes
        // only into the filters package, and every other file only into the messages package.
        const bool filters = item.Special == kMozillaFilters;
        Package zip(package);
        if (!filters) {
            const std::string book = MozillaProfile(places, false);
            if (!book.empty())
                zip.Add(Folder(book) + "abook.mab", (Folder(book) + "abook.mab").substr(1));
        }
        const std::string profile = MozillaProfile(places, true);
        const std::string mail = profile.empty() ? "" : Folder(profile) + "Mail/";
        for (const ListedEntry& account : Entries(mail))
            if (account.Folder)
                zip.AddFiles(
                    mail + account.Name, (mail + account.Name + "/").substr(1),
                    [&](const std::string& name) { return (name == "rules.dat") == filters; });
        zip.Finish();
        return;
    }
    case kIcqContactList:
        // The contact list found now is kept in the item's Info, which ApplyPackage uses to choose
        // the folder to restore into.
        item.Info = IcqContactList(places);
        if (!item.Info.empty()) {
            Package zip(package);
            zip.Add(item.Info, NameOfPath(item.Info));
            zip.Finish();
        }
        return;
    default:
        return;
    }
}

void ExtractInto(const std::string& package, const std::string& folder) {
    ExtractTree(ZipReader(package), folder);
}

void ApplyPackage(TFis& item, const std::string& package, const SpecialPlaces& places) {
    switch (item.Special) {
    case kSpecialRegistryKey:
    case kOeRules:
        TIORegistry(*places.Registry).Import(package);
        return;
    case kOeMessages: {
        const std::string store = OeStoreFolder(places, item.Info1);
        const std::string book = AddressBookFile(places);
        const ZipReader reader(package);
        for (const ZipMember& member : reader.Members()) {
            // Members under ".addressbook/" go to the address book file the registry names now,
            // and only once its folder can be made. Other top-level files go into the identity's
            // store folder. Nested members are ignored.
            if (member.Name.rfind(kAddressBook, 0) == 0) {
                if (!book.empty() && MakeFolders(FolderOfPath(book)))
                    reader.Extract(member, book);
            } else if (!store.empty() && !member.IsFolder() &&
                       member.Name.find('/') == std::string::npos) {
                MakeFolders(store);
                reader.Extract(member, Folder(store) + member.Name);
            }
        }
        return;
    }
    case kOutlookDataFile:
        // Extracts only when the data file's folder exists now.
        if (IsDirectory(FolderOfPath(item.Info)))
            ExtractInto(package, FolderOfPath(item.Info));
        return;
    case kEudoraMessages:
    case kEudoraFilters: {
        const EudoraFolders eudora = FindEudora(places);
        if (IsDirectory(eudora.Folder))
            ExtractInto(package, item.Special == kEudoraMessages ? eudora.Folder : eudora.Base);
        return;
    }
    case kMozillaMessages:
    case kMozillaFilters:
        // Members carry absolute paths minus the leading "/", hence "/" as the target. Nothing is
        // extracted while no mail profile folder is found.
        if (IsDirectory(MozillaProfile(places, true)))
            ExtractInto(package, "/");
        return;
    case kIcqContactList: {
        const std::string folder = FolderOfPath(item.Info);
        if (!folder.empty() && IsDirectory(folder)) {
            // The folder is emptied and remade before extraction, so the restored package replaces
            // every file that was there.
            RemoveTree(folder);
            MakeFolders(folder);
            ExtractInto(package, folder);
        }
        return;
    }
    default:
        return;
    }
}

void TakePackageFacts(TFis& item, const std::string& package) {
    // A missing package gets size -1; for example, a kOutlookDataFile item whose data file was
    // absent never has a package.
    item.FSize = IsRegularFile(package) ? FileSize(package) : -1;
    item.FTime = FileTime(package);
    item.FCrc = FileSignature(package, item.FSize, kPackageSignatureLimit);
}

// Runs a step that never raises: a failure leaves the package as far as it
// got, and the item takes its facts either way.
template <typename Step> bool Guarded(TFis& item, const std::string& package, Step step) {
    bool done = true;
    try {
        step();
    } catch (...) {
        done = false;
    }
    // The facts are taken even after a failure, so the item describes whatever part of the package
    // exists.
    TakePackageFacts(item, package);
    return done;
}

} // namespace

SpecialPlaces SpecialPlaces::Current(RegistryStore& registry) {
    SpecialPlaces places;
    places.Registry = &registry;
    places.UserProfile = EnvironmentValue("USERPROFILE");
    if (places.UserProfile.empty())
        places.UserProfile = HomeFolder();
    places.AppData = EnvironmentValue("APPDATA");
    if (places.AppData.empty())
        places.AppData = XdgConfigHome();
    places.ProgramFiles = EnvironmentValue("ProgramFiles");
    if (places.ProgramFiles.empty())
        places.ProgramFiles = "/opt";
    return places;
}

std::string OeStoreFolder(const SpecialPlaces& places, const std::string& identityKey) {
    const std::string root =
        places.Registry
            ->ReadText(kUser,
                       "Identities\\" + identityKey + "\\Software\\Microsoft\\Outlook Express\\5.0",
                       "Store Root")
            .value_or("");
    // "%UserProfile%" in the store root is replaced without regard to case. An unreadable value
    // gives "".
    return ReplaceAllNoCase(root, "%UserProfile%", places.UserProfile);
}

std::string AddressBookFile(const SpecialPlaces& places) {
    // The file name is read from the key's value with the empty name.
    return places.Registry->ReadText(kUser, "Software\\Microsoft\\WAB\\WAB4\\Wab File Name", "")
        .value_or("");
}

EudoraFolders FindEudora(const SpecialPlaces& places) {
    EudoraFolders found;
    std::string key = "Software\\Qualcomm\\Eudora", path;
    // Follows the first sub-key at each level, at most 64 levels deep, until a key has none. Each
    // key name becomes one folder. For example, keys "data" then "mail" below Eudora give Base
    // "/data/" and Folder "/data/mail/".
    for (int depth = 0; depth < 64; ++depth) {
        const auto children = places.Registry->SubKeyNames(kUser, key);
        if (!children || children->empty())
            break;
        const std::string& first = children->front();
        path += first + "/";
        // Base keeps only the first level found.
        if (found.Base.empty())
            found.Base = "/" + path;
        key += "\\" + first;
    }
    // No sub-key below Eudora means it is not found, and both folders stay empty.
    if (path.empty())
        return {};
    // The key names make the folder from the root on; a folder that exists
    // is taken in its canonical form.
    found.Folder = "/" + path;
    if (const std::string real = RealPath(found.Folder); !real.empty())
        found.Folder = Folder(real);
    return found;
}

std::string MozillaProfile(const SpecialPlaces& places, bool mail) {
    const auto content = ReadWholeFile(Folder(places.AppData) + "Mozilla/Registry.dat");
    if (!content)
        return {};
    std::string text = *content;
    // Mail searches an upper-cased copy, so "Application Data" matches in any case. The address
    // book search is case-sensitive. toupper keeps the length, so positions found in text index
    // content too.
    if (mail)
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const size_t at = text.find(mail ? "APPLICATION DATA" : "Application Data");
    // 17 is the 16 characters of "Application Data" plus one byte after them. The relative path
    // runs from there to the next NUL or the end of the file. A marker at the very end gives an
    // empty path, and so an empty result.
    if (at == std::string::npos || at + 17 > content->size())
        return {};
    const size_t end = content->find('\0', at + 17);
    const std::string relative =
        content->substr(at + 17, end == std::string::npos ? std::string::npos : end - at - 17);
    return relative.empty() ? std::string() : Folder(places.AppData) + relative;
}

std::string IcqContactList(const SpecialPlaces& places) {
    const std::string folder = Folder(places.ProgramFiles) + "ICQ/Contact List/";
    std::string best;
    int64_t largest = -1;
    for (const ListedEntry& entry : Entries(folder)) {
        // Keeps the largest .clb file in ICQ's contact-list folder. Files of equal size may
        // replace the current choice, because only a strictly smaller size is skipped.
        if (entry.Folder || !Extension(entry.Name, ".clb") || entry.Size < largest)
            continue;
        largest = entry.Size; // equal sizes: the later one in the listing
        best = folder + entry.Name;
    }
    return best;
}

bool CollectSpecial(TFis& item, const std::string& package, const SpecialPlaces& places) {
    return Guarded(item, package, [&] { CollectPackage(item, package, places); });
}

bool ApplySpecial(TFis& item, const std::string& package, const SpecialPlaces& places) {
    return Guarded(item, package, [&] { ApplyPackage(item, package, places); });
}

void CleanupSpecial(const TFis& item, const std::string& package) {
    // Kinds 1 through 11 have their package deleted. kIcqContactList (12) and any other kind keep
    // theirs.
    if (item.Special >= 1 && item.Special <= 11 && IsRegularFile(package))
        ::unlink(package.c_str());
}

} // namespace kelvo
