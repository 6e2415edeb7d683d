#include "support/engine_test.h"

#include "engine/jobs/jobs.h"

using namespace selvane;
using namespace selvane::test;

namespace {

class NodeParamsTest : public EngineTest {
  protected:
    // One node, scanned and selected.
    NodeRecord& start_node(sim::SimNodeConfig n) {
        sim::SimBusConfig config;
        config.nodes = {n};
        start_engine(config);
        scan();
        return select(n.adr);
    }

    std::string node_descr() {
        std::string text;
        for (int i = 0; i < 16; ++i) {
            uint8_t c = node_reg(0, REG_USER_DESCR + i);
            if (c < 32 || c == 255) break;
            text += static_cast<char>(c);
        }
        return text;
    }
};

TEST_F(NodeParamsTest, ReadTypeFindsTheCatalogueRow) {
    NodeRecord& n = start_node(node(0x1234, 0x0400));
    EXPECT_EQ(run_job(BK_CMD_READ_TYPE), BK_RC_OK);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Read Type of Adr. 1234", "Found Type 1024 (.dec)"}));
    EXPECT_EQ(n.typ, 0x0400);
    EXPECT_EQ(n.typ_index, 5);
}

TEST_F(NodeParamsTest, FailedTypeReadForgetsTheType) {
    sim::SimNodeConfig cfg = node(0x1234, 0x0400);
    cfg.silent_after = 1; // the low byte's read, not the high byte's
    NodeRecord& n = start_node(cfg);
    n.typ = 0x0400;
    n.typ_index = 5;
    EXPECT_EQ(run_job(BK_CMD_READ_TYPE), BK_RC_ERROR);
    EXPECT_EQ(lines.back(), "*** ERROR: READ ERROR! ***");
    EXPECT_EQ(n.typ, -1);
    EXPECT_EQ(n.typ_index, 5);
}

struct UserCase {
    std::optional<int16_t> pos;
    std::string descr;
    std::map<uint16_t, uint8_t> registers;
    int expected_pos;
    std::string expected_descr;
};

class ReadUserTest : public NodeParamsTest, public ::testing::WithParamInterface<UserCase> {};

TEST_P(ReadUserTest, ReadsPositionAndDescription) {
    sim::SimNodeConfig cfg = node(0x0A0B, 0x0100);
    cfg.pos = GetParam().pos;
    cfg.descr = GetParam().descr;
    cfg.registers = GetParam().registers;
    NodeRecord& n = start_node(cfg);
    n.pos_changed = 1;
    EXPECT_EQ(run_job(BK_CMD_READ_USER), BK_RC_OK);
    EXPECT_EQ(n.user_pos, GetParam().expected_pos);
    EXPECT_EQ(std::string(n.user_descr), GetParam().expected_descr);
    EXPECT_EQ(n.user_rd_flag, 1);
    EXPECT_EQ(n.pos_changed, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Read User.Position of Adr. 0A0B",
                         "User.Position = " + std::to_string(GetParam().expected_pos) + " (.dec)",
                         "Read User.Description of Adr. 0A0B",
                         "User.Description = '" + GetParam().expected_descr + "'"}));
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, ReadUserTest,
    ::testing::Values(UserCase{5, "Tank 1", {}, 5, "Tank 1"},
                      UserCase{std::nullopt, "", {{0x1000, 0xFF}, {0x1001, 0xFE}}, -2, ""},
                      UserCase{-32768, "ABCDEFGHIJKLMNOP", {}, -32768, "ABCDEFGHIJKLMNOP"},
                      // a control character ends the text
                      UserCase{1, "AB", {{0x1004, 0x0A}, {0x1005, 'X'}}, 1, "AB"},
                      UserCase{2,
                               "Temp \xB0"
                               "C",
                               {},
                               2,
                               "Temp \xB0"
                               "C"}));

TEST_F(NodeParamsTest, ReadUserProgressFollowsTheCharacters) {
    sim::SimNodeConfig cfg = node(0x0A0B, 0x0100);
    cfg.pos = 1;
    cfg.descr = "Tank 1";
    start_node(cfg);
    ProgressLog progress;
    bus_set_trace([&](uint8_t, int) { progress.note(); });
    EXPECT_EQ(run_job(BK_CMD_READ_USER), BK_RC_OK);
    // Seen at each telegram: the value after the end byte is set after the last one.
    std::vector<int> expected{0, 5, 11};
    for (int i = 0; i < 6; ++i) expected.push_back((i * 100 + 300) / 18);
    EXPECT_EQ(progress.values(), expected);
}

