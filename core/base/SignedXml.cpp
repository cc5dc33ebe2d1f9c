/*
 * Loads and saves XML documents through a ".xdat" file whose XML declaration carries an MD5
 * signature in its key attribute. The digest is taken over the text with that attribute set to the
 * signing word followed by the module name; signing then puts the digest in its place, and
 * verifying repeats the computation and compares. Loading verifies before it parses, while saving
 * writes the file first and signs it afterwards. The word and the module name are process-wide
 * settings under one mutex and must be the same when a file is signed and when it is verified.
 */
#include "core/base/SignedXml.h"

#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/user/WinUser.h"
#include "platform/wqframe/XmlText.h"

#include <algorithm>
#include <string>
#include <mutex>
#include <string_view>

namespace
{

const char kKeyName[] = "key";
const char kBlanks[] = " \t\r\n";

// Guards the three settings below. It is not recursive, so code holding it must not call the
// getters or setters.
std::mutex g_settingsLock;
CString g_signingWord = XDAT_DEFAULT_SIGNING_WORD;
CString g_moduleName;
// A separate flag lets an empty module name count as set, so it is not looked up again.
bool g_moduleNameSet = false;

// "C:\App\tool_d.exe" gives "tool", the same as "tool.exe", so both programs compute equal
// signatures. Only the last extension is cut, and a leading dot is kept.
CString ModuleNameFromPath(const CString& strPath)
{
    CString name = strPath;
    // ReverseFind gives -1 for a separator that does not occur, so the larger result is the last
    // separator of either kind.
    const int slash = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
    if (slash >= 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    if (dot > 0)
        name = name.Left(dot);
    if (name.GetLength() >= 2 && name.Right(2) == "_d")
        name = name.Left(name.GetLength() - 2);
    return name;
}

// The declaration ("<?xml" up to the first "?>" after it) and everything after it; without a
// declaration the whole text is the rest.
void SplitDeclaration(const CString& text, CString& declaration, CString& rest)
{
    const int start = text.Find("<?xml");
    const int end = start >= 0 ? text.Find("?>", start) : -1;
    // A declaration that is never closed is treated like none at all.
    if (start < 0 || end < 0)
    {
        declaration.Empty();
        rest = text;
        return;
    }
    declaration = text.Mid(start, end + 2 - start);
    rest = text.Mid(end + 2);
}

// The value of the attribute in the declaration: between the first two double quotes after
// the first occurrence of its name. False when the name does not occur.
bool GetAttribute(const CString& declaration, const char* name, CString& value)
{
    value.Empty();
    const int pos = declaration.Find(name);
    if (pos < 0)
        return false;
    const int open = declaration.Find('"', pos);
    const int close = open >= 0 ? declaration.Find('"', open + 1) : -1;
    if (open >= 0 && close >= 0)
        value = declaration.Mid(open + 1, close - open - 1);
    // True means only that the name occurs; without two quotes after it the value stays empty.
    return true;
}

void SetAttribute(CString& declaration, const char* name, const CString& value)
{
    CString old;
    const bool found = GetAttribute(declaration, name, old);
    // The attribute is replaced by its exact spelling, name="value", so blanks around the equals
    // sign would keep it from matching.
    const CString oldText = CString(name) + "=\"" + old + "\"";
    if (value.IsEmpty())
    {
        declaration.Replace(" " + oldText + " ", "");
        return;
    }
    // A missing attribute goes just before the closing mark: with the value W, <?xml
    // version="1.0"?> becomes <?xml version="1.0" key="W" ?>. A text without a declaration gets a
    // new one.
    const CString newText = CString(name) + "=\"" + value + "\"";
    if (found)
        declaration.Replace(oldText, newText);
    else if (declaration.Find("?>") >= 0)
        declaration.Insert(declaration.Find("?>"), " " + newText + " ");
    else
        declaration = "<?xml " + newText + " ?> \r ";
}

// The declaration (key set to the signing word) and the rest of the text, and the trimmed
// text whose MD5 is the signature.
CString HashedText(const CString& text, CString& declaration, CString& rest)
{
    SplitDeclaration(text, declaration, rest);
    // Overwriting the stored key makes the digest independent of it, so a signed text and its
    // unsigned source hash alike. The declaration goes back to the caller with the signing word
    // still in it.
    SetAttribute(declaration, kKeyName, GetXdatSigningWord() + GetXdatModuleName());
    CString hashed = declaration + rest;
    hashed.Trim(kBlanks);
    return hashed;
}

void Alert(const CString& message, bool damaged)
{
    ::MessageBox(nullptr, message, GetXdatModuleName(), MB_OK | MB_ICONERROR);
    // The quit message ends the thread's message loop with exit code 1 only once control returns
    // to that loop; until then the caller carries on.
    if (damaged)
        ::PostQuitMessage(1);
}

void RecordOpenError(TiXmlDocument& document)
{
    // An error the document already holds is kept.
    if (!document.Error())
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr,
                          TIXML_ENCODING_UNKNOWN);
}

} // namespace

