// The layouts and skin files the windows are built from: a page layout (Config/page_*.xml)
// through CPage::CreatePage (its LoadLayout), laid out in a few sizes with every group shown and
// every movable line dragged; an XML layout of windowless controls (ViewCaption.xml,
// ViewStatus.xml, dashi_title.xml, the tab strips) through CWindowUI::LoadFromFile, laid out,
// painted and pointed at; a dialog layout merged with the frame template (CDialogUI::LoadDialog);
// and a skin's "theme.ini" through the readers of the tab strip, the dialogs and ReadThemeColor.
// The first byte picks the reader, the next ones the sizes and drags; the rest is the file.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/text/CodePage.h"
#include "fuzz/FuzzSupport.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/tabs/WqPageTab.h"
#include "ui/xml/WindowUI.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

enum Reader
{
    kPageLayout,   // Config/page_*.xml
    kXmlLayout,    // Config/ViewCaption.xml and the other control layouts
    kDialogLayout, // an XML dialog with the frame template
    kTheme,        // Skin/<template>/image/window/theme.ini
    kReaderCount
};

// A page entry's rectangle must lie inside its set's: the layout never hands out more than it
// has, whatever sizes and weights the file names.
void CheckInside(const CItemSet* pSet)
{
    const CRect rcSet = pSet->GetRect();
    for (int i = 0; i < pSet->GetItemCount(); ++i)
    {
        const CPageItem* pItem = pSet->GetItemAt(i);
        const CRect rc = pItem->GetRect();
        if (pItem->IsVisible() && pSet->IsVisible() && !rc.IsRectNull() &&
            (rc.left < rcSet.left || rc.top < rcSet.top || rc.right > rcSet.right ||
             rc.bottom > rcSet.bottom || rc.right < rc.left || rc.bottom < rc.top))
            __builtin_trap();
        if (pItem->GetKind() == CPageItem::KIND_SET)
            CheckInside(static_cast<const CItemSet*>(pItem));
    }
}

void CollectItems(CItemSet* pSet, std::vector<CPageItem*>& items)
{
    for (int i = 0; i < pSet->GetItemCount(); ++i)
    {
        CPageItem* pItem = pSet->GetItemAt(i);
        items.push_back(pItem);
        if (pItem->GetKind() == CPageItem::KIND_SET)
            CollectItems(static_cast<CItemSet*>(pItem), items);
    }
}

CWnd& LayoutHost()
{
    static CWnd* pHost = []
    {
        auto* p = new CWnd;
        p->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr);
        return p;
    }();
    return *pHost;
}

void RunPageLayout(fuzz::Input& in)
{
    const int nWidth = in.Byte() * 8, nHeight = in.Byte() * 8;
    const int nDrag = static_cast<int8_t>(in.Byte()) * 16;
    const std::string path =
        fuzz::WriteProgramFile("Config/page_fuzz.xml", in.Rest(), in.RestSize());
    // A page made as the page controller makes it, without a factory: the layout, no blocks.
    CPage page;
    if (!page.CreatePage(&LayoutHost(), path.c_str()))
        return;
    CItemSet* pRoot = page.GetRootSet();
    std::vector<CPageItem*> items;
    CollectItems(pRoot, items);
    for (const CRect& rc :
         {CRect(0, 0, nWidth, nHeight), CRect(0, 0, 1024, 768), CRect(0, 0, 0, 0)})
    {
        pRoot->SetRect(rc);
        CheckInside(pRoot);
    }
    // Every group shown in turn, as the page's tabs would; names looked up as the blocks do.
    for (CPageItem* pItem : items)
    {
        pRoot->ShowGroup(pItem->GetGroup());
        pRoot->Relayout();
        CheckInside(pRoot);
        if (pRoot->FindItem(pItem->GetName()) == nullptr && !pItem->GetName().IsEmpty())
            __builtin_trap();
        (void)pRoot->GetItemByGroupID(pItem->GetGroup());
    }
    // Each movable line dragged by the input's distance, then back.
    pRoot->SetRect(CRect(0, 0, 1024, 768));
    for (CPageItem* pItem : items)
    {
        if (pItem->GetKind() != CPageItem::KIND_SPLITTER)
            continue;
        CSplitterLine line(&page, pItem);
        for (int nDelta : {nDrag, -nDrag})
        {
            const CPoint ptStart = pItem->GetRect().CenterPoint();
            line.StartDrag(ptStart);
            line.EndDrag(ptStart + CPoint(nDelta, nDelta));
            CheckInside(pRoot);
        }
    }
}

