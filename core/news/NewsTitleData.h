#pragma once
// News list providers: a provider fetches the items of one news type into its own descending
// array and tells one listener when they changed. The socket provider asks the quote server over
// the shared data-server connection: packet 25201 for the types below 800, where a list may come
// in several replies and the provider tells its listener "completed" once it holds what was
// asked for (or all that the server has); and the packed lists of 800 to 806, one LZHUF-packed
// reply each. The HTTP providers are in NewsHttpData.h; CreateNewsTitleData makes the provider
// of a type.
#include "core/news/NewsTitle.h"
#include "core/wire/NetworkDataProxy.h"

class CBuffer;
class INetwork;

namespace news
{

class IUpdateNewsTitleDataListener
{
public:
    virtual ~IUpdateNewsTitleDataListener() = default;
    // The items changed: the listener reads them with GetTitles.
    virtual void OnNewsTitleUpdated() = 0;
    // The list holds all the items that were asked for. The reply that completed it brought
    // items too: a listener that does not follow completion hears them as an update.
    virtual void OnNewsTitleCompleted() { OnNewsTitleUpdated(); }
};

class CNewsTitleData
{
public:
    CNewsTitleData(IUpdateNewsTitleDataListener* pListener, int nKind, int nType);
    virtual ~CNewsTitleData();
    CNewsTitleData(const CNewsTitleData&) = delete;
    CNewsTitleData& operator=(const CNewsTitleData&) = delete;

    virtual void Request(CBuffer& params);
    virtual void Parse(CBuffer& reply);
    // Empties the caller's array and inserts every own item (the caller's direction decides the
    // order).
    virtual void GetTitles(CSortArray<CNewsTitle>& arTitles);
    virtual void Cancel();

    int GetType() const { return m_nType; }
    void SetType(int nType) { m_nType = nType; }
    const CSortArray<CNewsTitle>& GetItems() const { return m_arTitles; }

    int m_nKind;                          // 1 HTTP, 2 socket, 0 the merged headlines
    int m_nType;                          // the news type
    CSortArray<CNewsTitle> m_arTitles{0}; // descending: newest first
    IUpdateNewsTitleDataListener* m_pListener;
    // The request parameters read from the caller's buffer.
    int m_nId = 0;      // goods id
    short m_nStart = 0; // first item wanted
    short m_nCount = 0; // most items wanted; a reply may lower it to the server's total
};

class CNewsTitleData_Socket : public CNewsTitleData,
                              public ISockDataListener,
                              public INetworkDataProxy
{
public:
    // The packet of the list reply of the types below 800.
    static constexpr WORD kListPacket = 25201;
    // The value the 80x requests send, and their replies carry back, in place of a goods id.
    static constexpr int kAllGoods = 999999999;
    // The packet of a news type: 25201 below 800, the packed lists' own for 800 to 806, 0 for
    // the types no packet serves.
    static WORD PacketOf(int nType);

    explicit CNewsTitleData_Socket(IUpdateNewsTitleDataListener* pListener, int nType = 100);
    ~CNewsTitleData_Socket() override;

    // Reads goods id, first item and count (types below 800) or the goods id (800), then sends
    // the list request on the shared data-server connection; without a connected link the list
    // is emptied and the listener hears OnNewsTitleUpdated at once.
    void Request(CBuffer& params) override;
    // One reply: a 25201 list part, or a packed 80x list that replaces the items. A damaged
    // reply, or one with an error code, keeps the items and logs one line.
    void Parse(CBuffer& reply) override;
    void Cancel() override;

    // INetworkDataProxy
    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    // The link went: the items of it go with one OnNewsTitleUpdated, and the request is queued
    // again for the next link.
    void OnLinkLost() override;
    // ISockDataListener
    void OnSockDataRefreshed(CNetworkData* pData) override;

    WORD GetStatus() const { return m_wStatus; }
    // The request being answered, for tests; null when none.
    CDS_NetworkDataProxy* GetPendingRequest() const { return m_pRequest; }

private:
    bool IsListType() const { return m_nType < 800; }
    void ParseList(CBuffer& reply);
    void ParsePacked(CBuffer& reply);
    void Send(INetwork* pNetwork);

    CDS_NetworkDataProxy* m_pRequest = nullptr;
    // 2: more replies expected, 4: the list is complete.
    WORD m_wStatus = 0;
};

// A new provider of the news type (owned by the caller, deleted through its virtual
// destructor), or null for a type no provider serves.
CNewsTitleData* CreateNewsTitleData(IUpdateNewsTitleDataListener* pListener, int nType);

// The request packet of a packed 80x news type (800 to 806) for both the lists and the bodies;
// 0 for any other type.
WORD PackedNewsPacket(int nType);

} // namespace news
