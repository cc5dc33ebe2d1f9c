#pragma once
// The origin check of an update package. The package's digest comes in the same stream as the
// package, so it only proves that the bytes arrived whole; who made them is proved by an
// Ed25519 signature of the publisher's key, carried in a trailer at the package's end:
//
//   payload            n bytes (what the updater runs)
//   signature          s bytes, Ed25519 over the payload
//   u32 s              little-endian, 64
//   magic              8 bytes "PELVSIG1"
//
// The signed package travels and is stored whole, so the update file itself carries its
// signature and can be checked again at any time (docs/protocol.md).
//
// The public key is a setting: the PEM file "UpdateKey.pem" in the program folder, which the
// program folder ships; without that file the built-in key below (the same key) is used.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

// The trailer's parts.
inline constexpr char kUpdateSignatureMagic[] = "PELVSIG1"; // 8 bytes, no terminator
inline constexpr DWORD kUpdateSignatureMagicSize = 8;
inline constexpr DWORD kUpdateSignatureSize = 64;
inline constexpr DWORD kUpdateTrailerSize = kUpdateSignatureSize + 4 + kUpdateSignatureMagicSize;

// The update key the program ships (PEM text of an Ed25519 public key).
extern const char kDefaultUpdateKeyPem[];

enum class UpdateSignature
{
    Good,
    Missing,   // no trailer at the end
    Malformed, // a trailer with a signature of the wrong length, or no payload before it
    Wrong,     // the signature does not belong to this payload under the update key
    NoKey,     // the key file cannot be read as an Ed25519 public key: nothing passes
};

// Checks a signed package against the update key; reads the key file each time.
UpdateSignature VerifyUpdatePackage(const BYTE* pData, DWORD dwLength);
// The same against a given PEM public key.
UpdateSignature VerifyUpdatePackage(const BYTE* pData, DWORD dwLength, const CString& strKeyPem);
// The PEM text of the update key: the key file's when it exists, else the built-in one; FALSE
// when the file exists and cannot be read.
BOOL LoadUpdateKey(CString& strKeyPem);
// A short English reason for the log.
LPCSTR DescribeUpdateSignature(UpdateSignature result);
// The payload's length of a package whose check passed (the package less its trailer).
inline DWORD UpdatePayloadLength(DWORD dwLength)
{
    return dwLength > kUpdateTrailerSize ? dwLength - kUpdateTrailerSize : 0;
}
