#pragma once
// URL encodings, byte by byte on the ANSI text, with lower-case hexadecimal digits.
#include "platform/win/base/String.h"

// Keeps letters, digits and ! ' ( ) * - . ; a blank becomes "%20", every other byte "%xx".
CString UrlEncode(const CString& strText);

// Form encoding: keeps letters, digits and - . ! ~ * ' ( ) ; a blank becomes "+", every other
// byte "%xx".
CString UrlEncodeForm(const CString& strText);

// Keeps every byte from '!' to '~'; every other byte (blanks too) becomes "%xx".
CString EscapeUrl(const CString& strText);

// The URL with "?" or "&" and "time<ticks>=<ticks>" appended, so that caches do not answer
// repeated requests; empty for an empty URL.
CString AddTimeStampParam(const CString& strUrl);
