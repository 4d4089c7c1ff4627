#include "engine/RunSnapshot.h"

#include "log/MessageTable.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kelvo {

ProgressCell ProgressCellOf(const RunSnapshot& run) {
    ProgressCell cell;
    // A run waiting for its turn says so (its status), not "0 %".
    if (!run.Busy || run.TaskStatus == Msg("BACKUP_MESS_WAITING")) {
        cell.Text = run.TaskStatus;
        return cell;
    }
    cell.Bar = true;
    int64_t percent = 0;
    if (run.Transferred < 0)
        percent = std::llabs(run.Transferred); // the count is the percentage already
    else if (run.Transferred >= run.TotalSize && run.TotalSize > 0)
        percent = 100;
    else if (run.TotalSize > 0) // without overflow for any size
        percent = run.Transferred <= std::numeric_limits<int64_t>::max() / 100
                      ? run.Transferred * 100 / run.TotalSize
                      : static_cast<int64_t>(static_cast<double>(run.Transferred) * 100.0 /
                                             static_cast<double>(run.TotalSize));
    cell.Percent = static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
    cell.Text = std::to_string(cell.Percent) + " %";
    return cell;
}

} // namespace kelvo
