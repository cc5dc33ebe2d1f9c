/*
 * Owns the process's one set of seams and can report which of them are filled. GetShellSeams hands
 * out a mutable reference, so registration writes into the same object that callers later read.
 * ForEachShellSeam walks a hand-written listing of that object, and the size checks tie the
 * listing to the struct by stopping the build when a group grows or shrinks.
 */
#include "shell/app/ShellSeams.h"

ShellSeams& GetShellSeams()
{
    static ShellSeams s_seams;
    return s_seams;
}

namespace shellseams
{

// Every member of a group is a std::function, all of one size: a member added to a group and not
// to the listing below fails here.
template <class Group> constexpr bool HasMembers(size_t nCount)
{
    return sizeof(Group) == nCount * sizeof(std::function<void()>);
}

// The number is the count of listing lines for that group and changes together with them. A third
// member in News would make its size three units against the two stated here. Only sizes are
// compared, so a renamed member passes here and fails in the listing instead.
static_assert(HasMembers<ShellSeams::Chart>(4));
static_assert(HasMembers<ShellSeams::ChartDialogs>(5));
static_assert(HasMembers<ShellSeams::Watchlist>(8));
static_assert(HasMembers<ShellSeams::News>(2));
static_assert(HasMembers<ShellSeams::Screening>(3));
static_assert(HasMembers<ShellSeams::Diagnosis>(2));
static_assert(HasMembers<ShellSeams::Trade>(7));
static_assert(HasMembers<ShellSeams::Web>(6));
// The sum of the groups, 4+5+8+2+3+2+7+6 = 37; a new group breaks this line even though no check
// above names it.
static_assert(sizeof(ShellSeams) == sizeof(std::function<void()>) * 37);

} // namespace shellseams

// Adjacent literals join, so (news, stopPrefetcher) gives "shell.news.stopPrefetcher". The cast is
// needed because the bool conversion of std::function is explicit. The macro relies on locals
// named seams and visit.
#define PELVAR_SHELL_SEAM(group, member)                                                           \
    visit("shell." #group "." #member, static_cast<bool>(seams.group.member))

void ForEachShellSeam(const std::function<void(const char* pszName, bool bSet)>& visit)
{
    // Reads the state at the time of the call, so members filled later show as unset.
    const ShellSeams& seams = GetShellSeams();
    PELVAR_SHELL_SEAM(chart, loadIndicatorFiles);
    PELVAR_SHELL_SEAM(chart, loadCatalogueAndColors);
    PELVAR_SHELL_SEAM(chart, saveIndicatorColors);
    PELVAR_SHELL_SEAM(chart, indicatorCatalogue);

    PELVAR_SHELL_SEAM(chartDialogs, createHistoryChart);
    PELVAR_SHELL_SEAM(chartDialogs, destroyHistoryChart);
    PELVAR_SHELL_SEAM(chartDialogs, loadSignatureTips);
    PELVAR_SHELL_SEAM(chartDialogs, downloadSignatureTips);
    PELVAR_SHELL_SEAM(chartDialogs, releaseFrameWindows);

    PELVAR_SHELL_SEAM(watchlist, runAction);
    PELVAR_SHELL_SEAM(watchlist, createAlarmTipBlock);
    PELVAR_SHELL_SEAM(watchlist, setAlarmWaiting);
    PELVAR_SHELL_SEAM(watchlist, setGoodsAlarmActive);
    PELVAR_SHELL_SEAM(watchlist, reloadSyncedUserData);
    PELVAR_SHELL_SEAM(watchlist, releaseSyncedUserData);
    PELVAR_SHELL_SEAM(watchlist, deleteTipPopup);
    PELVAR_SHELL_SEAM(watchlist, reloadPopupSkins);

    PELVAR_SHELL_SEAM(news, loadReadMarks);
    PELVAR_SHELL_SEAM(news, stopPrefetcher);

    PELVAR_SHELL_SEAM(screening, loadDistributionCache);
    PELVAR_SHELL_SEAM(screening, saveDistributionCache);
    PELVAR_SHELL_SEAM(screening, requestDistribution);

    PELVAR_SHELL_SEAM(diagnosis, openStore);
    PELVAR_SHELL_SEAM(diagnosis, closeStore);

    PELVAR_SHELL_SEAM(trade, isPlanDialogVisible);
    PELVAR_SHELL_SEAM(trade, resetPlanMonitor);
    PELVAR_SHELL_SEAM(trade, startPlanMonitor);
    PELVAR_SHELL_SEAM(trade, onPlanAlarm);
    PELVAR_SHELL_SEAM(trade, launchBrokerPrograms);
    PELVAR_SHELL_SEAM(trade, createBrokerPage);
    PELVAR_SHELL_SEAM(trade, applyBrokerPage);

    PELVAR_SHELL_SEAM(web, isInputFocused);
    PELVAR_SHELL_SEAM(web, hasTriggerTip);
    PELVAR_SHELL_SEAM(web, showTriggerTip);
    PELVAR_SHELL_SEAM(web, placeTriggerTip);
    PELVAR_SHELL_SEAM(web, deleteTriggerTip);
    PELVAR_SHELL_SEAM(web, reloadTriggerTip);
}

#undef PELVAR_SHELL_SEAM
