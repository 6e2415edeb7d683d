#include "engine/node_table.h"
#include "engine/sensor_types.h"
#include "operator/node_report.h"
#include "operator/settings.h"
#include "support/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace selvane;
using namespace selvane::test;
namespace fs = std::filesystem;

namespace {

class NodeReportTest : public VirtualTimeTest {
  protected:
    NodeReportTest() {
        bk_bustarn_reset();
        settings_reset();
        op_settings.report_dir = "/reports";
        measured_flag = 1;
    }
    ~NodeReportTest() override {
        bk_bustarn_reset();
        settings_reset();
    }

    // Nodes 0x0131, 0x0132, ... at these positions.
    void nodes(std::vector<int> positions) {
        for (int pos : positions) {
            NodeRecord& n = bk_bustarn.knoten[bk_bustarn.anz_knoten];
            n.adr = 0x0131 + bk_bustarn.anz_knoten++;
            n.typ = 0x0100;
            n.typ_index = find_type_index(n.typ);
            n.user_pos = pos;
            std::snprintf(n.user_descr, sizeof n.user_descr, "Node %X", n.adr);
        }
    }

    // Makes the report into file, noting the proposed path.
    bool report() {
        return make_node_report([this](const std::string& p) {
            proposed = p;
            return std::optional<std::string>(file.string());
        });
    }

    // The SNO lines of the report, in order.
    std::vector<std::string> serials() {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("SNO: ", 0) == 0) out.push_back(line.substr(6, 4));
        return out;
    }

    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (auto& r : reports.reports()) out.push_back(r.text);
        return out;
    }

    TempDir dir;
    fs::path file = dir / "report.txt";
    std::string proposed;
};

TEST_F(NodeReportTest, BlocksAreExactWithCarriageReturns) {
    nodes({1});
    std::strcpy(bk_bustarn.knoten[0].user_descr, "K\xFChlraum 2");
    EXPECT_TRUE(report());
    EXPECT_EQ(file_content(file), "SNO: #0131\r\nTyp: <CaloraEX (old) V1.0>\r\nPos: 1\r\n"
                                  "Descr: <K\xFChlraum 2>\r\n----------------------\r\n");
    EXPECT_EQ(proposed, "/reports/0131.txt");
    EXPECT_EQ(op_settings.report_dir, dir.path().string());
    EXPECT_TRUE(reports.reports().empty());
}

TEST_F(NodeReportTest, OrderAndProposedName) {
    struct Case {
        std::vector<int> positions;
        std::vector<std::string> serials;
        std::string proposed;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        // every node has a position: position order, named after position 1
        {{2, 1, 3}, {"0132", "0131", "0133"}, "0132.txt", {}},
        // one without: table order, named after the first node
        {{1, 0, 2}, {"0131", "0132", "0133"}, "0131.txt", {}},
        {{1, -4, 2}, {"0131", "0132", "0133"}, "0131.txt", {}},
        // a gap ends the report after the blocks before it
        {{1, 3, 4}, {"0131"}, "0131.txt", {"Postion Numbering error."}},
        // a position twice leaves another one out; the last node at 1 names it
        {{2, 1, 1}, {"0132", "0131"}, "0133.txt", {"Postion Numbering error."}},
        // no node at 1: named after the first node, nothing written
        {{2, 3}, {}, "0131.txt", {"Postion Numbering error."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.positions));
        bk_bustarn_reset();
        measured_flag = 1;
        reports.clear();
        op_settings.report_dir = "/reports";
        nodes(c.positions);
        EXPECT_EQ(report(), c.reports.empty());
        EXPECT_EQ(serials(), c.serials);
        EXPECT_EQ(proposed, "/reports/" + c.proposed);
        EXPECT_EQ(texts(), c.reports);
    }
}

TEST_F(NodeReportTest, RefusedWithoutMeasurementOrFile) {
    nodes({1, 2});
    measured_flag = 0;
    EXPECT_FALSE(report());
    EXPECT_EQ(proposed, ""); // no file was offered
    measured_flag = 1;
    EXPECT_FALSE(make_node_report([](const std::string&) { return std::nullopt; }));
    file = dir / "missing" / "0131.txt";
    EXPECT_FALSE(report());
    EXPECT_EQ(texts(), (std::vector<std::string>{"First click on Measure all...", "Report canceled",
                                                 "File not created!"}));
    EXPECT_EQ(reports.reports()[0].level, ERR_INFO);
    EXPECT_EQ(reports.reports()[2].level, ERR_ERROR);
    // The next report is offered where the operator chose this one.
    EXPECT_EQ(op_settings.report_dir, (dir / "missing").string());
}

TEST_F(NodeReportTest, FailedWriteKeepsTheEarlierReport) {
    nodes({1, 2, 3});
    ASSERT_TRUE(report());
    const auto before = serials();
    nodes({4, 5});
    {
        FileSizeLimit full(100);
        EXPECT_FALSE(report());
    }
    EXPECT_EQ(texts(), std::vector<std::string>{"File not created!"});
    EXPECT_EQ(serials(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Only an earlier report, or an empty file, is replaced: any other file at
// the chosen path is refused and keeps every byte.
TEST_F(NodeReportTest, OnlyAnEarlierReportIsReplaced) {
    nodes({1, 2});
    for (const std::string other : {"precious;data;without;newline", "SNO: 0131\r\n"}) {
        std::ofstream(file, std::ios::binary) << other;
        EXPECT_FALSE(report());
        EXPECT_EQ(file_content(file), other);
    }
    EXPECT_EQ(texts().back(),
              "File '" + file.string() + "' is not a Selvane node report: it is left as it is");
    std::ofstream(file, std::ios::binary | std::ios::trunc).close();
    EXPECT_TRUE(report());
    nodes({3});
    EXPECT_TRUE(report());
    EXPECT_EQ(serials(), (std::vector<std::string>{"0131", "0132", "0133"}));
}

// The report is written into a new file of its own beside the target: a
// link planted where a temporary file could be expected leads nowhere.
TEST_F(NodeReportTest, LinkAtATemporaryNameIsNotFollowed) {
    nodes({1});
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "victim";
    fs::create_symlink(victim, file.string() + ".tmp");
    EXPECT_TRUE(report());
    EXPECT_EQ(file_content(victim), "victim");
    EXPECT_EQ(serials(), std::vector<std::string>{"0131"});
}

TEST_F(NodeReportTest, UncataloguedTypeShowsTheUnknownRow) {
    nodes({0});
    bk_bustarn.knoten[0].typ = 7;
    bk_bustarn.knoten[0].typ_index = 0;
    EXPECT_TRUE(report());
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    EXPECT_EQ(line, "Typ: <??\?>\r");
}

} // namespace
