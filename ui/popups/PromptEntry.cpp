/*
 * Looks up one named help text in the signed prompt file and returns its title and content
 * converted from UTF-8 to ANSI. Each call loads the document afresh, walks the tips in file order
 * and stops at the first match, so a later duplicate is never reached.
 */
#include "ui/popups/PromptEntry.h"

#include "core/base/AppPath.h"
#include "core/text/CodePage.h"
#include "core/base/Debugger.h"
#include "core/base/SignedXml.h"

namespace
{

// Help texts run to a few sentences. Longer ones are refused: a bubble is sized to its text,
// and a file's megabyte would make one of hundreds of thousands of pixels (and its bitmap).
const int kMaxTitleBytes = 256;
const int kMaxContentBytes = 4096;

// A missing element and one without text both give an empty string.
CString ElementText(const TiXmlElement* pParent, const char* pszName)
{
    const TiXmlElement* pElement = pParent->FirstChildElement(pszName);
    const char* pszText = pElement != nullptr ? pElement->GetText() : nullptr;
    return pszText != nullptr ? Utf8ToAnsi(pszText) : CString();
}

} // namespace

CString GetPromptFilePath()
{
    return GetAppPath() + "help\\prompt.xml";
}

BOOL ReadPromptEntry(const CString& strName, const CString& strPath, CString& strTitle,
                     CString& strContent)
{
    strTitle.Empty();
    strContent.Empty();
    TiXmlDocument document;
    if (!LoadSignedXml(document, strPath, TIXML_ENCODING_UTF8))
        return FALSE;
    const TiXmlElement* pRoot = document.FirstChildElement();
    if (pRoot == nullptr)
        return FALSE;

    // Trim also drops tabs and line breaks at the ends; Remove takes out only the space character
    // in between.
    CString strWanted = strName;
    strWanted.Trim();
    strWanted.Remove(' ');
    for (const TiXmlElement* pTip = pRoot->FirstChildElement("tip"); pTip != nullptr;
         pTip = pTip->NextSiblingElement("tip"))
    {
        if (GetNameAttribute(pTip) != strWanted)
            continue;
        if (const TiXmlElement* pParameters = pTip->FirstChildElement("parameters"))
        {
            strTitle = ElementText(pParameters, "title");
            strContent = ElementText(pParameters, "content");
        }
        // Lengths count the converted ANSI bytes: a title of 256 passes, one of 257 drops the
        // content too.
        if (strTitle.GetLength() > kMaxTitleBytes || strContent.GetLength() > kMaxContentBytes)
        {
            CDebugger::GetInstance().Log(1, "ReadPromptEntry: tip %s too long, not shown\r\n",
                                         strWanted.GetString());
            strTitle.Empty();
            strContent.Empty();
            return FALSE;
        }
        // A matching tip without parameters ends the search here with FALSE.
        return !strTitle.IsEmpty() || !strContent.IsEmpty();
    }
    return FALSE;
}
