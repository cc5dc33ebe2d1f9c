#include "core/base/SystemInfo.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "testkit/DoctorService.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

using testkit::DoctorService;

// One row of the scores packet as the program reads it.
struct DoctorScoresRow
{
    DWORD id = 0;
    double scores[8] = {};
    std::string grade;
};

std::vector<DoctorScoresRow> DoctorScoresRows(const std::string& body)
{
    auto u32 = [&body](size_t at)
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(body[at + static_cast<size_t>(i)]);
        return v;
    };
    std::vector<DoctorScoresRow> rows;
    if (body.size() < 2)
        return rows;
    const size_t n =
        static_cast<unsigned char>(body[0]) | (static_cast<unsigned char>(body[1]) << 8);
    size_t at = 2;
    for (size_t i = 0; i < n && at + 72 <= body.size(); ++i)
    {
        DoctorScoresRow row;
        row.id = u32(at);
        for (int k = 0; k < 8; ++k)
        {
            const uint64_t bits =
                u32(at + 4 + 8 * static_cast<size_t>(k)) |
                (static_cast<uint64_t>(u32(at + 8 + 8 * static_cast<size_t>(k))) << 32);
            memcpy(&row.scores[k], &bits, sizeof(double));
        }
        row.grade.assign(body.data() + at + 68, strnlen(body.data() + at + 68, 4));
        rows.push_back(row);
        at += 72;
    }
    return rows;
}

class DoctorScoresTest : public ::testing::Test
{
protected:
    DoctorScoresTest() : m_market(5, 20261216), m_doctor(m_server, m_market) {}

    // The level the program gives a grade text (0: no grade).
    static int Level(const std::string& grade)
    {
        const auto& map = CSystemInfo::GetInstance().m_mapGrade;
        const auto it = map.find(CString(grade.c_str()));
        return it == map.end() ? 0 : it->second;
    }

    testkit::Market m_market;
    testkit::QuoteServer m_server;
    DoctorService m_doctor;
};

// A trader reads the grade beside the scores: it must rise with the overall score (the mean of
// the six dimensions) in the twelve steps of the 0-10 scale, never a high score with a low grade.
TEST_F(DoctorScoresTest, GradeFollowsTheOverallScore)
{
    const std::vector<DoctorScoresRow> rows = DoctorScoresRows(m_doctor.ScoresBody());
    ASSERT_GT(rows.size(), 100u);
    std::set<std::string> grades;
    for (const DoctorScoresRow& row : rows)
    {
        SCOPED_TRACE(row.id);
        for (double s : row.scores)
        {
            EXPECT_GE(s, 0.0);
            EXPECT_LE(s, 10.0);
        }
        const double* s = row.scores;
        EXPECT_NEAR(s[4], (s[0] + s[1] + s[2] + s[3] + s[6] + s[7]) / 6, 0.001);
        EXPECT_NEAR(s[5], (s[0] + s[1] + s[2] + s[3]) / 4, 0.001);
        const int level = Level(row.grade);
        ASSERT_NE(level, 0) << row.grade;
        EXPECT_EQ(level, std::min(12, 1 + static_cast<int>(s[4] * 12 / 10))) << s[4];
        grades.insert(row.grade);
    }
    // Higher overall scores never carry lower grades.
    std::vector<DoctorScoresRow> sorted = rows;
    std::sort(sorted.begin(), sorted.end(),
              [](const DoctorScoresRow& a, const DoctorScoresRow& b)
              { return a.scores[4] < b.scores[4]; });
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(Level(sorted[i].grade), Level(sorted[i - 1].grade)) << sorted[i].id;
    // The market holds shares of every grade, not a crowd in the middle.
    EXPECT_EQ(grades.size(), 12u);
}

TEST_F(DoctorScoresTest, GradeStepsOfTheScale)
{
    const struct
    {
        double score;
        const char* grade;
    } cases[] = {{-1, "D-"},    {0, "D-"},     {8.33, "D-"},  {8.34, "D"},
                 {49.99, "C+"}, {50, "B-"},    {83.33, "A-"}, {83.34, "A"},
                 {91.66, "A"},  {91.67, "A+"}, {100, "A+"},   {120, "A+"}};
    for (const auto& c : cases)
        EXPECT_EQ(DoctorService::GradeForScore(c.score), c.grade) << c.score;
}

// The rating document says what the scores say: its total is the overall score, its summary
// names the grade, and its standing ("评级高于...的股票") is the share of the market below it.
TEST_F(DoctorScoresTest, RatingDocumentAgreesWithTheScores)
{
    std::vector<DoctorScoresRow> rows = DoctorScoresRows(m_doctor.ScoresBody());
    ASSERT_GT(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(),
              [](const DoctorScoresRow& a, const DoctorScoresRow& b)
              { return a.scores[4] < b.scores[4]; });
    double lastStanding = -1;
    for (const DoctorScoresRow* row : {&rows.front(), &rows[rows.size() / 2], &rows.back()})
    {
        SCOPED_TRACE(row->id);
        CString summarize, howToDo, con, total, industry, techText, techTitle, textureText,
            textureTitle;
        ASSERT_EQ(ParseDoctorRating(CString(m_doctor.DocumentText(row->id, 40000).c_str()),
                                    summarize, howToDo, con, total, industry, techText, techTitle,
                                    textureText, textureTitle),
                  0);
        EXPECT_NEAR(atof(total), row->scores[4] * 10, 0.006);
        EXPECT_EQ(summarize.Right(static_cast<int>(row->grade.size())), row->grade.c_str());
        ASSERT_EQ(con.Right(1), "%");
        const double standing = atof(con);
        EXPECT_GE(standing, 0);
        EXPECT_LT(standing, 100);
        EXPECT_GT(standing, lastStanding);
        lastStanding = standing;
    }
    EXPECT_GT(lastStanding, 99);
}

// The home page's "star" list holds the market's best overall scores, best first, each with its
// score.
TEST_F(DoctorScoresTest, StarListHoldsTheBestScores)
{
    std::vector<DoctorScoresRow> rows = DoctorScoresRows(m_doctor.ScoresBody());
    std::sort(rows.begin(), rows.end(),
              [](const DoctorScoresRow& a, const DoctorScoresRow& b)
              { return a.scores[4] > b.scores[4]; });
    std::vector<DoctorHomeList> lists;
    ASSERT_TRUE(ParseDoctorHomeLists(
        CString(m_doctor.DocumentText(DoctorService::kHomeListsKey, 90000).c_str()), lists));
    const auto star =
        std::find_if(lists.begin(), lists.end(),
                     [](const DoctorHomeList& l) { return l.strType == "MedicalStar"; });
    ASSERT_NE(star, lists.end());
    ASSERT_EQ(star->groups.size(), 1u);
    ASSERT_EQ(star->groups[0].size(), DoctorService::kHomeListRows);
    for (size_t i = 0; i < star->groups[0].size(); ++i)
    {
        const DoctorHomeEntry& entry = star->groups[0][i];
        const int code = atoi(entry.strCode);
        const DWORD id = static_cast<DWORD>(code < 600000 ? code + 1000000 : code);
        EXPECT_DOUBLE_EQ(rows[i].scores[4], DoctorService::DimensionScoreOf(id, 4)) << i;
        EXPECT_NEAR(atof(entry.strValue), rows[i].scores[4] * 10, 0.006) << i;
    }
}

} // namespace
