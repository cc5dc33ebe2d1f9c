#pragma once
// CDebugger: the process's levelled log writer. Any thread calls Log; the line is stamped and
// queued at once, and the writer thread puts the queue into the system debugger output or a
// daily log file, as "Debugger.ini" beside the program says (off when the file is missing).
//
//   CDebugger::GetInstance().Log(1, "CMainFrame::OnReConnectLBServer \r\n");
//   CDebugger::GetInstance().Log(2, "CBlockGrid::Request: %d rows\r\n", nRows);
//
// The format must be a string literal: outside text goes in through "%s", never as a format.
#include "core/threads/MyThread.h"
#include "core/threads/SingletonWrapper.h"
#include "platform/win/base/String.h"
#include "platform/win/kernel/Time.h"

class CFile;

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A printf format that is known at compile time. Anything else (a CString, a buffer, a text
// from a file or the network) does not convert and fails to compile.
class CLogFormat
{
public:
    template <size_t N> consteval CLogFormat(const char (&psz)[N]) : m_psz(psz)
    {
        if (N == 0 || psz[N - 1] != '\0')
            throw "log format must be a terminated string literal";
    }
    const char* GetString() const { return m_psz; }

private:
    const char* m_psz;
};

class CDebugger : public CMyThread
{
public:
    enum
    {
        LEVEL_ALL = 0,
        LEVEL_DEBUG = 1,
        LEVEL_INFO = 2,
        LEVEL_WARN = 3,
        LEVEL_ERROR = 4,
        LEVEL_FATAL = 5,
        LEVEL_OFF = 6,
    };
    enum
    {
        POSITION_NONE = 0,
        POSITION_DEBUGGER = 1,
        POSITION_FILE = 2,
        POSITION_FILE2 = 3,
    };

    // The one logger, configured from "Debugger.ini" in the program folder.
    static CDebugger& GetInstance();

    // A logger configured from the given INI file (the one logger uses the program's).
    explicit CDebugger(const CString& strIniFile);
    ~CDebugger() override;

    // Formats one line printf-style and queues it; 1 when queued, 0 when dropped (logging off,
    // level filtered, empty format). Safe from any thread.
    // Text arguments come from outside (files, replies, names): their control characters
    // (below 0x20) are written escaped ("\\r", "\\n", "\\t", "\\x1B"), so that no argument can
    // end the line or forge one; the format's own line end stays as it is.
    template <class... Args> int Log(int nLevel, CLogFormat format, const Args&... args)
    {
        if (!IsLevelOn(nLevel) || format.GetString()[0] == '\0')
            return 0;
        if constexpr (sizeof...(Args) == 0)
            return QueueLine(nLevel, pelvar::StringPrintf(format.GetString()));
        else
        {
            pelvar::PrintfArg argv[] = {pelvar::MakePrintfArg(args)...};
            return QueueFormatted(nLevel, format.GetString(), argv, sizeof...(Args));
        }
    }

    // The text with its control characters (below 0x20) escaped as the logger writes them.
    static std::string EscapeControls(const char* psz);

    // The name of a level, five characters ("DEBUG", "INFO ", ...); "OFF  " out of range.
    static const char* GetLevelName(int nLevel);

    int GetLevel() const { return m_nLevel; }
    int GetPosition() const { return m_nPosition; }
    CString GetLogFile();
    // Lines queued and not yet taken by the writer.
    int GetQueuedCount();
    // The uploader's writer ends at once when stopped and drops what is still queued; the
    // terminal's (the default) writes it first.
    void SetDrainOnStop(BOOL bDrain) { m_bDrainOnStop = bDrain ? 1 : 0; }

protected:
    CDebugger();
    UINT Run() override;

private:
    struct Record
    {
        SYSTEMTIME time;
        std::string text;
    };

    void Configure(const CString& strIniFile);
    BOOL IsLevelOn(int nLevel) const;
    int QueueLine(int nLevel, const std::string& text);
    // Escapes the text arguments, formats them and queues the line.
    int QueueFormatted(int nLevel, const char* pszFormat, pelvar::PrintfArg* argv, size_t count);
    // Writes everything queued so far; the writer's own file state is passed in.
    void WriteQueued(CFile& file, SYSTEMTIME& timeFile, CString& strLogFile, int nPosition);
    static void WriteToFile(CFile& file, SYSTEMTIME& timeFile, CString& strLogFile,
                            const Record& record);

    CMyMutex m_queueLock;
    CString m_strLogFile;
    int m_nLevel;
    int m_nPosition;
    CString m_strSrcFile;
    int m_nSrcLine;
    SYSTEMTIME m_timeFile;
    std::vector<std::unique_ptr<Record>> m_arrQueue;
    std::atomic<int> m_bDrainOnStop{1};
    // Set when a line is queued; the writer waits on it and on the stop event (auto-reset).
    HANDLE m_hQueueEvent;
};
