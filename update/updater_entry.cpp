#include "updater_entry.h"

#include "common/kit_parts.h"
#include "common/program_folder.h"
#include "frame/window_frame.h"
#include "update_window.h"
#include "updater_start.h"

#include <utility>

int RunUpdater(std::optional<UpdatePublicKey> updateKey, DownloadLimits downloadLimits,
               ReplaceSeam replaceSeam)
{
    ProductLock lock;
    const UpdaterStart start = PrepareUpdaterStart(GetProgramPathW(), lock);
    // The updater already at work in this folder is the one the user sees.
    if (start.lock == LockResult::OtherUpdaterShown)
        return 0;
    // Looked for after the recovery, which may have put the skin back.
    if (!KitPartsPresent(L"更新程序", {{L"mainSkin\\Update.xml", false}}, L"请重新安装 Morvane。"))
        return 0;
    return RunProgram<CUpdateMain>(
        GetProgramFolder(), updateKey,
        UpdaterState{start.recovery, &lock, std::move(replaceSeam), downloadLimits});
}
