#pragma once
// Typed access to JSON values. On JsonCpp values (cloud answers and records) the routines
// never throw and report through their result; on the order-keeping document model they throw
// json::Exception with fixed texts, which callers catch around whole documents.
//
// Typing is strict: a number written without fraction or exponent is an integer and is not
// read as a real, and the reverse.
#include "core/text/JsonModel.h"
#include "platform/win/base/String.h"

#include <json/value.h>

#include <string>

// Parses [pBegin, pEnd) with JsonCpp's reader (default features) into the value; false (errors
// in *pErrors when given) for text that is no JSON, also where the reader itself would throw.
bool ParseJsonText(const char* pBegin, const char* pEnd, Json::Value& value, std::string* pErrors);
bool ParseJson(const CString& strText, Json::Value& value);

// The member's text when it is a string; else empty text and false.
bool GetJsonString(const char* pszName, CString& strOut, const Json::Value& object);

// A pointer to the member when it is an array or null (a missing member reads as null and
// iterates as empty); else a null pointer and false.
bool GetJsonArray(const char* pszName, const Json::Value*& pArray, const Json::Value& object);

// The member's value when it is a signed integer that fits an int; else 0 and false (unsigned
// and real values are not read).
bool GetJsonInt(const char* pszName, int& nOut, const Json::Value& object);

// The member's value when it is a real (written with a fraction or exponent); else 0 and false.
bool GetJsonDouble(const char* pszName, double& dOut, const Json::Value& object);

// The value in JsonCpp's styled form, text bytes written unchanged (GBK stays GBK). With
// bCompact every blank, carriage return, line feed and tab is removed afterwards, also inside
// string values. False when the text is empty.
bool JsonToString(CString& strOut, const Json::Value& value, bool bCompact);

// The member of the document-model object looked up by position (nIndex >= 0, checked
// against a non-empty name) or by name (nIndex < 0), which must have the wanted kind. Throws
// json::Exception with "Name of element is empty !", "Element not found or Type not match !",
// "Index out of size !", "Type of element not match !" or "Name of element not match !"; a
// null member at the position throws json::TypeException of kind json::NullElement.
double GetElementNumber(int nIndex, const char* pszName, const json::Object& object);
CString GetElementString(int nIndex, const char* pszName, const json::Object& object);
const json::Array& GetElementArray(int nIndex, const char* pszName, const json::Object& object);

// The inside of a JSON string for a text written into a JSON form by hand: quotes, backslashes
// and control bytes escaped; the bytes of double-byte characters pass unchanged.
CString EscapeJsonText(const CString& strText);

// True when the text is not empty and holds a '{', after it a '"', after that a ':' and after
// that a '}'.
bool LooksLikeJson(const CString& strText);

// Reads the text into the document; "input string not json !" when it does not look like
// JSON, the reader's json::ParseException when it is not.
void ParseJsonDocument(const CString& strText, json::Object& document);
