#pragma once
// The help prompt file: named help texts (a title and a content) for the tip bubbles, kept in
// "help\prompt.xml" of the program folder and read from its signed twin (core/base/SignedXml.h).
// The file is UTF-8:
//
//   <prompt>
//     <tip name="市盈率"><parameters><title>...</title><content>...</content></parameters></tip>
//   </prompt>
#include "platform/win/base/String.h"

// The prompt file of the program folder.
CString GetPromptFilePath();

// Finds the first "tip" whose name equals strName with every blank removed ("市 盈 率" finds
// "市盈率"; names compare case-sensitively) and gives its title and content as ANSI text.
// TRUE when that tip has a title or a content; FALSE (both outputs empty) when the file cannot
// be loaded, has no such tip, or the tip's texts are empty or too long for a bubble (over 256
// bytes of title or 4096 of content). A damaged file is handled as the
// signed loader handles it: reported, and the program asked to shut down.
BOOL ReadPromptEntry(const CString& strName, const CString& strPath, CString& strTitle,
                     CString& strContent);
