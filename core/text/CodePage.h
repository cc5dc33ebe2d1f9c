#pragma once
// Code-page conversion and escapes of network text. The program's text is GBK (code page
// 936, the ANSI code page here).
#include "platform/win/base/String.h"

class TiXmlElement;

// Converts the text in place from one code page to another through UTF-16. Decoding is
// strict: invalid bytes fail. On failure, and for an empty text, the text is unchanged and
// the result false.
bool ConvertCodePage(CString& strText, UINT nFromCodePage, UINT nToCodePage);

// UTF-8 bytes as ANSI text (invalid bytes become '?').
CString Utf8ToAnsi(const char* pszUtf8);

// The element's attribute "name" (UTF-8 in the file) as ANSI text; empty when missing.
CString GetNameAttribute(const TiXmlElement* pElement);

// Decodes "\uXXXX" escapes (UTF-16 code units, surrogate pairs joined) and "\b", "\f", "\n",
// "\r", "\t" into ANSI text; a backslash before any other byte stays a backslash. Bytes that
// are already ANSI text (ASCII and GBK) pass through unchanged.
CString UnescapeUnicode(const CString& strText);

struct VARIANT;

// The automation value as ANSI text: a copy of it changed to a string. A value that cannot be
// copied or has no text form raises the _com_error of that step.
CString VariantToString(const VARIANT& var);

// The resource of type "XML" with that id as a new zero-terminated buffer (*ppBuffer, free it
// with delete[]); the result is its length without the terminator, or -1 (and *ppBuffer null)
// when the resource is missing or cannot be loaded.
int LoadXmlResource(HMODULE hModule, UINT nResourceId, char** ppBuffer);
