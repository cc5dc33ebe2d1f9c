/*
 * Enters the news blocks, pages and splitter line in the page registry under their creation names
 * and hands the news dialog its page view factory.
 */
#include "news/NewsSeam.h"

#include "news/BlockNewsContent.h"
#include "news/BlockNewsTitle.h"
#include "news/NewsWebCtrl.h"
#include "news/PageNews.h"
#include "shell/pages/PageRegistry.h"

#include <memory>
#include <new>

namespace
{
// The style is set before the window is created, because creation already loads the template that
// the style picks. A control whose window fails is deleted here; otherwise the caller takes over
// the pointer.
INewsReaderView* NewNewsReaderView(int nStyle, CWnd* pParent)
{
    std::unique_ptr<CNewsWebCtrl> pCtrl(new (std::nothrow) CNewsWebCtrl);
    if (!pCtrl)
        return nullptr;
    pCtrl->SetStyle(nStyle);
    if (!pCtrl->CreateCtrl(pParent))
        return nullptr;
    return pCtrl.release();
}
} // namespace

void RegisterNewsLibrary()
{
    PageRegistry& registry = GetPageRegistry();
    registry.blockCreators["blocknewscontent"] = &NewBlockNewsContent;
    registry.blockCreators["blocknewstitle"] = &NewBlockNewsTitle;
    registry.blockCreators["blockbigeventnews"] = &NewBlockBigEventNews;
    registry.pageCreators["page_news"] = &NewPageNews;
    registry.pageCreators["page_scannews"] = &NewPageScanNews;
    registry.splitterCreators["newssplitterline"] = &NewNewsSplitterLine;
    CDlgNewsContent::SetViewFactory(&NewNewsReaderView);
}
