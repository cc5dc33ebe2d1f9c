#pragma once
// Signed XML data files. The program reads and writes the ".xdat" twin of an XML file, whose
// XML declaration carries in its attribute "key" the MD5 of the text signed with a signing
// word and the program's module name. The signature catches damaged and hand-edited files;
// it is no protection against anyone who has the program (see docs/xdat.md).
#include "platform/win/base/String.h"

#include <tinyxml.h>

// The signing word when the settings give none.
#define XDAT_DEFAULT_SIGNING_WORD "Pelvar"

// The twin of a path: a path of 5 or more characters ending in ".xml" (any case) becomes the
// path with ".xdat" instead; any other non-empty path is its own twin; empty for empty.
CString GetXdatPath(const CString& strPath);

// The signing word (a setting, XDAT_DEFAULT_SIGNING_WORD by default) and the module name
// (the running program's file name without folder, extension and a trailing "_d"; computed
// once). Both may be set: the start-up sets the word from the settings, the signing tool
// sets both for the program it signs for.
CString GetXdatSigningWord();
void SetXdatSigningWord(const CString& strWord);
CString GetXdatModuleName();
void SetXdatModuleName(const CString& strModule);

// The text operations under the file operations.
// The signature (32 lower-case hexadecimal digits) of a signed or unsigned text.
CString ComputeXdatSignature(const CString& strText);
// The text with its signature set in the declaration (a declaration is added when missing).
CString SignXdatText(const CString& strText);
// Whether the text carries a key attribute equal (ignoring case) to its signature.
bool VerifyXdatText(const CString& strText);

// Sign or verify one file in place; true when it succeeded.
bool SignXdatFile(const CString& strPath);
bool VerifyXdatFile(const CString& strPath);

// Loads the document from the twin of the path when the twin's signature is right. A missing
// twin beside an existing plain file is reported to the user (an error message box); a damaged
// twin is reported the same way and then the program is asked to shut down normally (the quit
// message ends its message loop, so its exit processing saves everything) while the caller
// gets false and goes on without the data. TinyXML is used as is, so this is
// a function taking the document rather than a method of it.
bool LoadSignedXml(TiXmlDocument& document, const CString& strPath,
                   TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Writes the document to the twin of the path and signs it; true when it was written.
bool SaveSignedXml(const CString& strPath, const TiXmlDocument& document);
