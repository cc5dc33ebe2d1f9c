#pragma once
// The share texts of the chart picture sharing and the addresses of the outside share pages,
// with the settings they read from their own section of "pelvar.config":
//
//   [Share]
//   ProductName=UbPelvar                    the name between "#" signs in the prepared texts
//   ProductLink=http://www.ubpelvar.com/    appended to every share text
//   RelayHost=http://stock.orvanta.com      the microblog post relay
//   UploadHost=http://img.ubpelvar.com      where the chart picture is uploaded
//   PictureHost=http://img.ubpelvar.com     where the uploaded picture is shown from
//   ShareHost1=... ShareHost2=... ShareHost3=...   the three outside share services
//
// A missing or blank value gives the default. Texts are GBK, as everywhere in the program.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

namespace weiboshare
{
// The settings of the section above (hosts with their scheme and without a trailing '/').
CString GetProductName();
CString GetProductLink();
CString GetRelayHost();
CString GetUploadHost();
CString GetPictureHost();
// Target 1 to 3; empty for any other.
CString GetShareHost(int nTarget);
} // namespace weiboshare

// Percent-encodes a text in place. Mode 0: the program's UrlEncode of the GBK bytes (a blank
// is "%20"). Mode 1: encodeURIComponent, the UTF-8 bytes of the text with only letters, digits
// and - _ . ! ~ * ' ( ) kept. Any other mode leaves the text as it is.
void EncodeUrlText(CString& strText, int nMode);

// The room left in a share text of at most 128 characters: every two ASCII bytes (or one
// alone) cost 1, every double-byte character costs 1. Negative when the text is too long.
int CountShareTextRoom(const CString& strText);

// The change text of a share sentence: nChange in hundredths of a percent; "0.00%" when it or
// the reference price is 0; two decimals up to 99.99 either way, else one; always signed.
CString FormatShareChange(INT64 nChange, int nRefPrice);

// The share text: the user's text (trimmed) with a blank and the product link, or, for an empty
// one, the prepared sentence about the goods (none, an A share, a block index, any other).
CString MakeShareText(const CString& strUserText, DWORD dwGoodsID);

// "http://" + picture host + "/softimg/UserVexoImg/" + the picture's name.
CString MakeSharePictureUrl(const CString& strPictureName);

// The outside share address of target 1, 2 or 3 with the share text and the picture, each
// argument encoded on its own; empty for any other target (0 is the microblog, posted to
// directly).
CString MakeShareUrl(int nTarget, const CString& strShareText, const CString& strPictureName);
