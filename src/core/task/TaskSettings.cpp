/*
 * Changes a task's settings by their listed names. Set refuses program-kept and password keys
 * first. It then tries Fields, which covers SOURCE, DESTINATION and FTP members, each with a rule
 * and a setter. Failing that, it hands the key to GeneralSection::Set, after GeneralRules' check
 * where one exists. Checked reads a command-line text into the rule's kind and enforces range and
 * choices. Passwords go only through SetSecret, and Settle then derives what follows from the
 * values set.
 */
#include "task/TaskSettings.h"

#include "task/GeneralSection.h"
#include "task/KBT.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>

namespace kelvo::TaskSettings {

namespace {

enum class Kind { Int, Bool, Text };

// What a setting takes beyond its kind.
struct Rule {
    // Text is the default, so a Rule with no kind set takes any text.
    Kind kind = Kind::Text;
    std::vector<std::string> choices; // texts; empty: any
    // The int64 limits stand for "no bound"; Takes leaves such a bound out of its message.
    int64_t min = std::numeric_limits<int64_t>::min();
    int64_t max = std::numeric_limits<int64_t>::max();
};

Rule Of(Kind kind) {
    Rule rule;
    rule.kind = kind;
    return rule;
}

// Range(0) means zero or more with no upper bound.
Rule Range(int64_t min, int64_t max = std::numeric_limits<int64_t>::max()) {
    Rule rule = Of(Kind::Int);
    rule.min = min;
    rule.max = max;
    return rule;
}

// Choices are compared as texts, so a OneOf rule is always of the Text kind.
Rule OneOf(std::vector<std::string> choices) {
    Rule rule = Of(Kind::Text);
    rule.choices = std::move(choices);
    return rule;
}

using Setter = std::function<void(KBT&, const Value&)>;

struct Field {
    Rule rule;
    Setter set;
};

// A double is shown through std::to_string, so 1.5 reads "1.500000" in a message.
std::string Shown(const Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "true" : "false";
            else
                return std::to_string(v);
        },
        value);
}

// For example, Range(0, 9) gives "a whole number from 0 to 9", and Range(0) gives "a whole number
// from 0". Choices win over kind.
std::string Takes(const Rule& rule) {
    if (!rule.choices.empty()) {
        std::string list;
        for (const std::string& choice : rule.choices)
            list += (list.empty() ? "" : ", ") + ("\"" + choice + "\"");
        return "one of " + list;
    }
    if (rule.kind == Kind::Bool)
        return "true or false";
    if (rule.kind == Kind::Int) {
        std::string range = "a whole number";
        if (rule.min != std::numeric_limits<int64_t>::min())
            range += " from " + std::to_string(rule.min);
        if (rule.max != std::numeric_limits<int64_t>::max())
            range += " to " + std::to_string(rule.max);
        return range;
    }
    return "a text";
}

// The message shows the value as it was given, not as it was converted.
[[noreturn]] void Refuse(const std::string& key, const std::string& takes, const Value& value) {
    throw std::invalid_argument("The setting \"" + key + "\" takes " + takes + ", not \"" +
                                Shown(value) + "\".");
}

// The value as the rule's kind; a text from the command line is read.
Value Checked(const std::string& key, const Rule& rule, const Value& value) {
    // A text "7" for an Int rule becomes 7. "7x" parses only one character, and "abc" or "" make
    // stoll throw. In those cases the text stays and is refused as the wrong kind. Only the exact
    // "true" and "false" become bools, so "True" is refused. A double is never converted, so it
    // fits no rule.
    Value typed = value;
    const std::string* text = std::get_if<std::string>(&value);
    if (text && rule.kind == Kind::Bool && (*text == "true" || *text == "false"))
        typed = *text == "true";
    if (text && rule.kind == Kind::Int) {
        size_t used = 0;
        try {
            typed = static_cast<int64_t>(std::stoll(*text, &used));
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != text->size())
            typed = value;
    }
    const bool ok = (rule.kind == Kind::Int && std::holds_alternative<int64_t>(typed)) ||
                    (rule.kind == Kind::Bool && std::holds_alternative<bool>(typed)) ||
                    (rule.kind == Kind::Text && std::holds_alternative<std::string>(typed));
    if (!ok)
        Refuse(key, Takes(rule), value);
    // The range is checked after the kind, on the converted number.
    if (const int64_t* whole = std::get_if<int64_t>(&typed);
        whole && (*whole < rule.min || *whole > rule.max))
        Refuse(key, Takes(rule), value);
    // Choices are matched against the converted value's text, so an empty choice ("") lets the
    // setting be cleared.
    if (!rule.choices.empty() &&
        std::find(rule.choices.begin(), rule.choices.end(), Shown(typed)) == rule.choices.end())
        Refuse(key, Takes(rule), value);
    return typed;
}

