#pragma once
// SkinPack: a skin template's pack file "<template>.skn" in the program's "Skin" folder, and
// its unpacking into the folder of the same name beside it, where the resource manager and the
// skin readers find the files. The folder stands in "Skin" only while its template is in use:
// before another pack is unpacked and at shut-down it leaves. A folder that an unpacking
// without complaint wrote, still unchanged, is moved aside into "Skin\.kept" with a record of
// its pack and files, and taken back instead of unpacking again while the pack stays the same
// file, unchanged (a skin switch and the start-up then write nothing); any other is removed.
// The pack format is in docs/skin.md.
#include "platform/win/base/String.h"

#include <functional>

class SkinPack
{
public:
    // The result of Unpack when the pack cannot be opened.
    static constexpr const char* kMissingPack = "skn文件路径错误";

    // Unpacks "<strBasePath>.<strExtension>" into the folder strBasePath (the program folder,
    // "Skin" and the template name), first putting aside or removing the folder unpacked
    // before. The template's kept folder, or a folder left in place by a run that did not end,
    // is used as it stands when it matches its record and the pack. Returns the
    // folder of the last entry, or kMissingPack when the pack cannot be opened (an earlier
    // run's folder, if any, is then used as it stands). Entries that would land outside the
    // template folder are skipped, and a cut entry ends the unpacking, each with a warning.
    static CString Unpack(const CString& strBasePath, const CString& strExtension);

    // Deletes the files of a folder (given with a trailing separator), recursively, then the
    // folder. Files whose path holds ".skn" stay, and with them their folders.
    static void Remove(const CString& strFolder);

    // The folder unpacked last, with a trailing backslash; empty before the first Unpack.
    static CString GetUnpackedFolder();
    // Puts aside or removes the folder unpacked last, if any, and forgets it (shut-down).
    static void RemoveUnpacked();

    // The template to unpack for the "SkinTemplate" setting: the setting itself when it is a
    // plain folder name, else "blue" (a name with a separator or ".." would reach outside
    // "Skin", and the resource manager refuses it anyway).
    static CString ChooseTemplate(const CString& strSetting);

    // Where warnings go besides the program's log (tests); an empty function stops it.
    static void SetWarningSink(std::function<void(const char*)> sink);
};
