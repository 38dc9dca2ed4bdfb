#include "updater_entry.h"

#include "common/program_folder.h"
#include "common/window_frame.h"
#include "update_window.h"
#include "updater_start.h"

#include <utility>

int RunUpdater(std::optional<UpdatePublicKey> updateKey, ReplaceSeam replaceSeam)
{
    ProductLock lock;
    const UpdaterStart start = PrepareUpdaterStart(GetProgramPathW(), lock);
    // The updater already at work in this folder is the one the user sees.
    if (start.lock == LockResult::OtherUpdaterShown)
        return 0;
    return RunProgram<CUpdateMain>(updateKey,
                                   UpdaterState{start.recovery, &lock, std::move(replaceSeam)});
}
