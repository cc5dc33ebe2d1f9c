#pragma once
// The signature-indicator tips: short web pages about the signature indicator, at most one a
// day, chosen from the list the maker publishes as "mlxtips.xml".
//
// CMLXTipManager keeps the list: the copy in the program folder is read at start-up, a fresh
// one is downloaded (GetSignatureTipsAddress, shell/usercenter/WebPageHosts.h) when the main window
// is made and, when it has a root element, replaces list and copy. ShowDailyTip picks the tip of
// the server date: a tip "by count" whose number is the next tip day, or a tip "by date" for
// that date, the first of either in file order. The show-once state is "MLXTIPNEW" (the date
// a tip was last shown) and "MLXTIPCnt" (tip days so far) of the user's "MLineTip.ini",
// section "BlockPic".
//
// The file: a root element of any name whose children "mlx" carry the attributes "type"
// ("count" or "date", exact), "time", "width", "height" and "url". Reading starts at the first
// child "mlx" and goes on through every element that follows it; an element whose type is
// another word, whose size is not positive or whose url is empty is skipped. The text is UTF-8.
#include "core/net/WebAnswers.h"
#include "platform/win/base/String.h"
#include "platform/wqc/HttpClient.h"

#include <functional>
#include <vector>

class CMLXTipManager : public IHttpClientCallback
{
public:
    enum
    {
        // A downloaded list larger than this is refused: the real one is a few hundred bytes.
        kMaxTipsFileBytes = 1 << 20,
    };

    // The process's manager, made on first use.
    static CMLXTipManager& GetInstance();

    CMLXTipManager();
    ~CMLXTipManager() override;
    CMLXTipManager(const CMLXTipManager&) = delete;
    CMLXTipManager& operator=(const CMLXTipManager&) = delete;

    // The list from the program folder's copy (emptied first; empty when the copy cannot be
    // read or has no root element).
    void LoadTipsFile();
    // Starts the download of the published list; FALSE when no request was started.
    BOOL DownloadTips();
    // Shows the tip of the server date unless one was shown on it: 0 when one was already
    // shown on that date, else 1 (also when no tip matched and nothing was shown).
    int ShowDailyTip();

    // An answer of the pending download.
    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;
    // A download that announces more than kMaxTipsFileBytes is cancelled at once.
    void OnHttpProgress(DWORD dwRequestId, int nKind, INT64 nValue, LPVOID pUserData) override;

    const std::vector<CMLXTip>& GetTips() const { return m_arrTips; }
    DWORD GetPendingRequest() const { return m_dwRequestId; }

    // The tips of a text into tips (appended); false when the text has no root element.
    static bool ParseTips(const char* pText, size_t nLength, std::vector<CMLXTip>& tips);
    // The tip to show for a tip-day number and a server date, or null.
    static const CMLXTip* FindTip(const std::vector<CMLXTip>& tips, int nNextCount, int nDate);
    // The program folder's copy.
    static CString GetTipsFilePath();

    // Where a chosen tip is shown: the tips popup unless replaced (tests).
    std::function<void(const CMLXTip& tip)> m_fnShowTip;

private:
    // A downloaded text: list and copy replaced when it has a root element.
    void TakeDownload(const char* pData, int nLength);

    std::vector<CMLXTip> m_arrTips;
    DWORD m_dwRequestId = 0;
};
