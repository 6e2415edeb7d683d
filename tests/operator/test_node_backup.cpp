#include "engine/conversion/convert_measurement.h"
#include "engine/sensor_types.h"
#include "operator/node_backup.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace selvane {
namespace {

NodeBackup sample() {
    return {"2026-03-01T14:05:00+01:00",
            "sim:bus.json",
            "line1",
            {{0x0200, 0x0101, -7, "K\xFChl 1", {1, 2, 3, 0xFF}}, {0xFFFF, 0xFFFF, -1, "", {}}}};
}

TEST(NodeBackupTest, TextReadsBackAsWritten) {
    const std::string text = backup_to_text(sample());
    EXPECT_NE(text.find(R"("descr": "Kühl 1",)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("descr_cp1252": "4B FC 68 6C 20 31",)"), std::string::npos);
    std::string error;
    auto back = backup_from_text(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(backup_to_text(*back), text);
    EXPECT_EQ(back->find(0x0200)->descr, "K\xFChl 1");
    EXPECT_EQ(back->find(0x0200)->coeff, (std::vector<uint8_t>{1, 2, 3, 0xFF}));
    EXPECT_EQ(back->bus, "line1");

    // Backups from before buses had names read as they did.
    std::string old = text;
    old.erase(old.find(R"(  "bus": "line1",)"), 18);
    auto older = backup_from_text(old, error);
    ASSERT_TRUE(older) << error << old;
    EXPECT_EQ(older->bus, "");
    EXPECT_EQ(older->nodes.size(), 2u);
}

// The backup records each node's last reading as the JSON output gives it,
// with its units and a sensor error as null; reading the file back ignores it.
TEST(NodeBackupTest, TableBackupRecordsTheLastReadingWithItsMarks) {
    bk_bustarn_reset();
    bk_bustarn.anz_knoten = 1;
    NodeRecord& n = bk_bustarn.knoten[0];
    n.adr = 0x0788;
    n.typ = 0x0400;
    n.typ_index = find_type_index(n.typ);
    const uint8_t raw[BK_RAW_LEN] = {0x90, 0x65, 0xFF, 0xFF};
    n.reading = convert_measurement({n.typ, n.adr, 0, raw, n.coeff, 0});
    const std::string text = backup_to_text(backup_from_table("sim:bus.json", "now"));
    bk_bustarn_reset();
    const auto node = nlohmann::json::parse(text)["nodes"][0];
    EXPECT_EQ(node["values"], nlohmann::json::parse("[22.86315, null]"));
    EXPECT_EQ(node["unit"], "oC,rH");
    EXPECT_EQ(node["units"],
              nlohmann::json::parse(R"([{"quantity": "temperature", "symbol": "\u00b0C"},
                                                      {"quantity": "humidity", "symbol": "%"}])"));
    EXPECT_EQ(node["errors"],
              nlohmann::json::parse(R"([{"value": 1, "name": "rH", "error": "sensor"}])"));
    std::string error;
    EXPECT_TRUE(backup_from_text(text, error)) << error;
}

std::string many_keys(int count) {
    std::string text = R"("k0": 0)";
    for (int i = 1; i < count; ++i) text += ", \"k" + std::to_string(i) + "\": 0";
    return text;
}

// Each case spoils one thing of a good file; the file is refused and the
// message names what is wrong.
TEST(NodeBackupTest, SpoiltFilesAreRefusedWithTheReason) {
    const std::string good = backup_to_text(sample());
    auto spoil = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The first node's description in both its forms.
    auto descr = [&](const std::string& utf8, const std::string& cp1252) {
        std::string text = spoil(R"("descr": "Kühl 1")", R"("descr": ")" + utf8 + "\"");
        const std::string from = R"("descr_cp1252": "4B FC 68 6C 20 31")";
        return text.replace(text.find(from), from.size(), R"("descr_cp1252": ")" + cp1252 + "\"");
    };
    const struct {
        std::string text, reason;
    } cases[] = {
        {good.substr(0, good.size() / 2),
         "not a selvane-node-backup file: [json.exception.parse_error"},
        {R"({"adapters": [], "nodes": []})", "not a selvane-node-backup file"},
        {spoil(R"("version": 1)", R"("version": 2)"), "version 2 is not known"},
        {spoil(R"("adr": "0200")", R"("adr": "200")"), "node 1: 'adr' is not a four-digit"},
        {spoil(R"("adr": "FFFF")", R"("adr": "0200")"), "node 2: address 0200 comes twice"},
        {spoil(R"("type": 257)", R"("type": 256)"),
         "node 1: 'coeff' has 4 bytes, type 256 keeps 2"},
        {spoil(R"("pos": -7)", R"("pos": 40000)"), "node 1: 'pos' out of range"},
        {spoil(R"("pos": -7)", R"("pos": 18446744073709551615)"), "node 1: 'pos' out of range"},
        // A node ends its description at a control character or FF.
        {descr("AB\\u0001CD", "41 42 01 43 44"), "node 1: 'descr_cp1252' holds the byte 01"},
        {descr("ABÿ", "41 42 FF"), "node 1: 'descr_cp1252' holds the byte FF"},
        {spoil(R"("descr": "Kühl 1")", R"("descr": "Kuehl 1")"), "node 1: 'descr' differs"},
        {spoil("01 02 03 FF", "01 02 03 GG"), "node 1: 'coeff' is not hexadecimal bytes"},
        {spoil(R"("descr_cp1252": "4B FC 68 6C 20 31")",
               R"("descr_cp1252": "41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41")"),
         "node 1: 'descr_cp1252' is not a description of at most 16"},
        {spoil(R"("time")", R"("stamp")"), "no 'time'"},
        // Refused as soon as it is seen, however many keys follow.
        {spoil(R"("nodes": [)", many_keys(80000) + R"(, "nodes": [)"),
         "not a backup: an object with more than 64 keys"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(backup_from_text(c.text, error)) << c.reason;
        EXPECT_EQ(error.find(c.reason), 0u) << error;
    }
}

TEST(NodeBackupTest, ParseAsksWhetherToStop) {
    std::string text = R"({"format": "selvane-node-backup", "version": 1, "x": [0)";
    for (int i = 0; i < 10000; ++i) text += ",0";
    text += "]}";
    int asked = 0;
    std::string error;
    EXPECT_FALSE(backup_from_text(text, error, [&] { return ++asked == 2; }));
    EXPECT_EQ(error, "interrupted");
}

// A backup replaces an earlier backup, or an empty file, and nothing else;
// it is written into a new file of its own, whatever waits at the names a
// temporary file might have.
TEST(NodeBackupFileTest, ReplacesOnlyAnEarlierBackup) {
    test::TempDir dir;
    const std::string path = (dir / "nodes.json").string();
    const std::string precious = "precious;data;without;newline";
    std::ofstream(path, std::ios::binary) << precious;
    std::string error;
    EXPECT_FALSE(write_backup_file(path, sample(), error));
    EXPECT_EQ(error, "'" + path + "' is not a Selvane node backup: it is left as it is");
    EXPECT_EQ(test::file_content(path), precious);

    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    const std::string victim = (dir / "victim").string();
    std::ofstream(victim) << "victim";
    std::filesystem::create_symlink(victim, path + ".tmp" + std::to_string(getpid()));
    std::filesystem::create_symlink(victim, path + ".tmp");
    ASSERT_TRUE(write_backup_file(path, sample(), error)) << error;
    ASSERT_TRUE(write_backup_file(path, sample(), error)) << error;
    EXPECT_EQ(test::file_content(path), backup_to_text(sample()));
    EXPECT_EQ(test::file_content(victim), "victim");

    EXPECT_FALSE(read_backup_file(dir.path().string(), error));
    EXPECT_EQ(error, "cannot read '" + dir.path().string() + "': Is a directory");
}

} // namespace
} // namespace selvane
