// The file-open chooser on Qt's file dialog.
#include "platform/win/controls/FileDialog.h"

#include "platform/win/kernel/Path.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/qt/WinCore.h"

#include <QFileDialog>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace
{

// Windows' filter pairs as Qt's "name (patterns)" entries.
QStringList FileDialogFilters(LPCSTR pszFilter)
{
    QStringList filters;
    if (pszFilter == nullptr)
        return filters;
    // The filter is a run of NUL-terminated strings, a name and then its patterns, ended by an
    // empty string. For example "Text (*.txt)", "*.txt;*.md" becomes the single entry "Text (*.txt
    // *.md)".
    for (const char* p = pszFilter; *p != '\0';)
    {
        const char* name = p;
        p += std::strlen(p) + 1;
        // A name without patterns ends the list and is dropped; stepping on would skip the empty
        // string that marks the end.
        if (*p == '\0')
            break;
        QString patterns = pelvar::win::FromGbk(p);
        patterns.replace(';', ' ');
        p += std::strlen(p) + 1;
        QString label = pelvar::win::FromGbk(name);
        // A name that shows its patterns already is kept; Qt reads the last parentheses.
        const int open = label.lastIndexOf('(');
        if (open >= 0)
            label = label.left(open).trimmed();
        filters << label + " (" + patterns + ")";
    }
    return filters;
}

} // namespace

BOOL GetOpenFileName(LPOPENFILENAME lpofn)
{
    if (lpofn == nullptr || lpofn->lpstrFile == nullptr || lpofn->nMaxFile == 0)
        return FALSE;
    pelvar::EnsureGuiApplication();
    // Nobody can answer a dialog on the offscreen platform, so the caller gets the same result as
    // from a cancelled one instead of waiting in exec().
    if (pelvar::IsOffscreenPlatform())
    {
        std::fprintf(stderr, "GetOpenFileName on the offscreen platform: cancelled\n");
        return FALSE;
    }
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (lpofn->lpstrTitle)
        dialog.setWindowTitle(pelvar::win::FromGbk(lpofn->lpstrTitle));
    if (lpofn->lpstrInitialDir && *lpofn->lpstrInitialDir)
        dialog.setDirectory(QString::fromStdString(pelvar::NativePath(lpofn->lpstrInitialDir)));
    const QStringList filters = FileDialogFilters(lpofn->lpstrFilter);
    if (!filters.isEmpty())
    {
        dialog.setNameFilters(filters);
        // nFilterIndex counts from 1, so 3 picks filters[2], and 0 falls back to the first. An
        // index past the list leaves Qt's own choice.
        const int first = lpofn->nFilterIndex > 0 ? static_cast<int>(lpofn->nFilterIndex) - 1 : 0;
        if (first < filters.size())
            dialog.selectNameFilter(filters[first]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FALSE;
    const CString path = pelvar::ProgramPath(dialog.selectedFiles().first().toStdString());
    // nMaxFile includes the terminator: a path of 259 bytes just fits a buffer of 260. A longer
    // one returns FALSE and leaves the buffer as it was.
    if (static_cast<DWORD>(path.GetLength()) + 1 > lpofn->nMaxFile)
        return FALSE;
    std::memcpy(lpofn->lpstrFile, path.GetString(), static_cast<size_t>(path.GetLength()) + 1);
    return TRUE;
}
