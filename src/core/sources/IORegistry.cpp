/*
 * Converts between keys in a RegistryStore and REGEDIT4-style lines. Export lists the key and its
 * sub-keys through Collect, reads each key's names and values through SubKeys and ValuesOf,
 * formats them with KeyLine and ValueLine, and hands the lines to Deliver, which writes a CR LF
 * file or appends to RegistryData. Import gathers text from a file or from RegistryData, lets
 * ParseRegistryText turn it into key and value steps, and replays those steps against the store.
 * No member clears abort_, so once the abort callback sets it, every later export on the same
 * object stops early as well.
 */
#include "sources/IORegistry.h"

#include "util/Hex.h"

#include "log/MessageTable.h"
#include "platform/FileIO.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace kelvo {

namespace {

// The name whose creation and deletion makes a key's names readable again.
const std::string kProbe(255, 'x');

// Upper-case two-digit hex for each byte, comma-separated: bytes 0x0A and 0xFF give "0A,FF", and
// empty data gives an empty string.
std::string HexBytes(const std::string& data) {
    std::string text;
    char pair[4];
    for (size_t i = 0; i < data.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(data[i]));
        // The comma goes before every byte except the first.
        text += (i ? "," : "") + std::string(pair);
    }
    return text;
}

// Pairs of hexadecimal digits, commas left out; an odd last digit and
// anything after a character that is no digit are ignored.
std::string BytesOf(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != ',')
            digits += c;
    std::string bytes;
    // Example: "0a,1F,3" leaves the digits "0a1F3", which give the bytes 0x0A and 0x1F; the lone
    // "3" fails the i + 1 test and is dropped.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]), low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            break;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// Hex digits are read up to the first character that is not one: "0000001a" gives 26, and empty
// text gives 0. More than eight digits wrap in the unsigned 32-bit arithmetic.
uint32_t DWordOf(std::string_view text) {
    uint32_t value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// CR, LF and CR LF each end a line: "a\r\nb\rc\n" gives "a", "b" and "c". Two terminators in a row
// give an empty line, and a final terminator adds no extra line. The views point into text, so
// text must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Every double quote is removed, including any inside the data. The name is the text before the
// first '='; with no '=' the whole line becomes the name, with empty text data. Example:
// "\"Count\"=dword:0000000a" gives the DWord value Count = 10.
RegValue ValueOf(std::string_view line) {
    std::string text;
    for (char c : line)
        if (c != '"')
            text += c;
    const size_t equals = text.find('=');
    std::string name = text.substr(0, equals);
    const std::string data = equals == std::string::npos ? "" : text.substr(equals + 1);
    if (data.rfind("hex:", 0) == 0)
        return RegValue::Binary(std::move(name), BytesOf(std::string_view(data).substr(4)));
    if (data.rfind("dword:", 0) == 0)
        return RegValue::DWord(std::move(name), DWordOf(std::string_view(data).substr(6)));
    // Types the format has no name for, as this exporter writes them; the
    // types it has names for are not written this way, and come back as
    // plain bytes rather than as values their data does not fit.
    if (const size_t close = data.find("):");
        data.rfind("hex(", 0) == 0 && close != std::string::npos) {
        // The type sits between "hex(" and "):" and is read as hex, so "hex(b):01,02" gives type
        // 11 with the bytes 0x01 and 0x02.
        uint32_t type = DWordOf(std::string_view(data).substr(4, close - 4));
        if (type == RegType::String || type == RegType::ExpandString || type == RegType::DWord)
            type = RegType::Binary;
        return {std::move(name), type, BytesOf(std::string_view(data).substr(close + 2))};
    }
    // Data with no known prefix, such as a quoted string whose quotes were removed above, is kept
    // as text.
    return RegValue::Text(std::move(name), data);
}

} // namespace

