#include "cli_run.h"
#include "support/test_support.h"

#include <regex>

namespace selvane::test {
namespace {

using cli::EXIT_COMMAND_FAILED;
using cli::EXIT_OK;

// A temperature node with user data and coefficients, one of another type,
// and a fresh node at FFFF.
constexpr const char* BUS = R"({"nodes": [
    {"adr": "0200", "type": "0101", "pos": 5, "descr": "K\u00fchl 1", "coeff": "01 02 03 04"},
    {"adr": "1234", "type": "0100", "coeff": "05 06"},
    {}]})";

class BackupTest : public CliRunTest {
  protected:
    BackupTest() { write("bus.json", BUS); }

    // "-e read-reg ADR REG" for the user and coefficient registers of a
    // type-0101 node.
    static std::vector<std::string> read_regs(const std::string& adr) {
        std::vector<std::string> args;
        for (int reg = 0x1000; reg < 0x1012; ++reg) args.push_back(read_reg(adr, reg));
        for (int reg = 0x1040; reg < 0x1044; ++reg) args.push_back(read_reg(adr, reg));
        return args;
    }
    static std::string read_reg(const std::string& adr, int reg) {
        char text[32];
        std::snprintf(text, sizeof text, "-eread-reg %s %X", adr.c_str(), reg);
        return text;
    }
    // The values the read-reg lines printed, in order.
    static std::vector<std::string> reg_values(const std::string& out) {
        std::vector<std::string> values;
        std::regex line(R"(read-reg \w+ \w+: (-?\d+))");
        for (std::sregex_iterator i(out.begin(), out.end(), line), end; i != end; ++i)
            values.push_back((*i)[1]);
        return values;
    }
    static std::vector<std::string> concat(std::vector<std::string> a,
                                           const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(BackupTest, RestoreGivesBackWhatWasChangedAndDryRunWritesNothing) {
    const std::string file = path("nodes.json");
    auto before = run(concat({"-e", "scan"}, read_regs("200")));
    ASSERT_EQ(before.status, EXIT_OK) << before.err;

    auto r = run(concat(
        {"-e", "scan", "-e", "backup " + file, "-e", "write-user 200 9 other", "-e",
         "write-coeff 200 AA 0 0", "-e", "restore --dry-run " + file},
        concat(read_regs("200"), concat({"-e", "restore " + file + " 200"}, read_regs("200")))));
    ASSERT_EQ(r.status, EXIT_OK) << r.err << r.out;
    for (const std::string& line : std::vector<std::string>{
             std::string(
                 "0200: differs: pos 9 -> 5; descr 'other' -> 'K\xC3\xBChl 1'; coeff[0] AA -> 01; "
                 "coeff[1] 00 -> 02; coeff[2] 00 -> 03\n"),
             "1234: unchanged\n", "FFFF: unchanged\n",
             "restore --dry-run " + file + ": 1 of 3 nodes to restore\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    const auto values = reg_values(r.out);
    const auto saved = reg_values(before.out);
    ASSERT_EQ(values.size(), 2 * saved.size());
    EXPECT_NE(std::vector(values.begin(), values.begin() + saved.size()), saved); // the dry run
    EXPECT_EQ(std::vector(values.begin() + saved.size(), values.end()), saved);
    EXPECT_NE(r.out.find("restore " + file + " 200: 1 of 1 nodes restored\n"), std::string::npos);

    // Restoring again finds nothing to write.
    r = run({"-e", "scan", "-e", "restore " + file});
    EXPECT_EQ(r.status, EXIT_OK) << r.err;
    EXPECT_EQ(r.out.find("\nWrite"), std::string::npos) << r.out;
}

TEST_F(BackupTest, CloneFillsAFreshNodeAndRefusesAnotherType) {
    const std::string file = path("nodes.json");
    auto before = run(concat({"-e", "scan"}, read_regs("200")));
    auto r = run(concat({"-e", "scan", "-e", "backup " + file, "-e", "write-sys FFFF 300 257", "-e",
                         "clone " + file + " 200 300"},
                        read_regs("300")));
    ASSERT_EQ(r.status, EXIT_OK) << r.err << r.out;
    EXPECT_EQ(reg_values(r.out), reg_values(before.out));

    r = run({"-e", "scan", "-e", "backup " + file, "-e", "clone " + file + " 1234 200"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find("clone " + file + " 1234 200: other type: 257 on the bus, 256 saved\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\nWrite"), std::string::npos);
}

TEST_F(BackupTest, NodesMissingFromTheBusOrTheFileAreReported) {
    const std::string file = path("nodes.json");
    ASSERT_EQ(run({"-e", "scan", "-e", "backup " + file}).status, EXIT_OK);
    write("bus.json", R"({"nodes": [{"adr": "0200", "type": "0101"}]})");
    auto r = run({"-e", "scan", "-e", "restore " + file + " 1234"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find("1234: not on the bus\n"), std::string::npos) << r.out;

    r = run({"-e", "scan", "-e", "write-user 200 9 x", "-e", "restore " + file + " 200 4321"});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find(": no node 4321 in '" + file + "'\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\nWrite", r.out.find("write-user")), std::string::npos) << r.out;
}

TEST_F(BackupTest, BackupNeedsAScanAndLeavesNoHalfFile) {
    auto r = run({"-e", "backup " + path("nodes.json")});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find("no nodes in the table (scan first)"), std::string::npos);

    r = run({"-e", "scan", "-e", "backup " + path("no-dir/nodes.json")});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find("cannot write '" + path("no-dir/nodes.json") + "'"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // bus.json alone
}

// A backup is written only over an earlier backup; restore names the file
// and what is wrong with it.
TEST_F(BackupTest, FilesAreNamedWithTheCause) {
    const std::string precious = write("nodes.json", "precious;data;without;newline");
    auto r = run({"-e", "scan", "-e", "backup " + precious});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(
        r.out.find(": '" + precious + "' is not a Selvane node backup: it is left as it is\n"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(selvane::test::file_content(precious), "precious;data;without;newline");
    r = run({"-e", "scan", "-e", "restore " + dir.string()});
    EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
    EXPECT_NE(r.out.find(": cannot read '" + dir.string() + "': Is a directory\n"),
              std::string::npos)
        << r.out;
}

TEST_F(BackupTest, ForeignFileIsRefusedBeforeAnythingIsWritten) {
    const std::string file = write("foreign.json", R"({"adapters": [], "nodes": []})");
    for (const std::string& command : {"restore " + file, "clone " + file + " 200 200"}) {
        auto r = run({"-e", "scan", "-e", "write-user 200 9 x", "-e", command});
        EXPECT_EQ(r.status, EXIT_COMMAND_FAILED);
        EXPECT_NE(r.out.find(": '" + file + "': not a selvane-node-backup file\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("\nWrite", r.out.find("write-user")), std::string::npos);
    }
}

} // namespace
} // namespace selvane::test
