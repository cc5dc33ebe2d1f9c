/*
 * Edits the parameters of one indicator, which GetEditedInd picks, in rows the scroll box builds
 * from a text with placeholders. A change in a row goes through OnRowValueChanged to the pane at
 * once and marks the page as changed. The buttons work on other stores: the library's defaults,
 * the library's values for all goods, or the values kept for the current goods, which are removed.
 * Text set into an edit by code counts as a change too; RestoreDefault uses this, while
 * CancelGoodsSettings turns notifications off to avoid it.
 */
#include "chartdialogs/DlgSetParam.h"

#include "chart/blocks/BlockChart.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/pane/ChartPane.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/text/NumberFormat.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DlgTxt.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CDlgSetParam, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgSetParam, CDialogExt)
ON_MESSAGE(WM_SCROLLBOX_VALUE_CHANGED, OnRowValueChanged)
ON_WM_CTLCOLOR()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace dlgsetparam
{

constexpr COLORREF kStaticTextColor = RGB(100, 100, 100);
// The scroll box places one edit per single-digit placeholder.
constexpr int kMaxRows = 9;

} // namespace dlgsetparam

// Reads the leading number and ignores what follows it: "12abc" gives 12, while an empty text or
// "abc" gives 0.
double ReadRowNumber(const CString& strText)
{
    const char* psz = strText;
    char* pEnd = nullptr;
    const double dValue = std::strtod(psz, &pEnd);
    return pEnd == psz ? 0.0 : dValue;
}

COLORREF SkinDialogColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// A successful save stays silent.
void ReportIndicatorSave(BOOL bSaved)
{
    if (!bSaved)
        ShowDlgTxt("提示", "保存失败");
}

CDlgSetParam::~CDlgSetParam() = default;

// The K-line indicator, when there is one, goes before the pane's own. The cast is unchecked, so a
// pane shown here must hold a CQNInd. Callers have to expect null.
CQNInd* CDlgSetParam::GetEditedInd() const
{
    if (m_pKLineInd)
        return &m_pKLineInd->m_Ind;
    if (m_pPane == nullptr || m_pPane->m_pInd == nullptr)
        return nullptr;
    return static_cast<CQNInd*>(m_pPane->m_pInd);
}

// Pairs the indicator's description lines with numbered placeholders. "N(1-100)" and "M(1-50)"
// become "N(1-100)  PARAM#1" and "M(1-50)  PARAM#2", each on its own line. Placeholders count from
// 1, row indexes from 0. Parameters beyond the ninth get no line.
CString CDlgSetParam::BuildDescription(const CQNInd& ind)
{
    // One line per parameter, "NAME(MIN-MAX)" as the indicator describes it, its edit beside.
    const CString strLines = ind.GetParamDescribe();
    CString strText;
    int nStart = 0;
    for (int i = 0; i < ind.GetParamCount() && i < dlgsetparam::kMaxRows; ++i)
    {
        int nEnd = strLines.Find("\r\n", nStart);
        if (nEnd < 0)
            nEnd = strLines.GetLength();
        CString strLine;
        strLine.Format("%s  PARAM#%d",
                       static_cast<const char*>(strLines.Mid(nStart, nEnd - nStart)), i + 1);
        if (i)
            strText += "\r\n";
        strText += strLine;
        // Steps over the two characters of the line break.
        nStart = nEnd + 2;
    }
    return strText;
}

BOOL CDlgSetParam::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    m_brEdit.CreateSolidBrush(SkinDialogColor("edit_background"));
    // The model controls are attached first because BuildRows, further down, passes them to the
    // scroll box.
    m_modelLabel.SubclassDlgItem(IDC_MODEL_LABEL, this);
    m_modelMulti.SubclassDlgItem(IDC_MODEL_MULTI, this);
    m_modelEdit.SubclassDlgItem(IDC_MODEL_EDIT, this);
    m_modelSpin.SubclassDlgItem(IDC_MODEL_SPIN, this);
    if (m_box.SubclassDlgItem(IDC_BOX, this))
    {
        m_box.ModifyStyle(WS_BORDER, 0);
        m_box.ModifyStyleEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, 0);
        CRect rcBox;
        m_box.GetWindowRect(&rcBox);
        ScreenToClient(&rcBox);
        m_box.Setup(&rcBox);
        CBrush& brInner = m_box.GetInner().GetBrush();
        brInner.DeleteObject();
        brInner.CreateSolidBrush(SkinDialogColor("edit_background"));
    }
    if (CQNInd* pInd = GetEditedInd())
    {
        CString strTitle;
        strTitle.Format("设置 %s 参数", static_cast<const char*>(pInd->m_strName));
        SetWindowText(strTitle);
    }
    BuildRows();
    // Cleared after the rows are built, so that nothing reported during the first fill makes OK
    // store values the user did not touch.
    m_bChanged = FALSE;
    return TRUE;
}