// What the GENERAL fields take beyond their kind.
const std::map<std::string, Rule>& GeneralRules() {
    // A GENERAL key without a rule here is passed on unchecked; GeneralSection::Set then refuses a
    // wrong kind through std::invalid_argument.
    static const std::map<std::string, Rule> rules = {
        {"Type", Range(0, 1)},
        {"Priority", OneOf({"Low", "Normal", "High"})},
        {"SetCollision", OneOf({"replace", "stack"})},
        {"SetCollision.purge", Range(0)},
        {"ItemCollision", OneOf({"version", "full"})},
        {"SyncType", OneOf({"first", "second", "mirror", ""})},
        {"SyncCollision", OneOf({"skip", "version", ""})},
        {"OnError-show", OneOf({"Tray", ""})},
        {"OnWarning-show", OneOf({"Tray", ""})},
        {"OnSummary-show", OneOf({"Tray", ""})},
        {"SDays_days", Range(0, 99)},
        {"SDays_when", Range(0, 2)},
        {"SWeeks_when", Range(0, 2)},
        {"MaxVolum", Range(0)},
    };
    return rules;
}

// std::get<T> needs the variant to hold the member's type. Each field's rule kind must therefore
// match its member (Bool for bool, Text for std::string, Int for int64_t), or setting throws
// std::bad_variant_access.
template <typename T> Setter Into(T TmSource::*member) {
    return [member](KBT& task, const Value& v) { task.FSource.*member = std::get<T>(v); };
}

// The connection is made on first use, so an ftp key set on a non-FTP destination creates one;
// Settle drops it unless rb names an FTP server.
TConnection& Ftp(KBT& task) {
    auto& ftp = task.FDestination.Folder.Endpoint.Ftp;
    if (!ftp)
        ftp = std::make_shared<TConnection>();
    return *ftp;
}

// The same rule holds here: each TConnection member set this way must be one of the Value types
// matching its rule.
template <typename T> Setter IntoFtp(T TConnection::*member) {
    return [member](KBT& task, const Value& v) { Ftp(task).*member = std::get<T>(v); };
}

const std::map<std::string, Field>& Fields() {
    using S = TmSource;
    using C = TConnection;
    static const std::map<std::string, Field> fields = {
        {"AlsoFoldersMAsk", {Of(Kind::Bool), Into(&S::AlsoFoldersMAsk)}},
        {"ExcludeTemp", {Of(Kind::Bool), Into(&S::ExcludeTemp)}},
        {"InclusionMask", {Of(Kind::Text), Into(&S::InclusionMask)}},
        {"ExclusionMask", {Of(Kind::Text), Into(&S::ExclusionMask)}},
        {"root.rb",
         {Range(kRemovableDisk, kOpticalDisc),
          [](KBT& t, const Value& v) { t.FDestination.rb = std::get<int64_t>(v); }}},
        {"path",
         {Of(Kind::Text),
          [](KBT& t, const Value& v) { t.FDestination.Folder.SetPath(std::get<std::string>(v)); }}},
        {"username",
         {Of(Kind::Text),
          [](KBT& t, const Value& v) {
              t.FDestination.Folder.Endpoint.UserName = std::get<std::string>(v);
          }}},
        {"archive",
         {Of(Kind::Bool),
          [](KBT& t, const Value& v) { t.FDestination.archive = std::get<bool>(v); }}},
        {"archive.selfextracting",
         {Of(Kind::Bool),
          [](KBT& t, const Value& v) {
              t.FDestination.Archive.FSelfExtracting = std::get<bool>(v);
          }}},
        {"archive.security",
         {OneOf({"", "Zip", "AES"}),
          [](KBT& t, const Value& v) {
              t.FDestination.Archive.FSecurity = std::get<std::string>(v);
          }}},
        {"archive.quality",
         {Range(0, 9),
          [](KBT& t, const Value& v) { t.FDestination.Archive.FQuality = std::get<int64_t>(v); }}},
        {"archive.split",
         {Range(0),
          [](KBT& t, const Value& v) {
              // 0 turns splitting off, and any positive size turns it on with that size. Range(0)
              // refuses a negative before it reaches the cast.
              const int64_t size = std::get<int64_t>(v);
              t.FDestination.Archive.FSplit = size > 0;
              t.FDestination.Archive.FSplitSize = static_cast<uint64_t>(size);
          }}},
        {"ftp.ConnName", {Of(Kind::Text), IntoFtp(&C::ConnName)}},
        {"ftp.Host", {Of(Kind::Text), IntoFtp(&C::Host)}},
        {"ftp.Port", {Range(1, 65535), IntoFtp(&C::Port)}},
        {"ftp.UserName", {Of(Kind::Text), IntoFtp(&C::UserName)}},
        {"ftp.InitDir", {Of(Kind::Text), IntoFtp(&C::InitDir)}},
        {"ftp.PsvMode", {Of(Kind::Bool), IntoFtp(&C::PsvMode)}},
        {"ftp.SavProx", {Of(Kind::Bool), IntoFtp(&C::SavProx)}},
        {"ftp.ProxyHost", {Of(Kind::Text), IntoFtp(&C::ProxyHost)}},
        {"ftp.ProxyPort", {Range(0, 65535), IntoFtp(&C::ProxyPort)}},
        {"ftp.ProxyUN", {Of(Kind::Text), IntoFtp(&C::ProxyUN)}},
        {"ftp.ProxyMeth", {Of(Kind::Text), IntoFtp(&C::ProxyMeth)}},
    };
    return fields;
}

