/*
 * Composes the text that goes out with a shared chart picture and the web addresses that carry it.
 * Settings are read from the configuration file on each call, so nothing is cached between calls.
 * MakeShareText chooses and fills a sentence; MakeShareUrl takes a finished text, encodes it and
 * the picture address separately, and puts the target's host in front.
 */
#include "webblocks/WeiboShareText.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/text/UrlRoutines.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/kernel/Profile.h"

#include <string>

namespace
{
// The default is applied in two places: the profile call returns it for a missing key, and the
// last line for a value that is blank after trimming. The buffer keeps at most 511 bytes of a
// value.
CString ShareSetting(const char* pszKey, const char* pszDefault)
{
    char sz[512] = {};
    GetPrivateProfileString("Share", pszKey, pszDefault, sz, sizeof(sz), GetConfigFilePath());
    CString strValue = sz;
    strValue.Trim();
    return strValue.IsEmpty() ? CString(pszDefault) : strValue;
}

// The paths joined to a host start with '/', so trailing slashes are cut here to avoid a double
// one.
CString ShareHostSetting(const char* pszKey, const char* pszDefault)
{
    CString strHost = ShareSetting(pszKey, pszDefault);
    strHost.TrimRight('/');
    return strHost;
}

// The A-share categories: any of these bits gives the sentence with the rating.
constexpr DWORD kShareAShareMask = 0x12002002;

// The number and order of the "%s" places in these four sentences must match the Format calls in
// MakeShareText. The product name comes first and the link last; the A-share sentence has one
// place more, for the rating.
const char* const kShareNoGoods =
    "我正在使用#%s#。选股、诊股、比股——轻松实现！你也可以试一试哟！%s";
const char* const kShareAShare = "我正在使用#%s#查看#%s#，目前涨跌幅%s，体检评级%s。选股、诊股、"
                                 "比股——轻松实现！你也可以试一试哟！%s";
const char* const kShareBlock = "我正在使用#%s#查看#%s#板块，目前涨跌幅%s。选股、诊股、比股——"
                                "轻松实现！你也可以试一试哟！%s";
const char* const kShareOther = "我正在使用#%s#查看#%s#，目前涨跌幅%s。选股、诊股、比股——轻松"
                                "实现！你也可以试一试哟！%s";
} // namespace

namespace weiboshare
{
CString GetProductName()
{
    return ShareSetting("ProductName", "UbPelvar");
}

CString GetProductLink()
{
    return ShareSetting("ProductLink", "http://www.ubpelvar.com/");
}

CString GetRelayHost()
{
    return ShareHostSetting("RelayHost", "http://stock.orvanta.com");
}

CString GetUploadHost()
{
    return ShareHostSetting("UploadHost", "http://img.ubpelvar.com");
}

CString GetPictureHost()
{
    return ShareHostSetting("PictureHost", "http://img.ubpelvar.com");
}

CString GetShareHost(int nTarget)
{
    switch (nTarget)
    {
    case 1:
        return ShareHostSetting("ShareHost1", "http://share1.ubpelvar.com");
    case 2:
        return ShareHostSetting("ShareHost2", "http://share2.ubpelvar.com");
    case 3:
        return ShareHostSetting("ShareHost3", "http://share3.ubpelvar.com");
    default:
        return CString();
    }
}
} // namespace weiboshare

