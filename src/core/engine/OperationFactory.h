#pragma once

#include "engine/BO.h"

#include <memory>

namespace kelvo {

class TOptions;

// The passes of an operation (backup, restore, synchronization); raises for
// an operation this build cannot run. Made in runs/, above the operations
// it knows: the engine only asks for them.
std::unique_ptr<RunPasses> MakeOperationRun(int operation, const TOptions* options);

} // namespace kelvo
