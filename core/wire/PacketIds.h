#pragma once
// Packet ids of the binary quote protocol: every request kind of the program, answered by
// replies with the same id (the head is in docs/protocol.md).
#include "platform/win/base/WinDef.h"

enum : WORD
{
    // Requests of their own classes.
    PACKET_CLOCK = 21103,         // CDS_ClockData: server date and time, one reply per send
    PACKET_VALUEDATA = 21239,     // CDS_ValueData: goods-id list, pushed until cancelled
    PACKET_GOODSTABLE = 21301,    // CDS_GoodsTableData: chunks of the packed goods list
    PACKET_FHSP = 21420,          // CDS_FHSPData family: type byte and local version pair
    PACKET_LOGIN = 21603,         // CDS_LoginData: data-server login
    PACKET_GRID = 23239,          // CDS_GridData, CDS_XGGridData, CDS_DoctorSynGroupData
    PACKET_MULTIGRID = 25101,     // CDS_MultiGridData
    PACKET_CHECKUPDATE = 25803,   // CDS_CheckUpdateData
    PACKET_UPDATE = 26601,        // CDS_UpdateData: chunks of the update file
    PACKET_GROUPRELATE = 27305,   // CDS_GroupRelateData
    PACKET_L2LBLOGIN = 30103,     // CDS_L2LBLoginData: load-balance login
    PACKET_L2LBTESTSPEED = 30201, // CDS_L2LBTestSpeedData: speed test
    PACKET_DOCTORSCORES = 31801,  // CDS_DoctorScoresData
    PACKET_DOCTORINFO = 31901,    // CDS_DoctorInfoData
    PACKET_DOCTORHQ = 33001,      // CDS_DoctorHQData
    PACKET_XUANGUDATA = 34001,    // CDS_XuanGuStockDistributionData: screening histograms
    PACKET_DOCTOR = 35001,        // CDS_DoctorData

    // Data series, sent through CDS_NetworkDataProxy.
    PACKET_TRADE = 22029,       // level-2 trades
    PACKET_BARGAIN = 22229,     // ticks
    PACKET_PV = 22329,          // price-volume table
    PACKET_QUEUEMATRIX = 22429, // order-queue matrix
    PACKET_MINUTE = 22829,      // today's minutes
    PACKET_ORDER = 23129,       // level-2 orders
    PACKET_HISMIN = 26129,      // minutes of one past day
    PACKET_MULTIHISMIN = 26229, // minutes of several past days
    PACKET_DAY = 26801,         // bars
};
