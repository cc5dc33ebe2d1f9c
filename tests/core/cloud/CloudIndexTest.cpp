/*
 * Runs an index-based cloud client against a fake portal and a scratch user folder, and compares
 * portal values, request names and local files with expected texts. A test seeds the portal with
 * SetPortalValue and the disk with WriteLocal, lets the client download or put, pumps events until
 * its counters move, then checks both sides. The index lists each record with a digest, and most
 * cases turn on how the client acts when index, record files and cloud disagree. IndexText and
 * MakeRecord build the expected bytes without the client's own writer, so a change of the stored
 * format shows up here. Faults and seeded files have to be in place before the request that should
 * meet them.
 */
#include "tests/core/cloud/CloudTestSupport.h"

#include "core/text/Checksum.h"
#include "tests/support/DamagedFiles.h"

#include <algorithm>
#include <chrono>

namespace
{

using cloudtest::CloudTest;
using cloudtest::IndexClient;
using cloudtest::kToken;
using cloudtest::kUid;

// Kept an aggregate so that tests can list entries as {{"a", "d1"}}. The order in the vector is
// the order in the text.
struct IndexEntry
{
    std::string name;
    std::string digest;
};

// The index text, written out here as the stores keep it.
std::string IndexText(const std::vector<IndexEntry>& entries)
{
    // No entries give an empty text, not a dtidx frame with nothing between its brackets.
    if (entries.empty())
        return "";
    std::string text = "{\"dtidx\":[\r\n";
    // The separator goes before each entry except the first. One entry therefore has no comma, and
    // two are joined by a comma and a line break.
    for (size_t i = 0; i < entries.size(); ++i)
        text += (i ? ",\r\n" : "") + std::string("{\"dtsi\":\"") + entries[i].name +
                "\",\"m5\":\"" + entries[i].digest + "\"}";
    return text + "\r\n]}\r\n";
}

// The text is the whole file or portal value, while the digest covers only its data array. Tests
// put the digest into an index and the text beside it.
struct Record
{
    std::string text;
    std::string digest;
};

// A record text of item texts, written out here.
Record MakeRecord(const std::string& name, const std::vector<std::string>& items)
{
    // The brackets and line breaks belong to the digested text, so they must match the client's
    // output byte for byte or every digest comparison here fails.
    std::string data = "[\r\n";
    for (size_t i = 0; i < items.size(); ++i)
        data += (i ? ",\r\n" : "") + items[i];
    data += "\r\n]";
    // The digest is taken before the frame is added, so the name does not enter it: two records
    // with equal items share a digest under different names.
    const std::string digest = GetMD5Hex(data.c_str()).GetString();
    // The name is pasted in without escaping. A caller whose name holds backslashes must pass it
    // already escaped for JSON.
    return {"{\"dtsi\":\"" + name + "\",\"m5\":\"" + digest + "\",\"dat\":" + data + "}\r\n",
            digest};
}

// Adds index helpers to the shared cloud fixture. Seeding a record and seeding an index are
// separate steps, so that a test can make the two contradict each other.
class CloudIndexTest : public CloudTest
{
protected:
    // With TRUE the client works on the local folder alone; tests of file formats, merging and
    // walks use that to stay free of portal traffic.
    std::unique_ptr<IndexClient> MakeClient(BOOL bLocalOnly = FALSE)
    {
        return std::make_unique<IndexClient>(kUid, bLocalOnly, kToken, Root());
    }
    // An empty request text starts a download: the index first, then the records it calls for. The
    // counter is read before sending, so a completion during the send counts too. A failing ASSERT
    // here ends only this helper, and the test body goes on.
    void Download(IndexClient& client)
    {
        const int nBefore = client.downloads;
        CCloudRequest request;
        client.SendRequest("", request);
        ASSERT_TRUE(wqc::PumpUntil([&] { return client.downloads > nBefore; }));
    }
    // Puts and waits until the upload sequence (if any) is over.
    void PutAndWait(IndexClient& client, const std::string& name,
                    const std::vector<std::string>& items)
    {
        // Taken before Put for the same reason as in Download: the wait looks for one more finish
        // than there was, so earlier puts on the same client do not satisfy it.
        const int nBefore = client.finished;
        ASSERT_TRUE(client.Put(name, items));
        ASSERT_TRUE(wqc::PumpUntil([&] { return client.finished > nBefore; }));
        // The last step finishes the request: nothing may still be under way.
        wqc::PumpUntil([&] { return client.GetPendingRequests().empty(); });
    }
    // Sets the record's value only. The cloud index stays as it was, and the test must set it to
    // make a download look at the record.
    void SetCloudRecord(const std::string& name, const Record& record)
    {
        SetPortalValue("dt", name, record.text);
    }
    // Writes the file without touching dtidx.json, which lets a test have a file without an entry
    // or an entry with an outdated digest.
    void WriteLocalRecord(const std::string& name, const Record& record)
    {
        WriteLocal("DrawTool/" + name + ".json", record.text);
    }
};

// UpdateLocalIndex returns whether the index changed. An empty digest removes the entry, and
// removing the last entry removes the file.
TEST_F(CloudIndexTest, IndexTextIsWrittenByteExactAndEmptiedByRemovals)
{
    auto client = MakeClient(TRUE);
    EXPECT_TRUE(client->UpdateLocalIndex("a", "d1"));
    EXPECT_TRUE(client->UpdateLocalIndex("b", "d2"));
    // The same name with the same digest is no change, hence FALSE.
    EXPECT_FALSE(client->UpdateLocalIndex("a", "d1"));
    // Spelled out by hand instead of through IndexText, so that the exact bytes are fixed once
    // without relying on the helper.
    EXPECT_EQ("{\"dtidx\":[\r\n{\"dtsi\":\"a\",\"m5\":\"d1\"},\r\n{\"dtsi\":\"b\",\"m5\":\"d2\"}"
              "\r\n]}\r\n",
              ReadLocal("DrawTool/dtidx.json"));
    // A new digest replaces the old one in place: "a" stays ahead of "b" and does not move to the
    // end.
    EXPECT_TRUE(client->UpdateLocalIndex("a", "d3"));
    EXPECT_EQ(IndexText({{"a", "d3"}, {"b", "d2"}}), ReadLocal("DrawTool/dtidx.json"));
    EXPECT_TRUE(client->UpdateLocalIndex("a", ""));
    EXPECT_TRUE(client->UpdateLocalIndex("b", ""));
    EXPECT_FALSE(LocalExists("DrawTool/dtidx.json"));
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(CloudIndexTest, RecordTextIsThePrintfFormWithTheDataDigest)
{
    auto client = MakeClient(TRUE);
    // Three forms of item: a whole object, a member without braces, which gets them added, and an
    // empty text, which is dropped. Two items are left in the expected record.
    ASSERT_TRUE(client->Put("600000", {"{\"dt\":\"k1\"}", "\"dt\":\"k2\"", ""}));
    const Record expected = MakeRecord("600000", {"{\"dt\":\"k1\"}", "{\"dt\":\"k2\"}"});
    EXPECT_EQ(expected.text, ReadLocal("DrawTool/600000.json"));
    EXPECT_EQ(IndexText({{"600000", expected.digest}}), ReadLocal("DrawTool/dtidx.json"));
    // One letter case for every digest.
    EXPECT_EQ(expected.digest.end(), std::find_if(expected.digest.begin(), expected.digest.end(),
                                                  [](char c) { return c >= 'A' && c <= 'F'; }));
}

// A record is read when its digest differs from the local index or its file is missing. Here "a"
// matches on both counts and is skipped, while "c" matches by digest but has no file and is read.
TEST_F(CloudIndexTest, DownloadFetchesOnlyChangedOrMissingRecords)
{
    const Record a = MakeRecord("a", {"{\"dt\":\"1\"}"});
    const Record bOld = MakeRecord("b", {"{\"dt\":\"old\"}"});
    const Record bNew = MakeRecord("b", {"{\"dt\":\"new\"}"});
    const Record c = MakeRecord("c", {"{\"dt\":\"3\"}"});
    const Record d = MakeRecord("d", {"{\"dt\":\"4\"}"});
    const Record e = MakeRecord("e", {"{\"dt\":\"5\"}"});
    const Record f = MakeRecord("f", {"{\"dt\":\"6\"}"});
    const Record g = MakeRecord("g", {"{\"dt\":\"7\"}"});
    // Local: a current, b old, c in the index without its file, e gone from the cloud.
    WriteLocalRecord("a", a);
    WriteLocalRecord("b", bOld);
    WriteLocalRecord("e", e);
    WriteLocal("DrawTool/dtidx.json",
               IndexText({{"a", a.digest}, {"b", bOld.digest}, {"c", c.digest}, {"e", e.digest}}));
    // Cloud: f's value names another record, g's has no digest: both are ignored.
    const std::string cloudIndex = IndexText({{"a", a.digest},
                                              {"b", bNew.digest},
                                              {"c", c.digest},
                                              {"d", d.digest},
                                              {"f", f.digest},
                                              {"g", g.digest}});
    SetPortalValue("dt", "index", cloudIndex);
    // The record text opens with {"dtsi":" which is 9 characters long, so substr(9, 1) is the
    // name. This works only for names of one letter.
    for (const auto* r : {&a, &bNew, &c, &d})
        SetCloudRecord(r->text.substr(9, 1), *r);
    // The item is the same as in f, so the digest agrees with the index and the name alone makes
    // the client drop the value.
    SetCloudRecord("f", MakeRecord("other", {"{\"dt\":\"6\"}"}));
    SetPortalValue("dt", "g", "{\"dtsi\":\"g\",\"dat\":[{\"dt\":\"7\"}]}");

    auto client = MakeClient();
    Download(*client);

    // Reads follow the order of the cloud index. The values of f and g are fetched once each and
    // then ignored, without a second try.
    EXPECT_EQ((std::vector<std::string>{"index", "b", "c", "d", "f", "g"}), ReadNames());
    EXPECT_TRUE(WrittenNames().empty());
    EXPECT_EQ(a.text, ReadLocal("DrawTool/a.json"));
    EXPECT_EQ(bNew.text, ReadLocal("DrawTool/b.json"));
    EXPECT_EQ(c.text, ReadLocal("DrawTool/c.json"));
    EXPECT_EQ(d.text, ReadLocal("DrawTool/d.json"));
    // A local record that the cloud index no longer lists is deleted.
    EXPECT_FALSE(LocalExists("DrawTool/e.json"));
    EXPECT_FALSE(LocalExists("DrawTool/f.json"));
    EXPECT_FALSE(LocalExists("DrawTool/g.json"));
    // The cloud index is taken over whole, with the entries of f and g although they have no file.
    // Such an entry is in the state that "c" was in above, where the missing file led to a read.
    EXPECT_EQ(cloudIndex, ReadLocal("DrawTool/dtidx.json"));
    // One download is reported for the whole sequence, not one for each record.
    EXPECT_EQ(1, client->downloads);
    EXPECT_TRUE(client->GetPendingRequests().empty());
}

// A record that the index lists but whose value is empty counts as deleted. The client drops the
// local file and clears the key in the cloud.
TEST_F(CloudIndexTest, EmptyRecordsInTheCloudAreRemovedAndCleared)
{
    const Record a = MakeRecord("a", {"{\"dt\":\"1\"}"});
    WriteLocalRecord("a", a);
    // These digests match no record here, so both names are due for reading.
    SetPortalValue("dt", "index", IndexText({{"a", "0123"}, {"z", "4567"}}));
    SetPortalValue("dt", "a", "{\"dtsi\":\"a\",\"m5\":\"\",\"dat\":null}");
    auto client = MakeClient();
    Download(*client);
    EXPECT_FALSE(LocalExists("DrawTool/a.json"));
    // "z" had no value at all; both are emptied in the cloud.
    EXPECT_EQ((std::vector<std::string>{"a", "z"}), WrittenNames());
    // Writing an empty value leaves the key without a value in the store.
    EXPECT_FALSE(PortalValue("dt", "a").has_value());
}

// The portal has no index value here, and its answer is a good one with empty data. That is read
// as a cloud without records, unlike a failed or damaged answer, which keeps the local files.
TEST_F(CloudIndexTest, AnEmptyCloudIndexRemovesEveryLocalRecord)
{
    const Record a = MakeRecord("a", {"{\"dt\":\"1\"}"});
    const Record b = MakeRecord("b", {"{\"dt\":\"2\"}"});
    WriteLocalRecord("a", a);
    WriteLocalRecord("b", b);
    WriteLocal("DrawTool/dtidx.json", IndexText({{"a", a.digest}, {"b", b.digest}}));
    auto client = MakeClient();
    Download(*client);
    EXPECT_FALSE(LocalExists("DrawTool/a.json"));
    EXPECT_FALSE(LocalExists("DrawTool/b.json"));
    EXPECT_FALSE(LocalExists("DrawTool/dtidx.json"));
    EXPECT_EQ(std::vector<std::string>{"index"}, ReadNames());
}

// Each fault hits either the index read or, with "@1", the reads after it. In every case the local
// record and index must stay as they were, and the download must still report its end.
TEST_F(CloudIndexTest, FailedReadsKeepLocalRecordsAndStillFinish)
{
    // Below the 900 of the slow fault, so that case runs into the timeout and counts as a failed
    // read.
    IHttpClient::SetTimeout(300);
    const Record a = MakeRecord("a", {"{\"dt\":\"1\"}"});
    const Record aNew = MakeRecord("a", {"{\"dt\":\"2\"}"});
    const std::string localIndex = IndexText({{"a", a.digest}});
    struct Case
    {
        const char* fault;
        // Expected number of reads. A failing index is tried 3 times and nothing follows. With
        // "@1" the index takes 1 read and the record 3, which makes 4.
        size_t sends;
    } cases[] = {{"http500", 3},
                 {"nonjson", 3},
                 {"rtstate:5", 3},
                 {"slow:900", 3},
                 {"empty", 3},
                 {"half", 3},
                 // The index reads, then every read of the record fails.
                 {"nonjson@1", 4},
                 {"empty@1", 4},
                 {"half@1", 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        m_log.clear();
        WriteLocalRecord("a", a);
        WriteLocal("DrawTool/dtidx.json", localIndex);
        // "b" is listed but never read: a fifth read would break the count of 4, so the download
        // stops once "a" is given up.
        SetPortalValue("dt", "index", IndexText({{"a", aNew.digest}, {"b", "99"}}));
        SetCloudRecord("a", aNew);
        SetFault("get", c.fault);
        // The service keeps its request list across the cases, so only the growth is compared.
        const size_t nBefore = ReadNames().size();
        auto client = MakeClient();
        Download(*client);
        EXPECT_EQ(a.text, ReadLocal("DrawTool/a.json"));
        // The old index has to stay along with the old record. With the new digest stored beside
        // the old file, the next download would take "a" for current.
        EXPECT_EQ(localIndex, ReadLocal("DrawTool/dtidx.json"));
        EXPECT_EQ(1, client->downloads);
        EXPECT_EQ(nBefore + c.sends, ReadNames().size());
        EXPECT_TRUE(WrittenNames().empty());
        ExpectNoTokenInLog();
        // The fault holds through all tries of a read and does not run out, so it is removed
        // before the next case begins.
        m_service.Store().Erase(testkit::CloudFaultKey("get"));
    }
}

// The record goes first so that the cloud index does not name a digest before the record behind it
// has arrived.
TEST_F(CloudIndexTest, PutRecordUploadsTheRecordBeforeTheIndex)
{
    auto client = MakeClient();
    const std::vector<std::string> items = {"{\"dt\":\"k1\",\"v\":1}"};
    const Record record = MakeRecord("600000", items);
    PutAndWait(*client, "600000", items);
    EXPECT_EQ((std::vector<std::string>{"600000", "index"}), WrittenNames());
    EXPECT_EQ(std::optional<std::string>(record.text), PortalValue("dt", "600000"));
    EXPECT_EQ(std::optional<std::string>(IndexText({{"600000", record.digest}})),
              PortalValue("dt", "index"));

    // The same record again: nothing to send.
    ASSERT_TRUE(client->Put("600000", items));
    // Gives a wrongly started upload the chance to show up before the pending list and the write
    // count are checked.
    wqc::PumpEvents();
    EXPECT_TRUE(client->GetPendingRequests().empty());
    EXPECT_EQ(2u, WrittenNames().size());

    // Back to an earlier state after an upload is still a change for the cloud.
    PutAndWait(*client, "600000", {"{\"dt\":\"k1\",\"v\":2}"});
    PutAndWait(*client, "600000", items);
    EXPECT_EQ(std::optional<std::string>(record.text), PortalValue("dt", "600000"));
    EXPECT_EQ(std::optional<std::string>(IndexText({{"600000", record.digest}})),
              PortalValue("dt", "index"));
}

// When the record cannot be uploaded, the index must not follow it, or other clients would look
// for a digest that the cloud does not hold.
TEST_F(CloudIndexTest, AFailedRecordUploadKeepsTheOldCloudIndexAndWaitsForTheNextSave)
{
    auto client = MakeClient();
    const Record first = MakeRecord("a", {"{\"dt\":\"1\"}"});
    PutAndWait(*client, "a", {"{\"dt\":\"1\"}"});
    const std::string oldIndex = IndexText({{"a", first.digest}});
    ASSERT_EQ(std::optional<std::string>(oldIndex), PortalValue("dt", "index"));

    // Three counted faults use up the three sends of one write, so this record is given up and
    // later writes succeed.
    SetFault("set", "http500*3");
    const Record second = MakeRecord("a", {"{\"dt\":\"2\"}"});
    PutAndWait(*client, "a", {"{\"dt\":\"2\"}"});
    // The first put wrote "a" and "index"; the three tries of the second add "a" three times. No
    // second "index" means that the sequence ended with the record.
    EXPECT_EQ((std::vector<std::string>{"a", "index", "a", "a", "a"}), WrittenNames());
    EXPECT_EQ(std::optional<std::string>(oldIndex), PortalValue("dt", "index"));
    EXPECT_EQ(std::optional<std::string>(first.text), PortalValue("dt", "a"));
    // The record given up stays in the queue, and from there the next save takes it.
    EXPECT_EQ(std::deque<CString>{"a"}, client->GetUploadQueue());
    // The local side is already ahead of the cloud: a failed upload does not undo the save on
    // disk.
    EXPECT_EQ(second.text, ReadLocal("DrawTool/a.json"));

    // The next save takes the waiting record along, then the index.
    const Record other = MakeRecord("b", {"{\"dt\":\"3\"}"});
    // The faults are used up by now. The put of "b" sends the queued "a" first, then "b", and one
    // index that covers both.
    PutAndWait(*client, "b", {"{\"dt\":\"3\"}"});
    EXPECT_EQ((std::vector<std::string>{"a", "index", "a", "a", "a", "a", "b", "index"}),
              WrittenNames());
    EXPECT_EQ(std::optional<std::string>(second.text), PortalValue("dt", "a"));
    EXPECT_EQ(std::optional<std::string>(other.text), PortalValue("dt", "b"));
    EXPECT_EQ(std::optional<std::string>(IndexText({{"a", second.digest}, {"b", other.digest}})),
              PortalValue("dt", "index"));
    EXPECT_TRUE(client->GetUploadQueue().empty());
}

// The samples are a cut-off index, a text that is not JSON, and sound JSON that is not an object.
// None may be treated like an empty index, which would delete the local records.
TEST_F(CloudIndexTest, ADamagedCloudIndexKeepsTheLocalIndexAndRecords)
{
    const Record a = MakeRecord("a", {"{\"dt\":\"1\"}"});
    const std::string localIndex = IndexText({{"a", a.digest}});
    for (const char* damaged : {"{\"dtidx\":[{\"dtsi\":\"a\"", "<html>busy</html>", "[1,2]"})
    {
        SCOPED_TRACE(damaged);
        WriteLocalRecord("a", a);
        WriteLocal("DrawTool/dtidx.json", localIndex);
        SetPortalValue("dt", "index", damaged);
        auto client = MakeClient();
        Download(*client);
        EXPECT_EQ(a.text, ReadLocal("DrawTool/a.json"));
        EXPECT_EQ(localIndex, ReadLocal("DrawTool/dtidx.json"));
        // The damaged value is left in the cloud; a download does not replace or clear it.
        EXPECT_TRUE(WrittenNames().empty());
    }
    // Once the store holds an index again, the download follows it.
    const Record aNew = MakeRecord("a", {"{\"dt\":\"2\"}"});
    SetPortalValue("dt", "index", IndexText({{"a", aNew.digest}}));
    SetCloudRecord("a", aNew);
    auto client = MakeClient();
    Download(*client);
    EXPECT_EQ(aNew.text, ReadLocal("DrawTool/a.json"));
    EXPECT_EQ(IndexText({{"a", aNew.digest}}), ReadLocal("DrawTool/dtidx.json"));
}

// At the last put the local index equals the one downloaded at the start. A client that compared
// only those two would find no difference and send nothing, so the upload in between has to be
// taken into account.
TEST_F(CloudIndexTest, AChangeUndoneAfterADownloadAndAnUploadReachesTheCloud)
{
    const std::vector<std::string> items = {"{\"dt\":\"k1\",\"v\":1}"};
    const Record original = MakeRecord("a", items);
    const std::string originalIndex = IndexText({{"a", original.digest}});
    SetPortalValue("dt", "index", originalIndex);
    SetCloudRecord("a", original);
    auto client = MakeClient();
    Download(*client);
    // The rest of the test has no meaning unless the download really brought the original.
    ASSERT_EQ(original.text, ReadLocal("DrawTool/a.json"));

    PutAndWait(*client, "a", {"{\"dt\":\"k1\",\"v\":2}"});
    ASSERT_EQ(std::optional<std::string>(
                  IndexText({{"a", MakeRecord("a", {"{\"dt\":\"k1\",\"v\":2}"}).digest}})),
              PortalValue("dt", "index"));
    // The user takes the change back: the local index is the downloaded one again, but the
    // cloud now holds the changed record.
    PutAndWait(*client, "a", items);
    EXPECT_EQ(std::optional<std::string>(original.text), PortalValue("dt", "a"));
    EXPECT_EQ(std::optional<std::string>(originalIndex), PortalValue("dt", "index"));
    EXPECT_EQ(originalIndex, ReadLocal("DrawTool/dtidx.json"));
}

// Putting only empty items is how a record is deleted: its file, its index entry and its cloud
// value all go.
TEST_F(CloudIndexTest, AllEmptyItemsDeleteTheRecordEverywhere)
{
    auto client = MakeClient();
    PutAndWait(*client, "a", {"{\"dt\":\"1\"}"});
    PutAndWait(*client, "b", {"{\"dt\":\"2\"}"});
    const Record b = MakeRecord("b", {"{\"dt\":\"2\"}"});
    PutAndWait(*client, "a", {"", ""});
    EXPECT_FALSE(LocalExists("DrawTool/a.json"));
    EXPECT_EQ(IndexText({{"b", b.digest}}), ReadLocal("DrawTool/dtidx.json"));
    const auto names = WrittenNames();
    // Guards the size minus 2 below, which would wrap around on a shorter list.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ("a", names[names.size() - 2]);
    EXPECT_EQ("index", names.back());
    const auto writes = RequestsTo("/RoDuzuzUre/api/SetKeyValueVexo");
    // The write before the last one is the record's own, and its empty value is what deletes it.
    // The index follows without "a".
    EXPECT_EQ("", writes[writes.size() - 2].params.at("value"));
    EXPECT_FALSE(PortalValue("dt", "a").has_value());
    EXPECT_EQ(std::optional<std::string>(IndexText({{"b", b.digest}})), PortalValue("dt", "index"));
}

// Items are matched by their "dt" member. Where own and guest items share a key but differ, both
// are kept with the own one first; where they are equal, one is kept.
TEST_F(CloudIndexTest, MergingWithAnItemKeyKeepsOwnThenTheDifferingGuestItem)
{
    const std::string guestUser = "X_guest";
    IndexClient guest(guestUser.c_str(), TRUE, "", Root(guestUser));
    // Member order and GBK bytes must survive the merge.
    const std::string gbk = "\xd6\xd0\xce\xc4";
    // The last item has no "dt" and is missing from the merged record: with an item key set,
    // keyless items are dropped.
    ASSERT_TRUE(guest.Put("600000",
                          {"{\"v\":\"" + gbk + "\",\"dt\":\"k1\"}", "{\"dt\":\"k2\",\"v\":\"g2\"}",
                           "{\"dt\":\"k3\",\"v\":\"s\"}", "{\"v\":\"no key\"}"}));
    const std::vector<std::string> onlyGuest = {"{\"dt\":\"x\",\"v\":\"" + gbk + "\"}"};
    ASSERT_TRUE(guest.Put("000001", onlyGuest));

    auto own = MakeClient(TRUE);
    ASSERT_TRUE(own->Put("600000", {"{\"dt\":\"k1\",\"v\":\"own\"}", "{\"dt\":\"k3\",\"v\":\"s\"}",
                                    "{\"dt\":\"k9\",\"v\":\"mine\"}"}));
    ASSERT_TRUE(own->MergeRecordsFrom(&guest, 1));

    // Own k1, then the guest's differing k1, the guest's k2, a single k3 as both sides agree, and
    // own k9. The guest's k1 still has "v" ahead of "dt".
    const Record merged = MakeRecord(
        "600000", {"{\"dt\":\"k1\",\"v\":\"own\"}", "{\"v\":\"" + gbk + "\",\"dt\":\"k1\"}",
                   "{\"dt\":\"k2\",\"v\":\"g2\"}", "{\"dt\":\"k3\",\"v\":\"s\"}",
                   "{\"dt\":\"k9\",\"v\":\"mine\"}"});
    EXPECT_EQ(merged.text, ReadLocal("DrawTool/600000.json"));
    EXPECT_EQ(MakeRecord("000001", onlyGuest).text, ReadLocal("DrawTool/000001.json"));
    // The merged record keeps its place in the index, and the record that only the guest had is
    // appended.
    EXPECT_EQ(
        IndexText({{"600000", merged.digest}, {"000001", MakeRecord("000001", onlyGuest).digest}}),
        ReadLocal("DrawTool/dtidx.json"));
    // A missing source is reported as a failure.
    EXPECT_FALSE(own->MergeRecordsFrom(nullptr, 1));
}

TEST_F(CloudIndexTest, MergingWithoutAnItemKeyKeepsTheUnion)
{
    class PlanClient : public IndexClient
    {
    public:
        PlanClient(const CString& u, const CString& root) : IndexClient(u, TRUE, "", root)
        {
            // Without an item key, whole items are compared. These items have no "dt", so with a
            // key they would be dropped like the keyless one in the test above.
            m_strItemKey.Empty();
        }
    };
    PlanClient guest("X_guest", Root("X_guest"));
    PlanClient own(kUid, Root());
    ASSERT_TRUE(guest.Put("1", {"{\"p\":1}", "{\"p\":2}"}));
    ASSERT_TRUE(own.Put("1", {"{\"p\":2}", "{\"p\":3}"}));
    ASSERT_TRUE(own.MergeRecordsFrom(&guest, 1));
    // {"p":2} is on both sides and appears once. The guest's {"p":1} comes ahead of the own
    // {"p":3}.
    EXPECT_EQ(MakeRecord("1", {"{\"p\":1}", "{\"p\":2}", "{\"p\":3}"}).text,
              ReadLocal("DrawTool/1.json"));
}

// Names from a cloud index become file names, so a name with a path in it must be refused before
// it is used for a read or a save.
TEST_F(CloudIndexTest, ACloudIndexNamingParentFoldersWritesNothingOutside)
{
    // The name is escaped for JSON here: the text holds doubled backslashes, which parse to
    // ..\..\x, the key under which the value is stored below.
    const Record evil = MakeRecord("..\\\\..\\\\x", {"{\"dt\":\"1\"}"});
    const Record fine = MakeRecord("ok", {"{\"dt\":\"2\"}"});
    SetPortalValue("dt", "index",
                   IndexText({{"..\\\\..\\\\x", evil.digest}, {"../y", "1"}, {"ok", fine.digest}}));
    SetPortalValue("dt", "..\\..\\x", evil.text);
    SetPortalValue("dt", "../y", fine.text);
    SetCloudRecord("ok", fine);
    auto client = MakeClient();
    Download(*client);
    EXPECT_EQ(fine.text, ReadLocal("DrawTool/ok.json"));
    // Neither bad name is even requested, and the good entry after them is still processed.
    EXPECT_EQ((std::vector<std::string>{"index", "ok"}), ReadNames());
    // Walks the whole application folder, not just the user's own, because a stray file would land
    // further up.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_app.path()))
    {
        const std::string name = entry.path().filename().string();
        // A file name with an "x" would be the stray one; dtidx.json has an x of its own and is
        // let through.
        EXPECT_TRUE(name.find("x") == std::string::npos || name == "pelvar.config" ||
                    name == "dtidx.json")
            << entry.path();
        EXPECT_NE("y.json", name);
    }
    EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(),
                            [](const std::string& line)
                            { return line.find("refused") != std::string::npos; }));
}

// A local-only client still saves records and index in its own folder, but its SendRequest returns
// 0 and no request reaches the service.
TEST_F(CloudIndexTest, GuestClientsStoreLocallyAndSendNothing)
{
    IndexClient guest("X_guest", TRUE, "", Root("X_guest"));
    ASSERT_TRUE(guest.Put("a", {"{\"dt\":\"1\"}"}));
    CCloudRequest request;
    EXPECT_EQ(0, guest.SendRequest("", request));
    wqc::PumpEvents();
    EXPECT_TRUE(m_service.Requests().empty());
    EXPECT_EQ(IndexText({{"a", MakeRecord("a", {"{\"dt\":\"1\"}"}).digest}}),
              ReadLocal("DrawTool/dtidx.json", "X_guest"));
}

// An index that does not parse used to read as "no records": every record beside it dropped out
// of the walks (a plan's alarms) and the next save wrote an index of its own record alone, so
// the others were out of the sync for good. It is kept aside and made again from the records.
TEST_F(CloudIndexTest, ADamagedLocalIndexIsKeptAsideAndRebuiltFromItsRecords)
{
    // Notes the name of each record that the walk visits; returning true lets the walk go on.
    struct Walker : IndexClient
    {
        using IndexClient::IndexClient;
        bool OnLocalRecord(const CString& strName, const Json::Value&, INT_PTR) override
        {
            records.push_back(strName.GetString());
            return true;
        }
        std::vector<std::string> records;
    };
    const Record a = MakeRecord("600000", {"{\"dt\":\"1\"}"});
    const Record b = MakeRecord("600036", {"{\"dt\":\"2\"}", "{\"dt\":\"3\"}"});
    const Record c = MakeRecord("000001", {"{\"dt\":\"4\"}"});
    const std::string sound = IndexText({{"600000", a.digest}, {"600036", b.digest}});
    for (const auto& damage : testsupport::DamagedCopiesOf(sound))
    {
        SCOPED_TRACE(damage.kind);
        // Clears the files of the previous round, above all the ".damaged" copies, which would
        // otherwise meet the checks below.
        std::filesystem::remove_all(RootPath());
        WriteLocalRecord("600000", a);
        WriteLocalRecord("600036", b);
        // A record that does not read either is kept aside and left out.
        WriteLocal("DrawTool/600519.json", "{\"dtsi\":\"600519\",\"m5\":\"0a");
        WriteLocal("DrawTool/dtidx.json", damage.bytes);

        Walker client(kUid, TRUE, "", Root());
        EXPECT_TRUE(client.ForEachLocalRecord(1));
        EXPECT_EQ((std::vector<std::string>{"600000", "600036"}), client.records);
        // The rebuilt index equals the sound one byte for byte, so its digests come out of the
        // record files themselves.
        EXPECT_EQ(sound, ReadLocal("DrawTool/dtidx.json"));
        // Compared inside EXPECT_TRUE, so a failure does not print the raw damaged bytes.
        EXPECT_TRUE(ReadLocal("DrawTool/dtidx.json.damaged") == damage.bytes);
        EXPECT_EQ("{\"dtsi\":\"600519\",\"m5\":\"0a", ReadLocal("DrawTool/600519.json.damaged"));
        EXPECT_FALSE(LocalExists("DrawTool/600519.json"));

        // The next save adds its record to the others.
        ASSERT_TRUE(client.Put("000001", {"{\"dt\":\"4\"}"}));
        // The new record is appended at the end although its name sorts first.
        EXPECT_EQ(IndexText({{"600000", a.digest}, {"600036", b.digest}, {"000001", c.digest}}),
                  ReadLocal("DrawTool/dtidx.json"));
    }
}

// A damaged record with a sound index entry counted as current, so a download never repaired
// it from the cloud's sound copy. It is kept aside and fetched again.
TEST_F(CloudIndexTest, ADamagedRecordIsKeptAsideAndFetchedAgain)
{
    const Record a = MakeRecord("600000", {"{\"dt\":\"1\"}"});
    const Record b = MakeRecord("600036", {"{\"dt\":\"2\"}"});
    // Local and cloud index are the same, so digests alone call for no read. Only looking into the
    // file of 600000 can reveal the damage.
    const std::string index = IndexText({{"600000", a.digest}, {"600036", b.digest}});
    for (const auto& damage : testsupport::DamagedCopiesOf(a.text))
    {
        SCOPED_TRACE(damage.kind);
        std::filesystem::remove_all(RootPath());
        const size_t nReadsBefore = ReadNames().size();
        const size_t nWritesBefore = WrittenNames().size();
        WriteLocal("DrawTool/600000.json", damage.bytes);
        WriteLocalRecord("600036", b);
        WriteLocal("DrawTool/dtidx.json", index);
        SetPortalValue("dt", "index", index);
        SetCloudRecord("600000", a);
        SetCloudRecord("600036", b);

        auto client = MakeClient();
        Download(*client);
        const std::vector<std::string> reads = ReadNames();
        // The request list runs on over the rounds, so the reads of this round start at
        // nReadsBefore. The sound 600036 is not fetched.
        EXPECT_EQ(
            (std::vector<std::string>{"index", "600000"}),
            std::vector<std::string>(reads.begin() + static_cast<long>(nReadsBefore), reads.end()));
        EXPECT_EQ(a.text, ReadLocal("DrawTool/600000.json"));
        EXPECT_TRUE(ReadLocal("DrawTool/600000.json.damaged") == damage.bytes);
        EXPECT_EQ(index, ReadLocal("DrawTool/dtidx.json"));
        // Repairing goes one way: the damaged record must not be uploaded.
        EXPECT_EQ(nWritesBefore, WrittenNames().size());
    }
}

// The temporaries of saves killed in an earlier run used to stay until the same file was saved
// again, which for a record never changed again is never. A store's start sweeps its folders.
TEST_F(CloudIndexTest, AStoreStartRemovesTheTemporariesOfInterruptedSaves)
{
    // Sets a file's time back ten minutes so that it looks left over from before this run.
    const auto age = [](const std::filesystem::path& file)
    {
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::minutes(10));
    };
    WriteLocal("DrawTool/.600000.json.4242-0.tmp", "half a record");
    WriteLocal("DrawTool/.dtidx.json.4242-1.tmp", "half an index");
    WriteLocal(".news_record.dat.4242-2.tmp", "half the marks");
    // This name lacks the leading dot and the number part of the client's own temporaries, so it
    // must survive although it is old.
    WriteLocal("DrawTool/600000.json.tmp", "not ours");
    WriteLocal("DrawTool/.600036.json.4242-3.tmp", "a save under way");
    // The file of 600036 is left out on purpose: its fresh time is all that sets it apart from
    // those to be removed.
    for (const char* name : {"DrawTool/.600000.json.4242-0.tmp", "DrawTool/.dtidx.json.4242-1.tmp",
                             ".news_record.dat.4242-2.tmp", "DrawTool/600000.json.tmp"})
        age(RootPath() / name);
    // Constructing the client is enough to trigger the sweep. It covers the user folder itself as
    // well as DrawTool, as .news_record.dat shows.
    auto client = MakeClient(TRUE);
    EXPECT_FALSE(LocalExists("DrawTool/.600000.json.4242-0.tmp"));
    EXPECT_FALSE(LocalExists("DrawTool/.dtidx.json.4242-1.tmp"));
    EXPECT_FALSE(LocalExists(".news_record.dat.4242-2.tmp"));
    EXPECT_TRUE(LocalExists("DrawTool/600000.json.tmp"));
    // Newer than this run: another instance's save, left alone.
    EXPECT_TRUE(LocalExists("DrawTool/.600036.json.4242-3.tmp"));
}

