/*
 * Maps the general section of a task file onto TmGeneral through one table of child elements, each
 * with a kind, a member pointer and optional attributes. Read takes children by position, not by
 * element name, after reading the version child to learn whether dates and times are stored as old
 * texts. Write emits every child and attribute in table order from a copy that has the running
 * flag cleared and the current version stamped. Visit reports the same fields under names like
 * Child.attribute, and Set finds a field by such a name and converts the given value to the
 * field's type.
 */
#include "task/GeneralSection.h"

#include "util/TaskFileFormats.h"
#include "task/TaskFileVersion.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <variant>

namespace kelvo::GeneralSection {

namespace {

using TaskFileFormats::DateOrder;

// How a value is stored: Date and Time are day numbers (texts in old files).
enum class Kind { Int, Text, Bool, Date, Time };

using Member = std::variant<int64_t TmGeneral::*, std::string TmGeneral::*, bool TmGeneral::*,
                            double TmGeneral::*>;

struct Attribute {
    const char* name;
    Kind kind;
    Member member;
};

struct Child {
    const char* name;
    Kind kind;
    Member member;
    std::vector<Attribute> attributes;
};

using G = TmGeneral;

// The children in file order; the position is the contract.
const std::vector<Child>& Children() {
    // Positions here are the file format: inserting or reordering an entry shifts every later
    // child that Read expects, and kVersionChild must follow KBT_Version's position.
    static const std::vector<Child> children = {
        {"Type",
         Kind::Int,
         &G::Type,
         {{"bCount", Kind::Int, &G::bCount}, {"rCount", Kind::Int, &G::rCount}}},
        {"Priority", Kind::Text, &G::Priority, {}},
        {"Enabled", Kind::Bool, &G::Enabled, {}},
        {"Name", Kind::Text, &G::Name, {}},
        {"ArchiveFolderName", Kind::Text, &G::ArchiveFolderName, {}},
        {"Description", Kind::Text, &G::Description, {}},
        {"Email", Kind::Text, &G::Email, {}},
        {"NextRunTime", Kind::Text, &G::NextRunTime, {}},
        {"LastRunTime", Kind::Text, &G::LastRunTime, {}},
        {"SetCollision", Kind::Text, &G::SetCollision, {{"purge", Kind::Int, &G::purge}}},
        {"ItemCollision", Kind::Text, &G::ItemCollision, {}},
        {"SyncType", Kind::Text, &G::SyncType, {}},
        {"SyncCollision", Kind::Text, &G::SyncCollision, {}},
        {"StartRunPath", Kind::Text, &G::StartRunPath, {{"wait", Kind::Bool, &G::StartRunWait}}},
        {"EndRunPath", Kind::Text, &G::EndRunPath, {{"wait", Kind::Bool, &G::EndRunWait}}},
        {"OnError-show",
         Kind::Text,
         &G::OnErrorShow,
         {{"play", Kind::Bool, &G::OnErrorPlay}, {"email", Kind::Bool, &G::OnErrorEmail}}},
        {"OnWarning-show",
         Kind::Text,
         &G::OnWarningShow,
         {{"play", Kind::Bool, &G::OnWarningPlay}, {"email", Kind::Bool, &G::OnWarningEmail}}},
        {"OnSummary-show",
         Kind::Text,
         &G::OnSummaryShow,
         {{"play", Kind::Bool, &G::OnSummaryPlay}, {"email", Kind::Bool, &G::OnSummaryEmail}}},
        {"SNotScheduled", Kind::Bool, &G::SNotScheduled, {}},
        {"SOneTimeRun",
         Kind::Text,
         &G::SOneTimeRun,
         {{"date", Kind::Date, &G::SOneTimeRunDate}, {"time", Kind::Time, &G::SOneTimeRunTime}}},
        {"SWindowsStartup", Kind::Bool, &G::SWindowsStartup, {}},
        {"SWindowsShutDown", Kind::Bool, &G::SWindowsShutDown, {}},
        {"SFolderChange", Kind::Bool, &G::SFolderChange, {}},
        {"SDays", Kind::Bool, &G::SDays, {}},
        {"SDays_days", Kind::Int, &G::SDays_days, {}},
        {"SDays_when", Kind::Int, &G::SDays_when, {}},
        {"SDays_hour", Kind::Time, &G::SDays_hour, {}},
        {"SWeeks", Kind::Bool, &G::SWeeks, {}},
        {"SWeeks_days", Kind::Int, &G::SWeeks_days, {}},
        {"SWeeks_when", Kind::Int, &G::SWeeks_when, {}},
        {"SWeeks_hour", Kind::Time, &G::SWeeks_hour, {}},
        {"SWork_days", Kind::Int, &G::SWork_days, {}},
        {"SRunMissed", Kind::Bool, &G::SRunMissed, {}},
        {"CreateDate", Kind::Date, &G::CreateDate, {}},
        {"WorkingNow", Kind::Bool, &G::WorkingNow, {}},
        {"FormatDisk", Kind::Bool, &G::FormatDisk, {}},
        {"Split", Kind::Bool, &G::Split, {}},
        {"MaxVolum", Kind::Int, &G::MaxVolum, {}},
        {"Complementary", Kind::Bool, &G::Complementary, {}},
        {"EraseCD", Kind::Bool, &G::EraseCD, {}},
        {"QuickErase", Kind::Bool, &G::QuickErase, {}},
        {"EnabledScheduler", Kind::Bool, &G::EnabledScheduler, {}},
        {"KBT_Version", Kind::Text, &G::KBT_Version, {}},
        {"TaskGUID", Kind::Text, &G::TaskGUID, {}},
        {"ShutDown", Kind::Bool, &G::ShutDown, {}},
        {"LogOff", Kind::Bool, &G::LogOff, {}},
    };
    return children;
}

// Counting from 0, KBT_Version is entry 42 of the table; Read fetches it before the others because
// its value decides how dates and times are parsed.
constexpr size_t kVersionChild = 42;

using TaskFileValues::ToInteger;
using TaskFileValues::ToNumber;

// Old files wrote dates as "dd/MM/yyyy" (or "MM/dd/yyyy") and times as "HH:mm[:ss]".
double LegacyValue(Kind kind, const std::string& text) {
    // The day-month order is tried first, so a text both orders accept is read as day-month; only
    // a text it rejects falls back to month-day, and a text neither order reads gives 0.
    if (kind == Kind::Time)
        return TaskFileFormats::ParseTime(text).value_or(0);
    auto date = TaskFileFormats::ParseDate(text, DateOrder::DayMonthYear);
    if (!date)
        date = TaskFileFormats::ParseDate(text, DateOrder::MonthDayYear);
    return date.value_or(0);
}

// The member's own type decides the conversion, and the kind matters only for double members:
// legacy files go through LegacyValue, and newer Time values go through TimeOf.
void Assign(TmGeneral& general, Kind kind, const Member& member, const std::string& text,
            bool legacy) {
    std::visit(
        [&](auto field) {
            using T = std::decay_t<decltype(general.*field)>;
            if constexpr (std::is_same_v<T, int64_t>)
                general.*field = ToInteger(text);
            else if constexpr (std::is_same_v<T, bool>)
                general.*field = TaskFileValues::ToBool(text);
            else if constexpr (std::is_same_v<T, double>)
                general.*field = legacy               ? LegacyValue(kind, text)
                                 : kind == Kind::Time ? TimeOf(ToNumber(text))
                                                      : ToNumber(text);
            else
                general.*field = text;
        },
        member);
}

// Dates and times are always written as numbers, never as the old texts.
std::string Text(const TmGeneral& general, const Member& member) {
    return std::visit(
        [&](auto field) -> std::string {
            using T = std::decay_t<decltype(general.*field)>;
            if constexpr (std::is_same_v<T, int64_t>)
                return std::to_string(general.*field);
            else if constexpr (std::is_same_v<T, bool>)
                return TaskFileValues::BoolText(general.*field);
            else if constexpr (std::is_same_v<T, double>)
                return TaskFileFormats::FormatNumber(general.*field);
            else
                return general.*field;
        },
        member);
}

void ReadChild(const Child& child, const TXMLNode& node, TmGeneral& general, bool legacy) {
    Assign(general, child.kind, child.member, node.Value.ToString(), legacy);
    // An absent attribute keeps the member's current value, while the child's own text is always
    // assigned.
    for (const Attribute& attribute : child.attributes)
        if (TXMLParser::HasAttribute(&node, attribute.name))
            Assign(general, attribute.kind, attribute.member,
                   TXMLParser::GetAttribute(&node, attribute.name).ToString(), legacy);
    // SetCollision's stack children are appended to legacyStacks, so reading twice into one object
    // keeps the earlier ones as well.
    if (child.member == Member(&G::SetCollision))
        for (const TXMLNodePtr& stack : node.Children)
            if (stack->Name == "stack")
                general.legacyStacks.push_back(stack->Value.ToString());
}

} // namespace

void Read(const TXMLNode& element, TmGeneral& general) {
    if (const TXMLNode* version = TXMLParser::ChildAt(&element, kVersionChild))
        general.KBT_Version = version->Value.ToString();
    // Legacy is decided from the version just read, or from the value general already held if the
    // file has no child at that position; a child missing at any position leaves its member
    // unchanged.
    const bool legacy = UsesLegacyDateTexts(general.KBT_Version);
    const std::vector<Child>& children = Children();
    for (size_t i = 0; i < children.size(); ++i)
        if (const TXMLNode* node = TXMLParser::ChildAt(&element, i))
            ReadChild(children[i], *node, general, legacy);
}

void Write(const TmGeneral& general, TXMLNode& element, bool forceScheduler) {
    // Working on a copy leaves the caller's object untouched: the stored task never says it is
    // running, always carries the current version, and may be forced to have its scheduler on.
    TmGeneral stored = general;
    stored.WorkingNow = false;
    stored.KBT_Version = std::string(kTaskFileVersion);
    if (forceScheduler)
        stored.EnabledScheduler = true;
    for (const Child& child : Children()) {
        TXMLNode* node = TXMLParser::AddChild(&element, child.name, Text(stored, child.member));
        for (const Attribute& attribute : child.attributes)
            TXMLParser::AddAttribute(node, attribute.name, Text(stored, attribute.member));
    }
}

void Visit(const TmGeneral& general,
           const std::function<void(const std::string& key, const Value& value)>& visitor) {
    // Each Value takes the member's own type: int64_t, text, bool or double.
    auto value = [&](const Member& member) {
        return std::visit([&](auto field) { return Value(general.*field); }, member);
    };
    for (const Child& child : Children()) {
        // Example keys: Type, Type.bCount, OnError-show.email.
        visitor(child.name, value(child.member));
        for (const Attribute& attribute : child.attributes)
            visitor(std::string(child.name) + "." + attribute.name, value(attribute.member));
    }
}

namespace {

// The expected kind, named in the error SetMember throws.
const char* KindText(const Member& member) {
    return std::visit(
        [](auto field) {
            using T = std::decay_t<decltype(TmGeneral().*field)>;
            if constexpr (std::is_same_v<T, int64_t>)
                return "a whole number";
            else if constexpr (std::is_same_v<T, bool>)
                return "true or false";
            else if constexpr (std::is_same_v<T, double>)
                return "a number (a day number for dates and times)";
            else
                return "a text";
        },
        member);
}

// A text from the command line is read by the field's kind; typed values
// (JSON) must already be of it.
std::optional<Value> Parsed(const std::string& text) {
    // Examples: true gives a bool, 12 gives the whole number 12, and 1.5 gives a double.
    // 99999999999999999999 overflows strtoll and is taken as a double. 1e400 is not finite and abc
    // is not a number, so both give nothing.
    if (text == "true" || text == "false")
        return Value(text == "true");
    char* end = nullptr;
    // errno is cleared because strtoll sets it only on failure; a stale value would reject good
    // input.
    errno = 0;
    const long long whole = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0' && errno == 0)
        return Value(static_cast<int64_t>(whole));
    const double number = std::strtod(text.c_str(), &end);
    if (!text.empty() && *end == '\0' && std::isfinite(number))
        return Value(number);
    return std::nullopt;
}

void SetMember(TmGeneral& general, const Member& member, const Value& given) {
    std::visit(
        [&](auto field) {
            using T = std::decay_t<decltype(general.*field)>;
            Value value = given;
            const std::string* text = std::get_if<std::string>(&given);
            // Only fields that are not texts parse a given text; a text field stores it as it
            // stands.
            if (text && !std::is_same_v<T, std::string>)
                value = Parsed(*text).value_or(given);
            if (const T* typed = std::get_if<T>(&value)) {
                general.*field = *typed;
                return;
            }
            // A whole number is also accepted for a double field, so 3 sets a date field to day 3.
            // Every other mismatch, such as 5 for a bool field or an unparsable text, throws with
            // the expected kind.
            if constexpr (std::is_same_v<T, double>)
                if (const int64_t* whole = std::get_if<int64_t>(&value)) {
                    general.*field = static_cast<double>(*whole);
                    return;
                }
            throw std::invalid_argument(KindText(member));
        },
        member);
}

} // namespace

// The first child or attribute whose key matches is set. False means no such key, while a value of
// the wrong kind throws from SetMember instead.
bool Set(TmGeneral& general, const std::string& key, const Value& value) {
    for (const Child& child : Children()) {
        if (key == child.name) {
            SetMember(general, child.member, value);
            return true;
        }
        for (const Attribute& attribute : child.attributes)
            if (key == std::string(child.name) + "." + attribute.name) {
                SetMember(general, attribute.member, value);
                return true;
            }
    }
    return false;
}

} // namespace kelvo::GeneralSection
