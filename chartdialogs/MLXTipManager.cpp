/*
 * Picks one tip a day from a list held in memory and keeps that list current. m_arrTips is filled
 * by LoadTipsFile from disk and replaced by TakeDownload, and ShowDailyTip only reads it, so with
 * neither done it finds no tip. m_dwRequestId ties a download together: it is nonzero while one is
 * pending, the callbacks drop an answer carrying another id, and it returns to 0 when the request
 * is answered, fails or is cancelled for its size.
 */
#include "chartdialogs/MLXTipManager.h"

#include "chart/blocks/BlockKLine.h"
#include "chartdialogs/DlgMLXTips.h"
#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "core/base/SystemInfo.h"
#include "core/text/CodePage.h"
#include "platform/wqframe/XmlText.h"
#include "shell/usercenter/WebPageHosts.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace
{
constexpr char kMLXTipsFileName[] = "mlxtips.xml";
constexpr char kMLXTipsSection[] = "BlockPic";
constexpr char kMLXTipsLastDateKey[] = "MLXTIPNEW";
constexpr char kMLXTipsCountKey[] = "MLXTIPCnt";

void ShowMLXTipInPopup(const CMLXTip& tip)
{
    CDlgMLXTips::GetInstance().ShowTip(tip.m_nWidth, tip.m_nHeight, tip.m_strPage);
}
} // namespace

CMLXTipManager& CMLXTipManager::GetInstance()
{
    static CMLXTipManager s_manager;
    return s_manager;
}

CMLXTipManager::CMLXTipManager() = default;

// The pending request holds this object as its callback, so it is cancelled before the object goes
// away.
CMLXTipManager::~CMLXTipManager()
{
    if (m_dwRequestId != 0)
        IHttpClient::CancelHttpRequest(m_dwRequestId);
}

CString CMLXTipManager::GetTipsFilePath()
{
    return GetAppPath() + kMLXTipsFileName;
}

bool CMLXTipManager::ParseTips(const char* pText, size_t nLength, std::vector<CMLXTip>& tips)
{
    return ParseMLXTips(pText, nLength, tips);
}

// The result points into tips and is valid only until that vector changes. File order decides
// between matches: with nNextCount 5, a date tip for nDate listed before the count tip 5 wins.
const CMLXTip* CMLXTipManager::FindTip(const std::vector<CMLXTip>& tips, int nNextCount, int nDate)
{
    for (const CMLXTip& tip : tips)
    {
        if ((tip.m_nType == CMLXTip::TYPE_COUNT && tip.m_nValue == nNextCount) ||
            (tip.m_nType == CMLXTip::TYPE_DATE && tip.m_nValue == nDate))
            return &tip;
    }
    return nullptr;
}

void CMLXTipManager::LoadTipsFile()
{
    // ParseTips appends, so without this a second load would double the list.
    m_arrTips.clear();
    const CString strPath = GetTipsFilePath();
    CString strText;
    if (!ReadWholeFile(strPath, strText))
        return;
    if (!ParseTips(strText.GetString(), static_cast<size_t>(strText.GetLength()), m_arrTips))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CMLXTipManager::LoadTipsFile: %s does not parse\r\n",
                                     strPath.GetString());
}

BOOL CMLXTipManager::DownloadTips()
{
    if (m_dwRequestId != 0)
        IHttpClient::CancelHttpRequest(m_dwRequestId);
    // Cleared before the new request, so that the id of the cancelled one is not taken for a
    // pending one if Get fails.
    m_dwRequestId = 0;
    const CString strUrl = GetSignatureTipsAddress();
    DWORD dwId = 0;
    if (!IHttpClient::Get(strUrl, this, &dwId, nullptr, 0))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CMLXTipManager::DownloadTips: %s not requested\r\n",
                                     strUrl.GetString());
        return FALSE;
    }
    m_dwRequestId = dwId;
    return TRUE;
}

void CMLXTipManager::OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID)
{
    if (m_dwRequestId == 0 || dwRequestId != m_dwRequestId)
        return;
    // Cleared first: the request is over whether or not its text is accepted below.
    m_dwRequestId = 0;
    TakeDownload(pData, nLength);
}

void CMLXTipManager::TakeDownload(const char* pData, int nLength)
{
    if (pData == nullptr || nLength <= 0 || *pData == '\0')
        return;
    // Checked on the received length too, which covers a download whose size OnHttpProgress did
    // not stop. The limit is 1 << 20, and exactly 1048576 bytes still pass.
    if (nLength > kMaxTipsFileBytes)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CMLXTipManager: a tips list of %d bytes is refused\r\n",
                                     nLength);
        return;
    }
    // Parsed aside: a text without a root element leaves the list and the copy as they are.
    std::vector<CMLXTip> tips;
    if (!ParseTips(pData, static_cast<size_t>(nLength), tips))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CMLXTipManager: the downloaded tips list does not parse\r\n");
        return;
    }
    // The list is replaced before the file is written, so a failed write still leaves the new tips
    // in use for this run.
    m_arrTips = std::move(tips);
    // Written beside the copy and renamed over it: a failure keeps the old copy whole.
    const CString strPath = GetTipsFilePath();
    if (!WriteWholeFile(strPath, CString(pData, nLength)))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR, "CMLXTipManager: %s not written\r\n",
                                     strPath.GetString());
}

void CMLXTipManager::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR, LPVOID)
{
    if (m_dwRequestId == 0 || dwRequestId != m_dwRequestId)
        return;
    m_dwRequestId = 0;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "CMLXTipManager: no tips list (%d)\r\n",
                                 nCode);
}

// Cancels the pending download once a value of kind 1 or 2 exceeds the limit; other kinds are
// ignored whatever their value. The id is zeroed after the cancel, so later callbacks for it are
// dropped.
void CMLXTipManager::OnHttpProgress(DWORD dwRequestId, int nKind, INT64 nValue, LPVOID)
{
    if (m_dwRequestId == 0 || dwRequestId != m_dwRequestId || nValue <= kMaxTipsFileBytes)
        return;
    if (nKind != 1 && nKind != 2)
        return;
    IHttpClient::CancelHttpRequest(m_dwRequestId);
    m_dwRequestId = 0;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                 "CMLXTipManager: a tips list over %d bytes is refused\r\n",
                                 static_cast<int>(kMaxTipsFileBytes));
}

int CMLXTipManager::ShowDailyTip()
{
    const int nDate = CSystemInfo::GetInstance().m_nCurDate;
    const int nLast = CBlockKLine::ReadLineTipIni(kMLXTipsLastDateKey, kMLXTipsSection);
    if (nLast == nDate)
        return 0;
    // The stored count is the number of tip days so far: with 4 stored, today looks for count tip
    // 5.
    const int nNext = CBlockKLine::ReadLineTipIni(kMLXTipsCountKey, kMLXTipsSection) + 1;
    const CMLXTip* pTip = FindTip(m_arrTips, nNext, nDate);
    // Nothing is written here, so the count does not advance and a list downloaded later the same
    // day can still supply a tip.
    if (pTip == nullptr)
        return 1;
    // Both values are stored before showing, so a second call made while the tip is up finds
    // today's date and returns 0.
    CBlockKLine::WriteLineTipIni(kMLXTipsSection, kMLXTipsLastDateKey, nDate);
    CBlockKLine::WriteLineTipIni(kMLXTipsSection, kMLXTipsCountKey, nNext);
    // A copy: showing may run a nested loop while the list is replaced.
    const CMLXTip tip = *pTip;
    if (m_fnShowTip)
        m_fnShowTip(tip);
    else
        ShowMLXTipInPopup(tip);
    return 1;
}