CString GetXdatPath(const CString& strPath)
{
    const int length = strPath.GetLength();
    if (length == 0)
        return CString();
    // "a.xml" becomes "a.xdat", whatever the case of the extension. Other paths, ".xdat" ones
    // included, come back unchanged.
    if (length >= 5 && strPath.Right(4).CompareNoCase(".xml") == 0)
        return strPath.Left(length - 4) + ".xdat";
    return strPath;
}

CString GetXdatSigningWord()
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    return g_signingWord;
}

void SetXdatSigningWord(const CString& strWord)
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    // Texts signed with another word no longer verify after this.
    g_signingWord = strWord;
}

CString GetXdatModuleName()
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    if (!g_moduleNameSet)
    {
        // Should the lookup fail, the zeroed buffer yields an empty name, which is then kept.
        char path[MAX_PATH] = {};
        ::GetModuleFileName(nullptr, path, MAX_PATH);
        g_moduleName = ModuleNameFromPath(path);
        g_moduleNameSet = true;
    }
    return g_moduleName;
}

void SetXdatModuleName(const CString& strModule)
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    g_moduleName = ModuleNameFromPath(strModule);
    g_moduleNameSet = true;
}

CString ComputeXdatSignature(const CString& strText)
{
    CString declaration, rest;
    return CMD5Coder::EncodeMD5(HashedText(strText, declaration, rest));
}

CString SignXdatText(const CString& strText)
{
    CString declaration, rest;
    const CString signature = CMD5Coder::EncodeMD5(HashedText(strText, declaration, rest));
    // The digest must be computed before this line, which replaces the signing word that was part
    // of the hashed text.
    SetAttribute(declaration, kKeyName, signature);
    CString signedText = declaration + rest;
    // Trims the same characters as HashedText, so the signed text hashes to the same digest when
    // it is verified.
    signedText.Trim(kBlanks);
    return signedText;
}

bool VerifyXdatText(const CString& strText)
{
    if (strText.IsEmpty())
        return false;
    CString declaration, rest, stored;
    SplitDeclaration(strText, declaration, rest);
    if (!GetAttribute(declaration, kKeyName, stored))
        return false;
    // The signature is computed from the whole text again, and hex digits of either case are
    // accepted.
    return ComputeXdatSignature(strText).CompareNoCase(stored) == 0;
}

bool VerifyXdatFile(const CString& strPath)
{
    CString text;
    if (!ReadWholeFile(strPath, text))
        return false;
    return VerifyXdatText(text);
}

bool SignXdatFile(const CString& strPath)
{
    CString text;
    if (!ReadWholeFile(strPath, text))
        return false;
    const CString signedText = SignXdatText(text);
    CString backup = strPath;
    backup.Replace(".xdat", ".bak");
    // A path without ".xdat" leaves the backup name equal to the path, and no copy is made. When
    // the write below fails, the backup stays on disk with the earlier content.
    const bool backedUp = backup != strPath && ::CopyFile(strPath, backup, FALSE);
    if (!WriteWholeFile(strPath, signedText))
        return false;
    if (backedUp)
        ::DeleteFile(backup);
    return true;
}

bool LoadSignedXml(TiXmlDocument& document, const CString& strPath, TiXmlEncoding encoding)
{
    const CString twin = GetXdatPath(strPath);
    if (twin.IsEmpty())
        return false;
    if (!IsFileExist(twin))
    {
        RecordOpenError(document);
        // The user is told only when the plain XML file exists without its twin; if both are
        // absent, the load fails without a message.
        if (IsFileExist(strPath))
        {
            CString message;
            message.Format("数据文件 [%s] 不存在！", strPath.GetString());
            Alert(message, false);
        }
        return false;
    }
    CString text;
    // Verification has to see the text as stored, because the line-end changes below would alter
    // the digest.
    if (!ReadWholeFile(twin, text) || !VerifyXdatText(text))
    {
        RecordOpenError(document);
        CString message;
        message.Format("数据文件 [%s] 被损坏！软件无法正常运行。\n请重新安装本软件，或者联系客服。",
                       twin.GetString());
        Alert(message, true);
        return false;
    }
    // As TinyXML's own file load: line ends become "\n" before parsing.
    text.Replace("\r\n", "\n");
    // Must follow the replacement of pairs; the other way round, "\r\n" would turn into two line
    // breaks.
    text.Replace('\r', '\n');
    // Earlier failures leave the document's nodes alone; from here on its old content is gone,
    // even if parsing fails.
    document.Clear();
    document.SetValue(twin.GetString());
    // The depth is checked before parsing because TinyXML recurses for each nested element and
    // could exhaust the stack.
    if (wqframe::XmlNestsDeeperThan(text.View(), wqframe::kMaxXmlDepth))
    {
        CDebugger::GetInstance().Log(1, "LoadSignedXml: %s nests too deep, not read\r\n",
                                     twin.GetString());
        RecordOpenError(document);
        return false;
    }
    return wqframe::ParseXmlText(document, text.View(), encoding);
}

bool SaveSignedXml(const CString& strPath, const TiXmlDocument& document)
{
    const CString twin = GetXdatPath(strPath);
    if (twin.IsEmpty())
        return false;
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    document.Accept(&printer);
    if (!WriteWholeFile(twin, CString(printer.CStr())))
        return false;
    // Reads the file just written, sets its key and writes it again.
    SignXdatFile(twin);
    return true;
}
