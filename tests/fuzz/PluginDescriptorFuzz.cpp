// Any bytes as a plug-in descriptor: the loader answers a plug-in, empty or
// not, whose items are all of a known kind with a path, and never crashes.
#include "FuzzScratch.h"
#include "platform/posix/FileRegistryStore.h"
#include "sources/KelvoPlugin.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvo;
    static FileRegistryStore store(fuzz::ScratchFolder() + "user",
                                   fuzz::ScratchFolder() + "system");
    TKelvoPlugin plugin;
    plugin.LoadFromString(std::string_view(reinterpret_cast<const char*>(data), size), store);
    for (TTRes& item : plugin.Items) {
        if (item.Kind < kPluginFile || item.Kind > kPluginRegistry || item.Path.empty())
            std::abort();
        item.ExpandedPath(PluginTokens{"ann", "", "/etc", "/home/ann"});
    }
    return 0;
}
