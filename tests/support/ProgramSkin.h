#pragma once
// The skin templates the build drew, selected for a test and put back afterwards, so that tests
// of one program do not see each other's template.
#include "platform/wqframe/ResourceManager.h"

namespace testsupport
{

class ProgramSkin
{
public:
    ProgramSkin() = default;
    // Selects at once, for a test that restores on leaving its scope.
    ProgramSkin(const char* pszSkinFolder, const char* pszTemplate)
    {
        Select(pszSkinFolder, pszTemplate);
    }
    ~ProgramSkin() { Restore(); }
    ProgramSkin(const ProgramSkin&) = delete;
    ProgramSkin& operator=(const ProgramSkin&) = delete;

    // Points the resource manager at a skin folder ("<program folder>/Skin/") and a template.
    void Select(const char* pszSkinFolder, const char* pszTemplate)
    {
        CResourceManager* pSkin = CResourceManager::getInstance();
        if (!m_bSelected)
        {
            m_strOldPath = pSkin->GetResourcePath();
            m_strOldTemplate = pSkin->GetTemplateName();
            m_bSelected = true;
        }
        pSkin->SetResourcePath(pszSkinFolder);
        pSkin->ChangeTemplate(pszTemplate);
    }
    // The folder and template from before the first Select; nothing when none was made.
    void Restore()
    {
        if (!m_bSelected)
            return;
        m_bSelected = false;
        CResourceManager* pSkin = CResourceManager::getInstance();
        pSkin->SetResourcePath(m_strOldPath);
        pSkin->ChangeTemplate(m_strOldTemplate);
    }

private:
    CString m_strOldPath;
    CString m_strOldTemplate;
    bool m_bSelected = false;
};

} // namespace testsupport