// Lays the controls out, paints them into a bitmap and moves the mouse over them.
void Exercise(CWindowUI& ui, int nWidth, int nHeight)
{
    for (const RECT& rc : {RECT{0, 0, nWidth, nHeight}, RECT{0, 0, 400, 60}, RECT{0, 0, 0, 0}})
        ui.SetPos(rc);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    CClientDC screen(nullptr);
    bitmap.CreateCompatibleBitmap(&screen, 400, 60);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    ui.SetPos(RECT{0, 0, 400, 60});
    ui.Paint(&dc);
    dc.SelectObject(pOld);
    for (int x = 5; x < 400; x += 30)
    {
        ui.OnMouseMove(0, x, 20);
        ui.OnMouseHover(0, x, 20);
        ui.OnLButtonDown(0, x, 20);
        ui.OnLButtonUp(0, x, 20);
    }
    ui.OnMouseLeave();
    std::vector<CString> names;
    for (CControlUI* pControl : ui.GetControls())
        names.push_back(pControl->GetName());
    for (const CString& strName : names)
    {
        ui.SelectControl(strName);
        (void)ui.FindControl(strName);
    }
    ui.OnSkinChanged();
}

void RunXmlLayout(fuzz::Input& in)
{
    const int nWidth = in.Byte() * 4, nHeight = in.Byte();
    const std::string path =
        fuzz::WriteProgramFile("Config/ViewFuzz.xml", in.Rest(), in.RestSize());
    CWindowUI ui;
    ui.SetHost(&LayoutHost());
    if (ui.LoadFromFile(path.c_str()))
        Exercise(ui, nWidth, nHeight);
}

void RunDialogLayout(fuzz::Input& in)
{
    const int nWidth = in.Byte() * 4, nHeight = in.Byte() * 4;
    const std::string text = in.RestString();
    // The text ends at its first zero byte, as a resource's would. Alone (the dialog is its own
    // frame), then merged with the program's frame template.
    CDialogUI ui;
    ui.SetHost(&LayoutHost());
    if (ui.LoadDialog(nullptr, text.c_str()))
        Exercise(ui, nWidth, nHeight);
    CDialogUI merged;
    merged.SetHost(&LayoutHost());
    char* pszFrame = nullptr;
    LoadXmlResource(nullptr, IDR_XML_DIALOG_FRAME, &pszFrame);
    const std::unique_ptr<char[]> frame(pszFrame);
    if (merged.LoadDialog(pszFrame, text.c_str()))
        Exercise(merged, nWidth, nHeight);
}

void RunTheme(fuzz::Input& in)
{
    const CString strTemplate = CResourceManager::getInstance()->GetTemplateName();
    const CString strFolder = GetSkinWindowImagePath(strTemplate);
    const CString strTheme = strFolder + "theme.ini";
    fuzz::WriteFileAtProgramPath(strTheme, in.Rest(), in.RestSize());
    // The keys the standard-window skins, the dialogs, the buttons and the tab strips read.
    static const char* const kColours[][2] = {
        {"Colours", "CaptionText"},      {"Colours", "CaptionGrayText"},
        {"Colours", "3DFace"},           {"Colours", "Transparent"},
        {"Colours", "BorderInnerColor"}, {"Colours", "BorderOutterColor"},
        {"Colours", "ButtonText"},       {"Colours", "ButtonDisableText"},
        {"Colours", "BackgroundFrom"},   {"Colours", "BackgroundTo"},
        {"Colours", "UserBorder"},       {"PageTab", "TabTextColor"},
        {"PageTab", "TabSelTextColor"},
    };
    for (const auto& key : kColours)
        if (ReadThemeColor(key[0], key[1], strTheme, RGB(1, 2, 3)) > 0xFFFFFF)
            __builtin_trap(); // a colour, never more
    (void)::GetPrivateProfileInt("Personality", "BorderWidth", 2, strTheme);
    CWqPageTab tab;
    tab.LoadSkin(strTheme);
    CDialogExt dialog(0, nullptr);
    dialog.LoadSkin();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    fuzz::Input in(pData, nSize);
    switch (in.Byte() % kReaderCount)
    {
    case kPageLayout:
        RunPageLayout(in);
        break;
    case kXmlLayout:
        RunXmlLayout(in);
        break;
    case kDialogLayout:
        RunDialogLayout(in);
        break;
    case kTheme:
        RunTheme(in);
        break;
    }
    return 0;
}