// Leading spaces are trimmed. Blank lines and the header line are skipped, and lines starting with
// anything other than '[' or '"' are ignored. A line such as "[HKEY_CURRENT_USER\\Software\\X]"
// looks up the part before the first backslash with RootFromName, falls back to CurrentUser for an
// unknown name, and keeps "Software\\X" as the path.
std::vector<RegImportStep> ParseRegistryText(std::string_view text, const std::string& header) {
    std::vector<RegImportStep> steps;
    for (std::string_view line : SplitLines(text)) {
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.empty() || line == header)
            continue;
        if (line.front() == '[') {
            RegImportStep step;
            step.IsKey = true;
            // Drops the first and last characters of the line, the brackets; a line of a single
            // '[' gives an empty inner text.
            const std::string_view inner = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
            const size_t slash = inner.find('\\');
            step.Root = RootFromName(inner.substr(0, slash)).value_or(RegRoot::CurrentUser);
            // With no backslash the path is empty, which Import treats as the root itself.
            step.Path = slash == std::string_view::npos ? "" : std::string(inner.substr(slash + 1));
            steps.push_back(std::move(step));
        } else if (line.front() == '"') {
            RegImportStep step;
            step.Value = ValueOf(line);
            steps.push_back(std::move(step));
        }
    }
    return steps;
}

// The callback is consulted only while no abort has been seen, so once it sets the flag it is not
// called again.
bool TIORegistry::Aborted() {
    if (OnAbortEvent && !abort_)
        OnAbortEvent(abort_);
    return abort_;
}

void TIORegistry::Probe(RegRoot root, const std::string& path) {
    const std::string probe = path.empty() ? kProbe : path + "\\" + kProbe;
    store_.CreateKey(root, probe);
    store_.DeleteKey(root, probe);
}

// Only the first name is checked. If that name is blank or its key cannot be opened, the probe
// runs and the names are listed once more, and this second answer is returned as it is. A failed
// listing (nullopt) or an empty one is returned without probing.
std::optional<std::vector<std::string>> TIORegistry::SubKeys(RegRoot root,
                                                             const std::string& path) {
    auto names = store_.SubKeyNames(root, path);
    auto child = [&](const std::string& name) { return path.empty() ? name : path + "\\" + name; };
    // A blank name, or one that cannot be opened, asks for the probe.
    if (names && !names->empty() &&
        (names->front().empty() || !store_.KeyExists(root, child(names->front())))) {
        Probe(root, path);
        names = store_.SubKeyNames(root, path);
    }
    return names;
}

std::optional<std::vector<RegValue>> TIORegistry::ValuesOf(RegRoot root, const std::string& path) {
    // The store answers every name and type it holds: the default value's
    // blank name is no sign of a damaged key here.
    return store_.Values(root, path);
}

// Example: "HKEY_CURRENT_USER" and "Software\\X" give "[HKEY_CURRENT_USER\\Software\\X]". A path
// that starts with the delimiter gets no second one, and an empty path gives
// "[HKEY_CURRENT_USER\\]", which ParseRegistryText reads back as the root.
std::string TIORegistry::KeyLine(const std::string& rootName, const std::string& path) const {
    const bool rooted = !path.empty() && path.front() == KeyLevelDelim;
    return std::string(1, RootStart) + rootName + (rooted ? "" : std::string(1, KeyLevelDelim)) +
           path + RootEnd;
}

std::string TIORegistry::ValueLine(const RegValue& value) const {
    const std::string quote(1, StringStartEndChar);
    const std::string start = quote + value.Name + quote + DataNameValueDelim;
    switch (value.Type) {
    case RegType::String:
    case RegType::ExpandString:
        return start + quote + value.AsText().value_or("") + quote;
    case RegType::DWord: {
        // Nine characters hold the eight hex digits that %08X writes for a 32-bit value, plus the
        // terminator; value 10 gives "dword:0000000A".
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", value.AsDWord().value_or(0));
        return start + HexIntPrefix + digits;
    }
    case RegType::Binary:
        // Empty binary data writes only the quoted name and '='.
        return value.Data.empty() ? start : start + BinaryPrefix + HexBytes(value.Data);
    default: {
        char type[16];
        // The type is written in lower-case hex, so type 11 becomes "hex(b):", which ValueOf reads
        // back with DWordOf.
        std::snprintf(type, sizeof type, "hex(%x):", value.Type);
        return start + type + HexBytes(value.Data);
    }
    }
}

