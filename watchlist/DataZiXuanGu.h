#pragma once
// CDataZiXuanGu: the user's watchlist, the custom group "自选股" of at most 200 goods, with its
// local copy "ZXG\zxg.json" ({"UserZXG":[{"id":<goods id>},...]}), its sync with the partner
// stock service ("show" downloads the list with each goods' note and alarm mark; add, del and
// order change it), the keep-alive of the service's login key, and the guest merge. It owns the
// alarm part and the note part. The group file stays in step with every change, so the quote
// lists and charts that read the group keep working.
#include "core/cloud/CloudClientNoIndexVexo.h"
#include "core/cloud/DataInterface.h"

#include <memory>
#include <vector>

class CDataZiXuanGuAlarm;
class CDataZiXuanGuNote;

// Message to the main window (and from there to all pages): the watchlist changed; wParam 1 by
// the user, 0 by a download.
constexpr UINT WM_ZXG_CHANGED = 3175;
// The most goods the watchlist holds.
constexpr int ZXG_MAX_GOODS = 200;

class CDataZiXuanGu : public CDataInterface, public CCloudClientNoIndexVexo
{
public:
    // The tag of the keep-alive's "show" requests: their answers change nothing.
    static constexpr INT_PTR kKeepAliveTag = 0x4B41;

    explicit CDataZiXuanGu(const UserDataIdentity& identity);
    ~CDataZiXuanGu() override;

    // The registry's object; null until the user's data exists.
    static CDataZiXuanGu* GetInstance();
    static CDataZiXuanGu* CreateInstance();
    static void DeleteInstance();

    // "downzxg": the local list loaded, then the service's list asked for;
    // "vexoskey_sync_clock": the keep-alive. A local-only object arms the alarm check instead.
    void Download(const char* pszWhat) override;
    // "addzxg~", "delzxg~", "orderzxg~" + codes: the service's list changed. An order the
    // service did not take is sent again, as the local list stands, after the next change.
    void Command(const char* pszCommand) override;
    BOOL ReadLocal(const char* pszName, CString& strText) override;
    BOOL ReadLocalEx(const char* pszName, CString& strText, BOOL bProbe) override;
    BOOL Save(const char* pszName, const CString& strText) override;
    BOOL HasLocalData() override;
    BOOL MergeFrom(CDataInterface* pTwin) override;
    void OnReply(const CString& strAction, const CString& strAnswer, BOOL bFailed) override;
    void OnGetDone(const CString& strAnswer, CCloudRequest& request) override;
    void OnGetFailed(CCloudRequest& request) override;

    // A "show" answer: with a whole answer, the list, notes and group file are applied and the
    // codes with alarms given; an empty, cut or foreign answer changes nothing (false).
    bool ParseShowReply(const CString& strAnswer, std::vector<CString>& arrAlarmCodes);
    // Whether the list was taken from a sound answer of the service: only such a list is sent
    // as an order.
    bool IsListFromService() const { return m_bListFromService; }

    CDataZiXuanGuAlarm* GetAlarmPart() const { return m_pAlarm.get(); }
    CDataZiXuanGuNote* GetNotePart() const { return m_pNote.get(); }
    // Whether an order the service did not take waits for the next change.
    bool HasUnsentOrder() const { return m_bUnsentOrder; }
    // The order text of the local watchlist ("sh600000~0|sz000001~0"): the goods of markets 0
    // and 1 that are not of kinds 5 and 6, in the local order.
    static CString BuildLocalOrderText();

private:
    std::unique_ptr<CDataZiXuanGuAlarm> m_pAlarm;
    std::unique_ptr<CDataZiXuanGuNote> m_pNote;
    bool m_bUnsentOrder = false;
    bool m_bListFromService = false;
};

// The ids of a zxg.json text in order; a damaged text keeps the ids before the damage.
std::vector<DWORD> ParseWatchlistJson(const CString& strText);
// {"UserZXG":[{"id":1},...]} without blanks.
CString BuildWatchlistJson(const std::vector<DWORD>& arrIds);
// Whether the text is a whole watchlist file: {"UserZXG":[{"id":n},...]}.
bool IsWholeWatchlistJson(const CString& strText);
// zxg.json holds ids only: a larger file is junk, never read.
constexpr unsigned long long kMaxWatchlistFileSize = 16ull * 1024 * 1024;

// The watchlist operations used by the screens. (In a namespace of their own: the quote grid
// has one-argument forms of the same names that call these through its seams.)
namespace zxg
{
bool AddToWatchlist(DWORD dwGoodsID, BOOL bShowMessage);
bool AddManyToWatchlist(const std::vector<DWORD>& arrGoodsIds, BOOL bShowMessage);
bool RemoveFromWatchlist(DWORD dwGoodsID, BOOL bShowMessage);
bool IsInWatchlist(DWORD dwGoodsID);
void SaveWatchlistJson();
void LoadLocalWatchlist();
void GetSavedBlockIds(std::vector<DWORD>& arrIds);
} // namespace zxg
