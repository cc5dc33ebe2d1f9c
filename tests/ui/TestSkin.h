#pragma once
// A skin of a test's own: the program folder is pointed at a fresh temporary folder, where skin
// templates are written (the dialog colours and line image of "image\window\", the control
// colours of the template folder) and selected; everything goes back at the end.
#include "core/base/AppPath.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/TestSupport.h"

class TestSkin
{
public:
    TestSkin() : m_strOldTemplate(CResourceManager::getInstance()->GetTemplateName())
    {
        pelvar::SetAppPathOverride(m_dir.str().c_str());
    }
    ~TestSkin()
    {
        CResourceManager::getInstance()->ChangeTemplate(m_strOldTemplate);
        pelvar::SetAppPathOverride("");
    }
    TestSkin(const TestSkin&) = delete;
    TestSkin& operator=(const TestSkin&) = delete;

    // Writes the template's dialog gradient ("r g b" texts) and, when nLineHeight is not 0, a
    // line image of one colour; selects the template.
    bool Write(const char* pszTemplate, const char* pszFrom, const char* pszTo,
               COLORREF clrLine = 0, int nLineWidth = 0, int nLineHeight = 0)
    {
        const CString strFolder = GetSkinWindowImagePath(pszTemplate);
        if (!::MakeSureDirectoryPathExists(strFolder))
            return false;
        const CString strTheme = strFolder + "theme.ini";
        ::WritePrivateProfileString("Colours", "BackgroundFrom", pszFrom, strTheme);
        ::WritePrivateProfileString("Colours", "BackgroundTo", pszTo, strTheme);
        if (nLineHeight > 0)
        {
            CImage line;
            if (!line.Create(nLineWidth, nLineHeight, 32))
                return false;
            for (int y = 0; y < nLineHeight; ++y)
                for (int x = 0; x < nLineWidth; ++x)
                    line.SetPixel(x, y, clrLine);
            if (FAILED(line.Save(strFolder + "line.png")))
                return false;
        }
        return CResourceManager::getInstance()->ChangeTemplate(pszTemplate) != FALSE;
    }
    // The text colour of the template's skinned controls.
    void WriteButtonText(const char* pszTemplate, const char* pszColour)
    {
        const CString strFolder = GetSkinPath(pszTemplate);
        ::MakeSureDirectoryPathExists(strFolder);
        ::WritePrivateProfileString("Colours", "ButtonText", pszColour, strFolder + "theme.ini");
    }

private:
    testsupport::TempDir m_dir;
    CString m_strOldTemplate;
};
