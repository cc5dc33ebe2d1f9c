#pragma once
// The diagnosis requests: packed diagnosis documents (31901), the suspension-list document
// (35001), the diagnosis scores of all goods (31801) and extra quote figures of a set of goods
// (33001). The diagnosis home list (23239) is a quote-list request and lives with those.
#include "core/diagnosis/InfoFile.h"
#include "core/text/SortArray.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

// Packet 31901. Request: u16 n, then n keys {i32 goods id, i32 type, i32 length, 16-byte MD5}.
// Each reply carries one packed document (core/diagnosis/CompressedDocument.h), which is also kept
// in the local document store. The request stays registered until its owner cancels it.
class CDS_DoctorInfoData : public CNetworkData
{
public:
    // The largest unpacked document taken.
    static constexpr int kMaxDocument = 0x2000000;

    CDS_DoctorInfoData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // The keys asked for (at most 65535 are sent).
    CSortArray<CNewsIndex> m_arrKeys;
    // The document of the last reply: goods id 0, type 0 and an empty text when the reply
    // carried none or it could not be unpacked.
    int m_nGoodsID = 0;
    int m_nType = 0;
    CString m_strText;
};

// Packet 35001: the suspension-list document. Request: u16 kind, i32 version. Reply: i16 k;
// when k is 1: i32 version, i32 total length, i32 chunk flag (0 on the first chunk), i32 chunk
// length and the chunk's bytes. The text is handed to CTingPaiManager once it holds exactly the
// total; a total above kMaxDocument or a chunk that would run past it drops the text, and the
// next first chunk starts again. The request stays registered (status 2).
class CDS_DoctorData : public CNetworkData
{
public:
    static constexpr int kMaxDocument = 0x2000000;

    CDS_DoctorData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    int m_nVersion = 0;
    WORD m_wKind = 0;
    // The document being assembled.
    CString m_strText;

private:
    int m_nTotal = 0;
};

// Packet 31801: the diagnosis scores of all goods. Request: empty. Reply: i16 n, then n x
// {i32 goods id, 8 f64 scores, 4-byte grade text}. Goods not in the table are skipped; a grade
// text without a zero byte is taken as its four bytes.
class CDS_DoctorScoresData : public CNetworkData
{
public:
    CDS_DoctorScoresData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;
};

// Packet 33001: diagnosis quote figures. Request: u16 count, count x i32 goods id. Reply:
// u16 n, then n x {i32 goods id, 6 f64 A-F, i32 G, i32 H}, kept in the goods of the table
// (goods not in it are skipped):
//   A, B, C  volume of the 9, 19 and 29 days before today (the 10-, 20- and 30-day volume
//            bases), times GetAmountFactor, in m_pxDoctorAmount
//   D        close 30 trading days back, x 1000, in m_nDoctorPrice
//   E, F     institutions' net buying of the 9 and 19 days before today (the 10- and 20-day
//            net-buy bases), whole yuan, in m_pxDoctorNetBuy
//   G, H     closes 10 and 20 trading days back, in m_nClose10 and m_nClose20
// Values beyond a member's range saturate.
class CDS_DoctorHQData : public CNetworkData
{
public:
    CDS_DoctorHQData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // The goods asked for, ascending (at most 65535 are sent).
    CSortArray<DWORD> m_arrIDs;

    // The factor of the three amounts of a goods: 1 for index futures, for Shanghai ids below
    // 300000, Shenzhen 100000-139999 and 390000-399999 and Hong Kong indexes 5500000-5500999;
    // 100 for all others.
    static int GetAmountFactor(DWORD dwGoodsID);
};
