// The diagnosis document store (CInfoFile): opening a store of 2,000 documents, which reads and
// checks every entry's digest, and ReadStrings of 100 keys, what the doctor page's first paint
// waits for; each beside one fread of the same bytes as a whole file (the store file itself,
// and a plain file of the 100 entries' stored bytes).
//
// The documents are JSON texts of 600 to 6,000 bytes (the size of the real ones) of 400 goods
// and five types each, in a program folder of its own under the temporary folder.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "core/diagnosis/InfoFile.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/wqc/Buffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int kDocuments = 2000;
constexpr int kTypesPerGoods = 5;
constexpr int kReadKeys = 100;

const benchsupport::ProgramFolder& InfoFileFolder()
{
    static const benchsupport::ProgramFolder folder("infofile", {"L2Data"});
    return folder;
}

struct BenchDocument
{
    CNewsIndex key;
    std::vector<BYTE> bytes;
};

// Document i: goods 600000 + i / 5, types 10000 to 50000, a text of its own length.
BenchDocument MakeBenchDocument(int i)
{
    std::string text = "{\"root\":[{\"top\":[{\"data\":[{\"info\":\"";
    const size_t length = 600 + static_cast<size_t>(i) * 2654435761u % 5400;
    while (text.size() < length)
        text += "公司经营稳健，主营业务突出；";
    text += "\"}]}]}]}";
    CBuffer form(4096, TRUE);
    form.WriteStringLong(CString(text.c_str()));
    BenchDocument doc;
    doc.key.nGoodsID = 600000 + i / kTypesPerGoods;
    doc.key.nType = 10000 * (1 + i % kTypesPerGoods);
    doc.key.nLength = form.GetBufferLen();
    doc.bytes.assign(form.GetBuffer(), form.GetBuffer() + form.GetBufferLen());
    CMD5Coder::EncodeMD5Raw(doc.bytes.data(), doc.bytes.size(), doc.key.digest);
    return doc;
}

struct StoreFiles
{
    std::string strStore;   // the store of 2,000 documents
    std::string strEntries; // the stored bytes of the 100 keys read, one after the other
    CSortArray<CNewsIndex> keys;
    size_t nEntryBytes = 0;
};

const StoreFiles& GetStoreFiles()
{
    static const StoreFiles files = []
    {
        StoreFiles f;
        f.strStore = InfoFileFolder().File("L2Data/DoctorInfo.dat");
        f.strEntries = InfoFileFolder().File("L2Data/Entries.raw");
        CInfoFile& store = CInfoFile::GetInstance();
        if (store.Open(f.strStore.c_str()) != 0)
            return f;
        std::vector<BYTE> entries;
        for (int i = 0; i < kDocuments; ++i)
        {
            const BenchDocument doc = MakeBenchDocument(i);
            if (store.Write(doc.key, doc.bytes.data()) != 0)
                return StoreFiles();
            // Every 20th document: the keys a page asks for, spread over the file.
            if (i % (kDocuments / kReadKeys) == 0)
            {
                CNewsIndex key;
                key.nGoodsID = doc.key.nGoodsID;
                key.nType = doc.key.nType;
                f.keys.Add(key);
                BYTE head[CNewsIndex::kSize];
                doc.key.ToBytes(head);
                entries.insert(entries.end(), head, head + sizeof(head));
                entries.insert(entries.end(), doc.bytes.begin(), doc.bytes.end());
            }
        }
        store.Close();
        f.nEntryBytes = entries.size();
        FILE* fp = fopen(f.strEntries.c_str(), "wb");
        if (fp != nullptr)
        {
            fwrite(entries.data(), 1, entries.size(), fp);
            fclose(fp);
        }
        return f;
    }();
    return files;
}

// One fread of a whole file: the reference.
void ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes)
{
    FILE* fp = fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return;
    benchmark::DoNotOptimize(fread(bytes.data(), 1, bytes.size(), fp));
    fclose(fp);
}

void BM_OpenStoreOf2000Documents(benchmark::State& state)
{
    const StoreFiles& files = GetStoreFiles();
    if (files.keys.GetSize() != kReadKeys)
        return state.SkipWithError("the store was not written");
    std::vector<BYTE> bytes(std::filesystem::file_size(files.strStore));
    CInfoFile& store = CInfoFile::GetInstance();
    bool bFailed = false;
    benchref::RunBeside(
        state,
        [&]
        {
            bFailed |=
                store.Open(files.strStore.c_str()) != 0 || store.GetEntryCount() != kDocuments;
            store.Close();
        },
        kDocuments, [&] { ReadWholeFile(files.strStore, bytes); }, kDocuments);
    if (bFailed)
        return state.SkipWithError("the store did not open with its documents");
    state.SetItemsProcessed(state.iterations() * kDocuments);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_OpenStoreOf2000Documents)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReadStringsOf100Keys(benchmark::State& state)
{
    const StoreFiles& files = GetStoreFiles();
    if (files.keys.GetSize() != kReadKeys)
        return state.SkipWithError("the store was not written");
    CInfoFile& store = CInfoFile::GetInstance();
    if (store.Open(files.strStore.c_str()) != 0)
        return state.SkipWithError("the store did not open");
    std::vector<BYTE> bytes(files.nEntryBytes);
    CSortArray<CNewsIndex> keys = files.keys;
    bool bFailed = false;
    benchref::RunBeside(
        state,
        [&]
        {
            CStringArray texts;
            CSortArray<CNewsIndex> found;
            bFailed |= store.ReadStrings(texts, found, keys) != 0 || texts.GetSize() != kReadKeys;
        },
        kReadKeys, [&] { ReadWholeFile(files.strEntries, bytes); }, kReadKeys);
    store.Close();
    if (bFailed)
        return state.SkipWithError("ReadStrings did not give every text");
    state.SetItemsProcessed(state.iterations() * kReadKeys);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadStringsOf100Keys)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
