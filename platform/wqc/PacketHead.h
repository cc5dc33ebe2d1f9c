#pragma once
// The 16-byte packet head of the binary quote protocol (docs/protocol.md). Shared by the
// connection and by the test server so that both ends agree on one definition.
#include "platform/win/base/WinDef.h"

namespace wqc
{

constexpr UINT kHeadSize = 16;
constexpr WORD kHeadMagic = 0x5055;
constexpr WORD kHeadCheckSeed = 0xA55A;
// Message the connection posts to the main window when the server ends the session (wParam:
// the reason byte; 2 = the account logged in on another computer).
constexpr UINT kKickOutMessage = 42767;

// Largest body a receiver accepts; a head announcing more closes the connection.
constexpr DWORD kMaxBodyLength = 64u * 1024u * 1024u;

enum : WORD
{
    kHeadFlagReply = 0x0001,  // sent by the server for the request with this tag
    kHeadFlagCancel = 0x0002, // sent by the client: the request with this tag is over
    kHeadFlagPing = 0x0004,   // keep-alive on packet id 0, answered with REPLY | PING
    kHeadFlagKick = 0x0008,   // sent by the server on packet id 0: the session is ended
};

struct PacketHead
{
    WORD packetId = 0;
    DWORD bodyLength = 0;
    DWORD tag = 0;
    WORD flags = 0;
};

enum class HeadError
{
    None,
    BadMagic,
    BadCheck,
    TooLong,
};

// Writes the 16 bytes of a head, check included.
void EncodeHead(BYTE out[kHeadSize], const PacketHead& head);
// Reads a head; anything but HeadError::None means the stream cannot be trusted.
HeadError DecodeHead(const BYTE in[kHeadSize], PacketHead& head);
const char* HeadErrorText(HeadError error);

} // namespace wqc