void TIORegistry::Collect(RegRoot root, std::vector<ExportKey>& keys, size_t index, bool deep) {
    const size_t first = keys.size();
    // A copy and not a reference, because the push_back calls below may reallocate keys.
    const ExportKey parent = keys[index];
    for (const std::string& child :
         SubKeys(root, parent.Stored).value_or(std::vector<std::string>{}))
        keys.push_back({parent.Written.empty() ? child : parent.Written + KeyLevelDelim + child,
                        parent.Stored.empty() ? child : parent.Stored + "\\" + child});
    // All children of a key first, then the keys below its first child.
    const size_t last = keys.size();
    // Only the range [first, last) taken before the recursion is walked, since deeper calls append
    // past last. With deep false, only the direct children are listed.
    for (size_t i = first; deep && i < last; ++i)
        Collect(root, keys, i, deep);
}

// An empty rootName uses RootKey, and a name RootFromName does not know falls back to CurrentUser.
bool TIORegistry::Export(const std::string& rootName, const std::string& keyPath) {
    const RegRoot root =
        rootName.empty() ? RootKey : RootFromName(rootName).value_or(RegRoot::CurrentUser);
    size_t skip = 0;
    // Leading delimiters are removed only from the store path; the written path keeps them, so
    // KeyLine adds no second one. For example, "\\Software" is stored as "Software" and written as
    // "[HKEY_CURRENT_USER\\Software]".
    while (skip < keyPath.size() && keyPath[skip] == KeyLevelDelim)
        ++skip;
    const std::string start = keyPath.substr(skip);
    if (!start.empty())
        store_.CreateKey(root, start); // an export of a missing key creates it empty
    // The header is added before any abort check, so even an export aborted at once delivers this
    // line.
    std::vector<std::string> lines = {"REGEDIT4"};
    if (!Aborted()) {
        std::vector<ExportKey> keys = {{keyPath, start}};
        Collect(root, keys, 0, IncludeSubKeys);
        for (const ExportKey& key : keys) {
            if (Aborted())
                break;
            // A blank line goes before each key block.
            lines.emplace_back();
            // When the values cannot be read, the key line is still written, with no values under
            // it.
            const auto values = ValuesOf(root, key.Stored);
            lines.push_back(KeyLine(RootName(root), key.Written));
            for (const RegValue& value : values.value_or(std::vector<RegValue>{})) {
                if (Aborted())
                    break;
                lines.push_back(ValueLine(value));
            }
        }
    }
    // Runs after an abort as well, so partial output is delivered, and the result reflects only
    // the delivery.
    return Deliver(lines);
}

// With the property destination or an empty Filename, the lines are appended after anything
// already in RegistryData, and the result is true. Otherwise the file is truncated, every line
// ends in CR LF (the last one too), and the result is the stream state after the flush, which is
// false when the file could not be opened.
bool TIORegistry::Deliver(const std::vector<std::string>& lines) {
    if (ExportDestination == TExportImport::eiProperty || Filename.empty()) {
        RegistryData.insert(RegistryData.end(), lines.begin(), lines.end());
        return true;
    }
    std::ofstream out(Filename, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << "\r\n";
    return static_cast<bool>(out.flush());
}

// RegistryData is joined with LF, which SplitLines accepts. A file that cannot be read raises,
// with its message taken from the message table.
bool TIORegistry::Import(const std::string& fileName) {
    std::string text;
    if (ImportSource == TExportImport::eiProperty) {
        for (const std::string& line : RegistryData)
            text += line + "\n";
    } else {
        const auto content = ReadWholeFile(fileName);
        if (!content)
            throw std::runtime_error(Msg("cFile") + fileName + Msg("cNotFound"));
        text = *content;
    }
    // open says whether the last key line gave a usable key. Values that come before any key line,
    // or after a failed CreateKey, are skipped without counting as failures.
    bool open = false, done = true;
    RegRoot root = RootKey;
    std::string path;
    for (const RegImportStep& step : ParseRegistryText(text, RegHeader)) {
        if (step.IsKey) {
            root = step.Root;
            path = step.Path;
            // An empty path stands for the root itself, which needs no creating.
            open = path.empty() || store_.CreateKey(root, path);
        } else if (open) {
            // The call comes before && done, so every later value is still written after one
            // fails.
            done = store_.SetValue(root, path, step.Value) && done;
        }
    }
    return done;
}

} // namespace kelvo
