#pragma once
// CDlgSetSkin: the skin page of the settings dialog: one radio button per skin template, made
// by the page, and the chosen template's preview picture beside them.
#include "platform/win/gdi/Image.h"
#include "ui/dialogs/DialogExt.h"

#include <vector>

class CDlgSetSkin : public CDialogExt
{
public:
    enum
    {
        IDD = 333,
        IDC_PREVIEW = 334,
        IDC_FIRST_SKIN = 20001,
        IDC_LAST_SKIN = 20010,
    };
    static constexpr int kUsageShown = 1203;

    struct SkinChoice
    {
        UINT nId;
        const char* pszCaption;
        const char* pszTemplate;
    };
    // The templates offered, in the order of their buttons.
    static const std::vector<SkinChoice>& GetSkinChoices();

    CDlgSetSkin();
    ~CDlgSetSkin() override;

    // The template chosen; the current one until a button is clicked.
    CString GetSelectedTemplate() const { return m_strSelected; }
    // The preview's place (its size is the picture's) and whether a picture is loaded.
    CRect GetPreviewRect() const { return m_rcPreview; }
    BOOL HasPreview() const { return !m_imgPreview.IsNull(); }
    // The preview file of a template: "<program>Skin\demo\<template>.png".
    static CString GetPreviewPath(const CString& strTemplate);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DrawBackground(CDC* pDC) override;

    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);

    void OnSkinClicked(UINT nId);
    void LoadPreview(const CString& strTemplate);

    CString m_strSelected;
    CRect m_rcPreview;
    CImage m_imgPreview;
    std::vector<CButton*> m_buttons;

    DECLARE_MESSAGE_MAP()
};