TEST_F(CloudIndexTest, RecordWalksAndIndexNumbers)
{
    struct Walker : IndexClient
    {
        using IndexClient::IndexClient;
        // Returning false at "stop" ends the walk, so the item after it must not be seen.
        bool OnRecordItem(const CString& strName, const Json::Value& item, INT_PTR) override
        {
            seen.push_back(std::string(strName.GetString()) + ":" + item["dt"].asString());
            return item["dt"].asString() != "stop";
        }
        bool OnLocalRecord(const CString& strName, const Json::Value&, INT_PTR) override
        {
            records.push_back(strName.GetString());
            return true;
        }
        std::vector<std::string> seen;
        std::vector<std::string> records;
    };
    Walker client(kUid, TRUE, "", Root());
    ASSERT_TRUE(client.Put("r1", {"{\"dt\":\"a\"}", "{\"dt\":\"stop\"}", "{\"dt\":\"c\"}"}));
    ASSERT_TRUE(client.Put("r2", {"{\"dt\":\"b\"}"}));
    // A walk that a callback stops returns FALSE, just as one for a missing record does.
    EXPECT_FALSE(client.ForEachRecordItem("r1", 1));
    EXPECT_EQ((std::vector<std::string>{"r1:a", "r1:stop"}), client.seen);
    EXPECT_FALSE(client.ForEachRecordItem("r1", 0));
    EXPECT_FALSE(client.ForEachRecordItem("missing", 1));
    EXPECT_TRUE(client.ForEachLocalRecord(1));
    EXPECT_EQ((std::vector<std::string>{"r1", "r2"}), client.records);

    struct Case
    {
        const char* text;
        int number;
    } cases[] = {{nullptr, 0},         {"", 0},         {"600000", 600000}, {"1000001_5", 1000001},
                 {"9999999", 9999999}, {"10000000", 0}, {"abc", 0}};
    // Leading digits are read up to the first other character, so "1000001_5" gives 1000001. Null,
    // empty and non-numeric texts give 0, and so does 10000000, while 9999999 is still accepted.
    for (const Case& c : cases)
        EXPECT_EQ(c.number, CCloudClientWithIndex::ParseIndexNumber(c.text))
            << (c.text ? c.text : "null");
}

} // namespace