void EncodeUrlText(CString& strText, int nMode)
{
    if (nMode == 0)
    {
        strText = UrlEncode(strText);
        return;
    }
    if (nMode != 1)
        return;
    static const char kHex[] = "0123456789ABCDEF";
    // The text is converted before escaping, so one GBK character becomes the escapes of its UTF-8
    // bytes, usually three of them.
    const std::string utf8 =
        pelvar::GbkToUtf8(std::string_view(strText.GetString(), strText.GetLength()));
    std::string out;
    // The worst case is every byte escaped, three characters for each.
    out.reserve(utf8.size() * 3);
    // The byte must be unsigned: as a negative char, a value from 0x80 up would give a negative
    // index into kHex. For example, 0xE6 gives indexes 14 and 6, so "%E6".
    for (unsigned char c : utf8)
    {
        const bool bKept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '!' ||
                           c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
        if (bKept)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    strText = out.c_str();
}

// Bytes below 0x80 and bytes from 0x80 up are counted separately over the whole text, wherever
// they stand. "a", a character of two high bytes, then "b" leaves 126: the two letters share one
// unit and the character takes another.
int CountShareTextRoom(const CString& strText)
{
    int nRoom = 128;
    int nSingle = 0, nDouble = 0;
    for (int i = 0; i < strText.GetLength(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(strText[i]);
        if (c < 0x80)
        {
            // The first of each pair is charged, so a single leftover byte already costs 1; high
            // bytes below are charged on the second of each pair instead.
            if (nSingle++ % 2 == 0)
                --nRoom;
        }
        else if (nDouble++ % 2 == 1)
            --nRoom;
    }
    return nRoom;
}

// A change of 523 gives "+5.23%", 9999 gives "+99.99%" and 10000 gives "+100.0%". The zero cases
// return early because the format would put a sign before the zero.
CString FormatShareChange(INT64 nChange, int nRefPrice)
{
    if (nChange == 0 || nRefPrice == 0)
        return "0.00%";
    const double dChange = static_cast<double>(nChange) / 100.0;
    CString strText;
    strText.Format(dChange >= -99.99 && dChange <= 99.99 ? "%+.02f%%" : "%+.01f%%", dChange);
    return strText;
}

CString MakeShareText(const CString& strUserText, DWORD dwGoodsID)
{
    const CString strName = weiboshare::GetProductName();
    const CString strLink = weiboshare::GetProductLink();
    // A text the user typed wins, and the goods are then not looked up at all. Text of blanks only
    // counts as empty and falls through to the prepared sentences.
    CString strText = strUserText;
    strText.Trim();
    if (!strText.IsEmpty())
        return strText + " " + strLink;
    CGoodsTable* pTable = GetGoodsTable();
    // A missing table and unknown goods both end in the sentence that names no goods.
    CGoods* pGoods = pTable ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
    if (pGoods == nullptr)
    {
        strText.Format(kShareNoGoods, strName.GetString(), strLink.GetString());
        return strText;
    }
    const CString strGoods = pGoods->GetName();
    const CString strChange =
        FormatShareChange(pGoods->GetValue(FIELD_CHANGEPCT), pGoods->GetRefPrice());
    // The category is tested before the block code, so goods that match both get the sentence with
    // the rating. The temporary returned by GetRatingText lives until Format returns, which keeps
    // its pointer valid during the call.
    if (pGoods->m_dwCategory & kShareAShareMask)
        strText.Format(kShareAShare, strName.GetString(), strGoods.GetString(),
                       strChange.GetString(), pGoods->GetRatingText().GetString(),
                       strLink.GetString());
    else if (IsBlockIndexCode(dwGoodsID))
        strText.Format(kShareBlock, strName.GetString(), strGoods.GetString(),
                       strChange.GetString(), strLink.GetString());
    else
        strText.Format(kShareOther, strName.GetString(), strGoods.GetString(),
                       strChange.GetString(), strLink.GetString());
    return strText;
}

// The address is returned unencoded; MakeShareUrl encodes it whole, "://" included, because it
// travels there as a query value.
CString MakeSharePictureUrl(const CString& strPictureName)
{
    return weiboshare::GetPictureHost() + "/softimg/UserVexoImg/" + strPictureName;
}

CString MakeShareUrl(int nTarget, const CString& strShareText, const CString& strPictureName)
{
    if (nTarget < 1 || nTarget > 3)
        return CString();
    // Copies are taken because the encoding works in place. Target 2 gets UTF-8 escapes, targets 1
    // and 3 the program's UrlEncode, so the modes must not be swapped between branches. The '%'
    // signs of the encoded values are harmless to Format, since they arrive as arguments and not
    // as part of the format string.
    CString strText = strShareText;
    CString strPicture = MakeSharePictureUrl(strPictureName);
    CString strUrl;
    if (nTarget == 2)
    {
        // The two empty arguments stay empty when encoded.
        EncodeUrlText(strText, 1);
        EncodeUrlText(strPicture, 1);
        strUrl.Format("/article/user/checkLogin.do?link=%s&source=%s&info=%s&images=%s&togImg=true",
                      "", "", strText.GetString(), strPicture.GetString());
    }
    else if (nTarget == 1)
    {
        EncodeUrlText(strText, 0);
        EncodeUrlText(strPicture, 0);
        strUrl.Format("/share/share.php?type=3&count=1&title=%s&pic=%s", strText.GetString(),
                      strPicture.GetString());
    }
    else
    {
        // This target takes the product link as a field of its own, besides any link already
        // inside the share text.
        CString strLink = weiboshare::GetProductLink();
        EncodeUrlText(strLink, 0);
        EncodeUrlText(strText, 0);
        EncodeUrlText(strPicture, 0);
        strUrl.Format("/!service/share?href=%s&name=%s&image=%s", strLink.GetString(),
                      strText.GetString(), strPicture.GetString());
    }
    return weiboshare::GetShareHost(nTarget) + strUrl;
}
