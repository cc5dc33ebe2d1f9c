/*
 * Connects the web blocks to the shell, which reaches them through a table of creators and a set
 * of function slots. Six block classes are entered by name, and the lambdas forward the shell's
 * questions about input focus and the trigger tip to the classes concerned. Registration has to
 * run before the shell looks up one of these names or calls one of these slots.
 */
#include "webblocks/WebBlocksSeam.h"

#include "shell/app/ShellSeams.h"
#include "shell/pages/PageRegistry.h"
#include "webblocks/BlockBrowser.h"
#include "webblocks/BlockHtmlDlgWeb.h"
#include "webblocks/BlockStockWeibo.h"
#include "webblocks/BlockWeb.h"
#include "webblocks/BlockWebF10.h"
#include "webblocks/BlockWeiBo.h"
#include "webblocks/DlgTriggerTip.h"

void RegisterWebBlocksLibrary()
{
    PageRegistry& registry = GetPageRegistry();
    registry.blockCreators["blockweb"] = &NewBlockWeb;
    registry.blockCreators["blockwebf10"] = &NewBlockWebF10;
    registry.blockCreators["blockweibo"] = &NewBlockWeiBo;
    registry.blockCreators["blockbrowser"] = &NewBlockBrowser;
    registry.blockCreators["blockstockweibo"] = &NewBlockStockWeibo;
    registry.blockCreators["blockhtmldlgweb"] = &NewBlockHtmlDlgWeb;
    ShellSeams::Web& web = GetShellSeams().web;
    web.isInputFocused = [] { return CBlockWeb::IsAnyInputFocused(); };
    // The tip window (and its web view) is made only when a tip may show at all.
    web.hasTriggerTip = [](const CString& strPage, int nIndex) -> BOOL
    {
        if (!CDlgTriggerTip::MayShowTips())
            return FALSE;
        CDlgTriggerTip* pTip = CDlgTriggerTip::GetInstance();
        return pTip && pTip->HasTip(strPage, nIndex);
    };
    web.showTriggerTip = [](const CString& strPage, int nIndex)
    {
        if (CDlgTriggerTip* pTip = CDlgTriggerTip::PeekInstance())
            pTip->ShowTip(strPage, nIndex);
    };
    web.placeTriggerTip = []
    {
        if (CDlgTriggerTip* pTip = CDlgTriggerTip::PeekInstance())
            pTip->UpdatePosition();
    };
    web.deleteTriggerTip = [] { CDlgTriggerTip::DeleteInstance(); };
    web.reloadTriggerTip = []
    {
        CDlgTriggerTip* pTip = CDlgTriggerTip::PeekInstance();
        // The tip is loaded again only while its window exists and is visible; a hidden one is
        // left as it is.
        if (pTip && ::IsWindow(pTip->GetSafeHwnd()) && pTip->IsWindowVisible())
            pTip->NavigateTip();
    };
}