// The secret text is stored as given, with no rule applied.
const std::map<std::string, std::function<void(KBT&, const std::string&)>>& Secrets() {
    static const std::map<std::string, std::function<void(KBT&, const std::string&)>> secrets = {
        {"password",
         [](KBT& t, const std::string& s) { t.FDestination.Folder.Endpoint.Password = s; }},
        {"archive.password",
         [](KBT& t, const std::string& s) { t.FDestination.Archive.FPassword = s; }},
        {"ftp.Pass", [](KBT& t, const std::string& s) { Ftp(t).Pass = s; }},
        {"ftp.ProxyPass", [](KBT& t, const std::string& s) { Ftp(t).ProxyPass = s; }},
    };
    return secrets;
}

// Where the command line takes each password from.
std::string SecretSource(const std::string& key) {
    if (key == "ftp.Pass")
        return "with --ftp-password-file";
    if (key == "password")
        return "with --share-password-file";
    if (key == "ftp.ProxyPass")
        return "in a file given to --json";
    return "with --password-file, the environment or the terminal";
}

} // namespace

// A linear search over eleven keys; these are refused by Set and left out of Keys.
bool ProgramKept(const std::string& key) {
    static const std::vector<std::string> kept = {
        "Type.bCount", "Type.rCount", "NextRunTime", "LastRunTime", "WorkingNow", "KBT_Version",
        "TaskGUID",    "CreateDate",  "root.dtype",  "list",        "stacks"};
    return std::find(kept.begin(), kept.end(), key) != kept.end();
}

bool IsSecret(const std::string& key) {
    return Secrets().contains(key);
}

void SetSecret(KBT& task, const std::string& key, const std::string& secret) {
    // at() throws std::out_of_range for a key that is no secret, so a caller checks IsSecret
    // first.
    Secrets().at(key)(task, secret);
}

// Kept and password keys are refused before any lookup. Fields is tried before GeneralSection, so
// a key found there never reaches GENERAL.
void Set(KBT& task, const std::string& key, const Value& value) {
    if (ProgramKept(key))
        throw std::invalid_argument("The setting \"" + key +
                                    "\" is kept by the program and cannot be set.");
    if (IsSecret(key))
        throw std::invalid_argument("The setting \"" + key + "\" is a password: give it " +
                                    SecretSource(key) + ", never as an argument.");
    if (const auto field = Fields().find(key); field != Fields().end()) {
        field->second.set(task, Checked(key, field->second.rule, value));
        return;
    }
    const auto rule = GeneralRules().find(key);
    // A GENERAL key with no rule keeps its value as given, including a text that the section
    // itself must read.
    const Value checked = rule == GeneralRules().end() ? value : Checked(key, rule->second, value);
    try {
        if (GeneralSection::Set(task.FGeneral, key, checked))
            return;
    } catch (const std::invalid_argument& kind) {
        // GeneralSection::Set's message is taken as the text of what the setting takes.
        Refuse(key, kind.what(), value);
    }
    // GeneralSection::Set answered false, so no part knows the key.
    throw std::invalid_argument("There is no setting \"" + key +
                                "\": the settings are the names \"show\" prints.");
}

std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    TmGeneral general;
    // GENERAL keys come from visiting a default TmGeneral, which lists every GENERAL field without
    // needing a real task.
    GeneralSection::Visit(general, [&](const std::string& key, const GeneralSection::Value&) {
        if (!ProgramKept(key))
            keys.push_back(key);
    });
    // The field and secret keys follow in the maps' alphabetical order.
    for (const auto& [key, field] : Fields())
        keys.push_back(key);
    for (const auto& [key, secret] : Secrets())
        keys.push_back(key);
    return keys;
}

void Settle(KBT& task) {
    TmDestination& destination = task.FDestination;
    EndpointSettings& endpoint = destination.Folder.Endpoint;
    // The endpoint kind follows rb, so "root.rb" decides which of the following steps apply.
    endpoint.Kind = static_cast<int>(destination.rb);
    if (endpoint.Kind == kFtpServer && !endpoint.Ftp)
        endpoint.Ftp = std::make_shared<TConnection>();
    if (endpoint.Kind != kFtpServer)
        endpoint.Ftp.reset();
    // A user name and password are kept only for a LAN folder.
    if (endpoint.Kind != kLanFolder)
        endpoint.UserName = endpoint.Password = "";
    // An FTP connection without a name is named after its host.
    if (endpoint.Ftp && endpoint.Ftp->ConnName.empty())
        endpoint.Ftp->ConnName = endpoint.Ftp->Host;
    // The archive paths use the task's ArchiveFolderName and the destination folder as set.
    destination.ApplyArchivePath(task.FGeneral.ArchiveFolderName);
    destination.dtype = destination.DeriveDtype();
}

} // namespace kelvo::TaskSettings