TEST_F(NodeParamsTest, ShorterDescriptionReadsBackAsWritten) {
    sim::SimNodeConfig cfg = node(0x0100, 0x0100);
    cfg.pos = 7;
    cfg.descr = "ABCDEFG";
    NodeRecord& n = start_node(cfg);
    n.user_pos = -2;
    std::snprintf(n.user_descr, sizeof n.user_descr, "ABC");
    n.pos_changed = n.descr_changed = 1;
    EXPECT_EQ(run_job(BK_CMD_WRITE_USER), BK_RC_OK);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Write User.Position of Adr. 0100 = -2 (dez.)",
                                        "Write User.Description of Adr. 0100 = 'ABC'", "OK"}));
    EXPECT_EQ(n.pos_changed, 0);
    EXPECT_EQ(n.descr_changed, 0);
    EXPECT_EQ(node_reg(0, REG_USER_POS_H), 0xFF);
    EXPECT_EQ(node_reg(0, REG_USER_POS_L), 0xFE);
    EXPECT_EQ(node_reg(0, REG_USER_DESCR + 3), 0xFF);
    EXPECT_EQ(node_reg(0, REG_USER_DESCR + 4), 'E'); // beyond the end: untouched
    lines.clear();
    EXPECT_EQ(run_job(BK_CMD_READ_USER), BK_RC_OK);
    EXPECT_EQ(std::string(n.user_descr), "ABC");
    EXPECT_EQ(n.user_pos, -2);
}

TEST_F(NodeParamsTest, FullLengthDescriptionNeedsNoEnd) {
    sim::SimNodeConfig cfg = node(0x0100, 0x0100);
    cfg.registers = {{REG_USER_DESCR + 16, 0x55}}; // the register after the description
    NodeRecord& n = start_node(cfg);
    std::snprintf(n.user_descr, sizeof n.user_descr, "0123456789ABCDEF");
    EXPECT_EQ(run_job(BK_CMD_WRITE_USER), BK_RC_OK);
    EXPECT_EQ(node_descr(), "0123456789ABCDEF");
    EXPECT_EQ(node_reg(0, REG_USER_DESCR + 16), 0x55);
}

TEST_F(NodeParamsTest, WriteUserStopsAtAFailedWrite) {
    sim::SimNodeConfig cfg = node(0x0100, 0x0100);
    cfg.silent_after = 2; // the position's high byte and its read-back
    NodeRecord& n = start_node(cfg);
    n.pos_changed = 1;
    EXPECT_EQ(run_job(BK_CMD_WRITE_USER), BK_RC_ERROR);
    EXPECT_EQ(lines.back(), "*** ERROR: WRITE ERROR! ***");
    EXPECT_EQ(n.pos_changed, 1);
}

class WriteSysTest : public NodeParamsTest {
  protected:
    // Selects the node and sets the change as the address and type dialog does.
    void change(int adr, int typ) {
        NodeRecord& n = bk_selected();
        n.adr_old = n.adr;
        n.typ_old = n.typ;
        n.adr = adr;
        n.typ = typ;
    }
    uint16_t node_address() {
        return driver->with_bus([](sim::SimBus& bus) { return bus.nodes()[0].address(); });
    }
};

TEST_F(WriteSysTest, NodeMovesThroughTheTemporaryAddress) {
    start_node(node(0x0033, 0xFFFF));
    change(0x0105, 0x0100);
    EXPECT_EQ(run_job(BK_CMD_WRITE_SYS), BK_RC_OK);
    EXPECT_EQ(lines, (std::vector<std::string>{"Write Sys.Adr.L of Adr. 0105",
                                               "Write Sys.Adr.H of Adr. 0105",
                                               "Write Sys.Type = 256 (dec.) of Adr. 0105 ", "OK"}));
    EXPECT_EQ(node_address(), 0x0105);
    EXPECT_EQ(node_reg(0, REG_TYPE_L), 0x00);
    EXPECT_EQ(node_reg(0, REG_TYPE_H), 0x01);
    // The record is left for the main window to re-sort.
    EXPECT_EQ(bk_selected().adr, 0x0105);
    EXPECT_EQ(bk_selected().typ_index, 0);
}

TEST_F(WriteSysTest, HighByteFFMakesTheTemporaryAddressTheNewOne) {
    start_node(node(0x0033, 0x0100));
    change(0xFF05, 0x0100);
    EXPECT_EQ(run_job(BK_CMD_WRITE_SYS), BK_RC_OK);
    EXPECT_EQ(node_address(), 0xFF05);
}

TEST_F(WriteSysTest, NodeLostAtTheTemporaryAddressFailsTheReRead) {
    sim::SimNodeConfig cfg = node(0x0033, 0x0100);
    cfg.silent_after = 1; // the low byte's write
    start_node(cfg);
    change(0x0105, 0x0100);
    EXPECT_EQ(run_job(BK_CMD_WRITE_SYS), BK_RC_ERROR);
    EXPECT_EQ(lines.back(), "*** ERROR: RE-READ ERROR! ***");
}

} // namespace
