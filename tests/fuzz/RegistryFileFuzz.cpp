// Any bytes as a Registry.reg to import: the parser answers keys and values
// and never crashes or loops; quotes never survive in names or text.
#include "sources/IORegistry.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const RegImportStep& step : ParseRegistryText(text, "REGEDIT4")) {
        if (step.IsKey)
            continue;
        const RegValue& value = step.Value;
        if (value.Name.find('"') != std::string::npos ||
            (value.Type == RegType::DWord && value.Data.size() != 4) ||
            (value.Type == RegType::String && value.Data.find('"') != std::string::npos))
            std::abort();
    }
    return 0;
}