// Hands the whole layout to the scroll box. Without an indicator it gets an empty description and
// a null indicator, which replaces whatever was loaded before.
void CDlgSetParam::BuildRows()
{
    if (!m_box.IsWindow())
        return;
    CQNInd* pInd = GetEditedInd();
    // The model of the text is as wide as the box's inner window so that it wraps alike.
    CRect rcInner;
    m_box.GetInner().GetClientRect(&rcInner);
    if (m_modelMulti.IsWindow())
        m_modelMulti.MoveWindow(CRect(0, 0, rcInner.Width() - 5, 300), FALSE);
    m_box.LoadParams(this, pInd ? BuildDescription(*pInd) : CString(), pInd, &m_modelLabel,
                     &m_modelMulti, &m_modelEdit, &m_modelSpin);
}

// Edit ids step by 2 per row, the spins lying between them, so row 3 is at the first id plus 6. A
// row without an edit gives an empty text. The const_cast is there only because GetInner is not
// const; nothing is changed.
CString CDlgSetParam::RowText(int nIndex) const
{
    CString strText;
    if (CWnd* pEdit = const_cast<CScrollBoxCtrl&>(m_box).GetInner().GetDlgItem(
            IDC_SCROLLBOX_FIRST_EDIT + 2 * nIndex))
        pEdit->GetWindowText(strText);
    return strText;
}

// The spin holds whole numbers only, so the edit is written after it and ends up with the exact
// value: 2.5 leaves the spin at 2 and the edit showing the fraction.
void CDlgSetParam::ShowRowValue(int nIndex, double dValue)
{
    CScrollBoxStatic& inner = m_box.GetInner();
    if (auto* pSpin =
            static_cast<CSpinButtonCtrl*>(inner.GetDlgItem(IDC_SCROLLBOX_FIRST_SPIN + 2 * nIndex)))
        pSpin->SetPos32(static_cast<int>(dValue));
    if (CWnd* pEdit = inner.GetDlgItem(IDC_SCROLLBOX_FIRST_EDIT + 2 * nIndex))
        pEdit->SetWindowText(FormatShortNumber(dValue));
}

// wParam is the row's index, which is also the parameter's. The value comes from the text the
// inner window last reported.
LRESULT CDlgSetParam::OnRowValueChanged(WPARAM wParam, LPARAM)
{
    CQNInd* pInd = GetEditedInd();
    if (pInd == nullptr || m_pPane == nullptr)
        return 0;
    const int nIndex = static_cast<int>(wParam);
    const double dValue = ReadRowNumber(m_box.GetInner().GetLastText());
    if (m_pKLineInd)
        CChartPane::SetKLineIndParamValue(m_pKLineInd, dValue, nIndex, m_pPane);
    else
        CChartPane::SetIndParamValue(TRUE, dValue, m_pPane, nIndex);
    m_bChanged = TRUE;
    return 0;
}

// Takes the defaults from what the rows show, then copies them to the library entry of the same
// name, so that the pane's indicator and the library agree.
void CDlgSetParam::SetAsDefault()
{
    CQNInd* pInd = GetEditedInd();
    if (pInd == nullptr || m_pPane == nullptr)
        return;
    for (int i = 0; i < pInd->GetParamCount(); ++i)
        pInd->m_aParam[i].m_dDefault = ReadRowNumber(RowText(i));
    // Made after the loop, when the parameters already hold their new defaults.
    const CString strParam = pInd->Param2Str();
    CQNIndClass& library = CQNIndClass::GetInstance();
    const int nFound = library.FindInd(pInd->m_strName);
    if (nFound < 0)
        return;
    CQNInd& entry = library.m_arrInd[nFound];
    // The library entry may have a different number of parameters, so the shorter of the two lists
    // sets the limit.
    for (int i = 0; i < entry.GetParamCount() && i < pInd->GetParamCount(); ++i)
        entry.m_aParam[i].m_dDefault = pInd->m_aParam[i].m_dDefault;
    entry.m_strParam = strParam;
    // Entries with other file ids keep the new defaults in memory and are not written.
    if (entry.m_nFileID == 1 || entry.m_nFileID == 2)
        ReportIndicatorSave(library.SaveFileOf(entry));
}

// Only fills the rows. Their change notifications then apply the values to the pane and mark the
// page as changed, just as if they had been typed.
void CDlgSetParam::RestoreDefault()
{
    CQNInd* pInd = GetEditedInd();
    if (pInd == nullptr || m_pPane == nullptr)
        return;
    for (int i = 0; i < pInd->GetParamCount(); ++i)
        ShowRowValue(i, pInd->GetDefaultParam(i));
}

