#pragma once

#include <string>
#include <vector>

namespace kelvo {

class RegistryStore;
class TFis;

// Kinds of special single-file items: a package the run builds from a mail
// client's data (or a registry key) before the item is backed up, and puts
// back after it was restored.
enum SpecialKind : int {
    kSpecialRegistryKey = 1,
    kOeMessages = 2,
    kOeRules = 3,
    kOutlookDataFile = 5,
    kEudoraMessages = 6,
    kEudoraFilters = 8,
    kMozillaMessages = 9,
    kMozillaFilters = 11,
    kIcqContactList = 12,
};

// Where the clients' data is looked up on this machine.
struct SpecialPlaces {
    RegistryStore* Registry = nullptr;
    std::string UserProfile;  // %UserProfile%: USERPROFILE, else the home folder
    std::string AppData;      // the application-data folder: APPDATA, else the XDG config home
    std::string ProgramFiles; // ProgramFiles, else /opt
    static SpecialPlaces Current(RegistryStore& registry);
};

// The look-ups, each empty when the data is not found.
std::string OeStoreFolder(const SpecialPlaces& places, const std::string& identityKey);
std::string AddressBookFile(const SpecialPlaces& places);
struct EudoraFolders {
    std::string Folder, Base; // with trailing "/"
};
EudoraFolders FindEudora(const SpecialPlaces& places);
// The Mozilla profile folder for mail (the address book's otherwise).
std::string MozillaProfile(const SpecialPlaces& places, bool mail);
std::string IcqContactList(const SpecialPlaces& places);

// Builds the item's package at package (the program folder's file named by
// the item); then the item takes the package's size, time and signature.
// Never raises: the package holds what could be collected.
bool CollectSpecial(TFis& item, const std::string& package, const SpecialPlaces& places);
// Puts a restored package's contents back in place; never raises.
bool ApplySpecial(TFis& item, const std::string& package, const SpecialPlaces& places);
// Deletes the package, except an ICQ contact list's.
void CleanupSpecial(const TFis& item, const std::string& package);

} // namespace kelvo
