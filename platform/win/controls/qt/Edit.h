#pragma once
// The "Edit" control's object, shared with the rich edit that builds on it (RichEdit.cpp).
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextLine>

#include <vector>

#include "platform/win/controls/qt/Control.h"

namespace pelvar::win
{

class EditControl : public Control
{
public:
    explicit EditControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    bool Multi() const { return m_text != nullptr; }
    void Create(const CREATESTRUCT* cs);
    QString Text() const { return Multi() ? m_text->toPlainText() : m_line->text(); }
    // The text as the program sees it: multi-line edits use CR LF line ends.
    std::string GbkText() const;
    void SetText(const QString& s);
    void SelectionUnits(int& start, int& end) const;
    void SetSelectionUnits(int start, int end);
    QString Transform(const QString& s) const;
    // Replaces the selection with s within the text limit; false when nothing fits.
    bool ReplaceSelection(QString s, bool user);
    void Changed();
    // EN_UPDATE and EN_CHANGE (a rich edit only sends those its event mask asks for).
    void NotifyChange();
    void TypeChar(QString c);
    void OnKeyDown(UINT vk);
    QWidget* MouseTarget() const
    {
        return Multi() ? m_text->viewport() : static_cast<QWidget*>(m_line);
    }
    void SyncWindowText();
    // Positions as the program counts them (GBK bytes with CR LF line ends; characters in a rich
    // edit) and the engine's units.
    int UnitsOfPosition(int pos) const;
    int PositionOfUnits(int units) const;
    // The lines of a multi-line edit as shown (wrapped): first unit and length.
    struct VisualLine
    {
        int start;
        int length;
    };
    // Lays the text out at the window's size first.
    std::vector<VisualLine> VisualLines();
    int VisualLineOfUnits(const std::vector<VisualLine>& lines, int units) const;

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_text = nullptr;
    UINT m_limit = 30000;
    unsigned char m_lead = 0; // first byte of a double-byte character typed as two WM_CHARs
    bool m_modified = false;
    bool m_captured = false;
    char m_passwordChar = '*';
    // Rich edit: always multi-line; positions and the limit count characters (a line end is
    // one), not GBK bytes; change notifications follow the event mask.
    bool m_rich = false;
    DWORD m_eventMask = 0;
};

} // namespace pelvar::win