// Stores each row's value in the library under the parameter's key and writes the parameter file
// once at the end. OK in the settings dialog ends up here as well as the page's own button.
void CDlgSetParam::ApplyToAllGoods()
{
    CQNInd* pInd = GetEditedInd();
    if (pInd == nullptr || m_pPane == nullptr)
        return;
    CQNIndClass& library = CQNIndClass::GetInstance();
    for (int i = 0; i < pInd->GetParamCount(); ++i)
    {
        // A parameter without a row has no text to read, and storing it would put 0 in place of
        // its value.
        if (m_box.GetInner().GetDlgItem(IDC_SCROLLBOX_FIRST_SPIN + 2 * i) == nullptr)
            continue;
        CParamValue key;
        pInd->MakeParamKey(i, key);
        const double dValue = ReadRowNumber(RowText(i));
        const int nFound = library.m_arrParamValue.Find(key);
        // A key already in the list is updated in place, so repeated use does not add it twice.
        if (nFound >= 0)
            library.m_arrParamValue[nFound].m_dValue = dValue;
        else
        {
            key.m_dValue = dValue;
            library.m_arrParamValue.Add(key);
        }
    }
    ReportIndicatorSave(library.SaveParamFile(GetIndParamFilePath()));
}

// Removes the values stored for the current goods, shows what then applies and recalculates.
// Nothing happens when the indicator has no goods.
void CDlgSetParam::CancelGoodsSettings()
{
    CQNInd* pInd = GetEditedInd();
    if (pInd == nullptr || m_pPane == nullptr || pInd->GetGoods() == nullptr)
        return;
    CGoods* pGoods = pInd->GetGoods();
    // The rows show what the indicator now reads without the goods' values; the edits' changes
    // must not store those values for the goods again.
    CScrollBoxStatic& inner = m_box.GetInner();
    // The receiver is remembered and put back afterwards. While it is off, OnRowValueChanged does
    // not run, so m_bChanged stays as it was.
    CWnd* pNotify = inner.GetNotifyWnd();
    inner.SetNotifyWnd(nullptr);
    for (int i = 0; i < pInd->GetParamCount(); ++i)
    {
        CParamValue key;
        pInd->MakeParamKey(i, key);
        const int nFound = pGoods->m_arrParam.Find(key);
        if (nFound >= 0)
            pGoods->m_arrParam.RemoveAt(nFound);
        // Read after the removal; before it, the goods' own value would be shown again.
        ShowRowValue(i, pInd->GetParamValue(i));
    }
    inner.SetNotifyWnd(pNotify);
    // Recomputed from the values read now, nothing stored.
    if (m_pKLineInd)
    {
        if (CBlockChart* pBlock = m_pPane->m_pBlock)
            pBlock->RunSignalFormula(m_pKLineInd);
    }
    else if (m_pPane->m_pInd)
    {
        CBlockChart* pBlock = m_pPane->m_pBlock;
        // Without a block there is no range to calculate over, so the indicator only gets Change
        // and the pane is redrawn.
        if (pBlock)
            m_pPane->m_pInd->Alloc(pBlock->GetCapacity());
        m_pPane->m_pInd->Change();
        if (pBlock)
            m_pPane->CalcInd(pBlock->m_nValidBegin, pBlock->m_nValidEnd);
    }
    m_pPane->Redraw();
}

BOOL CDlgSetParam::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        switch (LOWORD(wParam))
        {
        case IDC_SET_DEFAULT:
            SetAsDefault();
            return TRUE;
        case IDC_RESTORE_DEFAULT:
            RestoreDefault();
            return TRUE;
        case IDC_APPLY_ALL:
            ApplyToAllGoods();
            return TRUE;
        case IDC_CANCEL_GOODS:
            CancelGoodsSettings();
            return TRUE;
        default:
            break;
        }
    }
    return CDialogExt::OnCommand(wParam, lParam);
}

void CDlgSetParam::OnCancel()
{
    if (CWnd* pParent = GetParent())
        pParent->PostMessage(WM_CLOSE, 0, 0);
    // The close above is only posted, so notifications stop here to keep late edit changes from
    // reaching the pane in the meantime.
    m_box.GetInner().SetNotifyWnd(nullptr);
}

HBRUSH CDlgSetParam::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH hBrush = CDialogExt::OnCtlColor(pDC, pWnd, nCtlColor);
    // Only left, centred and right-aligned texts take the page's brush; other static types keep
    // the base class's.
    if (nCtlColor == CTLCOLOR_STATIC && pWnd && (pWnd->GetStyle() & 0xF) <= SS_RIGHT)
    {
        // Texts stand on the page's filled area.
        pDC->SetTextColor(dlgsetparam::kStaticTextColor);
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(m_brEdit.GetSafeHandle());
    }
    return hBrush;
}

// Does nothing until OnInitDialog has subclassed the box. After that the description has to wrap
// to the present width, so the rows are loaded again.
void CDlgSetParam::OnSize(UINT nType, int cx, int cy)
{
    CDialogExt::OnSize(nType, cx, cy);
    if (!m_box.IsWindow())
        return;
    CRect rcBox;
    m_box.GetWindowRect(&rcBox);
    ScreenToClient(&rcBox);
    m_box.Setup(&rcBox);
    BuildRows();
}

void CDlgSetParam::OnDestroy()
{
    // Comes before the base class's work, so that no row reports to this page while its windows
    // are being taken down.
    m_box.GetInner().SetNotifyWnd(nullptr);
    CDialogExt::OnDestroy();
}
