#pragma once
// The field vocabulary: every quote value that a grid column, a panel row, a tip or a sort
// order can show is addressed by a signed 16-bit field id. CGoods::GetValue turns an id into
// a number for one goods; the functions here give an id's column title, its display kind
// (which selects the text format and drawing) and its value as a real number.
//
// Scales: prices are integers x 1000 (index futures x 10), volumes in shares (contracts for
// futures), amounts in the value unit, percentages in hundredths of a percent unless an id
// says otherwise.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

enum EFieldID
{
    // 32-bit quote fields stored in the goods record.
    FIELD_PRECLOSE = 0,
    FIELD_OPEN = 1,
    FIELD_HIGH = 2,
    FIELD_LOW = 3,
    FIELD_LAST = 4,
    FIELD_TRADECOUNT = 5,
    FIELD_AVGBIDPRICE = 6,
    FIELD_AVGASKPRICE = 7,
    FIELD_LIMITUP = 8, // the stored 999999990 means none and reads as 0
    FIELD_LIMITDOWN = 9,
    FIELD_CLOSE2 = 10,    // close of the day before the previous one
    FIELD_CLOSEWEEK = 11, // close a week back
    FIELD_CLOSE5 = 12,    // close five trading days back
    FIELD_STRENGTH = 13,  // signed
    FIELD_EARLIERPRICE = 14,
    FIELD_NOMINALPRICE = 15,
    FIELD_SETTLE = 16,
    FIELD_PRESETTLE = 17,

    // The twenty price slots of the order book, from the highest price down: ask level 10 ..
    // ask level 1, bid level 1 .. bid level 10.
    FIELD_BOOKPRICE_FIRST = 101,
    FIELD_ASKPRICE1 = 110,
    FIELD_BIDPRICE1 = 111,
    FIELD_BOOKPRICE_LAST = 120,

    // 64-bit quantities.
    FIELD_VOLUME = 500,
    FIELD_AMOUNT = 501,
    FIELD_TOTALBIDVOLUME = 502,
    FIELD_TOTALASKVOLUME = 503,
    FIELD_TOTALSHARES = 504,
    FIELD_FLOATSHARES = 505, // falls back on the fundamentals when not stored
    FIELD_INNERVOLUME = 506,
    FIELD_CURVOLUME = 507,
    FIELD_VOLUME4 = 508,    // volume of the four trading days before today
    FIELD_AVGVOLUME5 = 509, // five-day average daily volume, in hands
    FIELD_MAINNET4 = 510,   // main-force net buy of the four days before today
    FIELD_OPENINTEREST = 511,
    FIELD_CUROICHANGE = 512,
    FIELD_DAYOICHANGE = 513,
    FIELD_BLOCKSAMPLES = 520,
    FIELD_BLOCKAVGPRICE = 521,
    FIELD_BLOCKAVGSHARES = 522,
    FIELD_BLOCKMARKETVALUE = 523,
    FIELD_BLOCKSHARE = 524,
    FIELD_BLOCKPE = 525,
    FIELD_RANK = 526,

    // The twenty volume slots of the order book, in the order of the price slots.
    FIELD_BOOKVOLUME_FIRST = 601,
    FIELD_ASKVOLUME1 = 610,
    FIELD_BIDVOLUME1 = 611,
    FIELD_BOOKVOLUME_LAST = 620,

    // Texts.
    FIELD_NAME = -1,
    FIELD_CODE = -2,
    FIELD_ENGLISHNAME = -701,
    FIELD_PREFIX = -702,
    FIELD_TRADESTATE = -703,
    FIELD_INDUSTRY = -704,
    FIELD_TRADENATURE = -705, // futures: opening or closing, long or short

    // Values computed from several stored fields.
    FIELD_AVGPRICE = -101,
    FIELD_DIRECTION = -102, // side that started the last trade: > 0 buyer, < 0 seller
    FIELD_CHANGE = -120,
    FIELD_SPEEDCHANGE = -121,
    FIELD_BASIS = -122,
    FIELD_CHANGEPCT = -140,
    FIELD_SPEED = -141,
    FIELD_CHANGE5 = -142,
    FIELD_CHANGEWEEK = -143,
    FIELD_CHANGEPREV = -144,
    FIELD_AMPLITUDE = -145,
    FIELD_CHANGE10 = -146,
    FIELD_CHANGE20 = -147,
    FIELD_ADDDAYS5 = -148,
    FIELD_ADDDAYS10 = -149,
    FIELD_ADDDAYS20 = -150,
    FIELD_BASISPCT = -151,
    FIELD_MAINSTREAK = -152,
    FIELD_TRADELINE = -153,
    FIELD_VOLUMERATIO = -160,
    FIELD_PE = -161,
    FIELD_TURNOVER = -162,
    FIELD_TURNOVER5 = -163,
    FIELD_PB = -164,
    FIELD_MAINNET = -165,
    FIELD_MAINNET5 = -166,
    FIELD_BIGORDERRATIO = -167,
    FIELD_ORDERRATIO = -180,
    FIELD_RISECOUNT = -201,
    FIELD_FALLCOUNT = -202,
    FIELD_FLATCOUNT = -203,
    FIELD_RISEFALLCOUNT = -204,
    FIELD_EPS = -301,
    FIELD_RESERVEPS = -302,
    FIELD_NAPS = -303,
    FIELD_OUTERVOLUME = -500,
    FIELD_VOLUMEPERTRADE = -501,
    FIELD_ORDERDIFF = -502,
    FIELD_MARKETVALUE = -601,
    FIELD_FLOATVALUE = -602,

    // Diagnosis scores (x 100) and the grade.
    FIELD_SCORE_FIRST = -8000, // company operation
    FIELD_SCORE_NEWS = -8001,
    FIELD_SCORE_INDUSTRY = -8002,
    FIELD_SCORE_MAINFORCE = -8003,
    FIELD_SCORE_OVERALL = -8004,
    FIELD_SCORE_QUALITY = -8005,
    FIELD_SCORE_TREND = -8006,
    FIELD_SCORE_LAST = -8007, // industry trend
    FIELD_GRADE = -8008,

    // Column titles without a value.
    FIELD_NOTES = -9995,
    FIELD_ALARM = -9997,

    // Fundamentals: the 38 finance items, the record's goods id and its report date.
    FIELD_FINANCE_FIRST = 1000,
    FIELD_FINANCE_LAST = 1037,
    FIELD_JBM_GOODSID = 1102,
    FIELD_JBM_DATE = 1103,
};

// Column title of a field; empty for an id without one.
CString GetFieldName(int nFieldID);

// Display kind of a field, which selects its text format and drawing.
WORD GetFieldFormatType(int nFieldID);

// A field value as a real number: prices divided by the goods' price divisor, percentages
// and ratios in hundredths divided by 100, everything else unchanged.
double FieldValueToDouble(int nFieldID, DWORD dwGoodsID, INT64 nValue);
