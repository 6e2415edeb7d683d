#include "engine/conversion/convert_measurement.h"
#include "engine/engine.h"
#include "engine/sensor_types.h"
#include "operator/complete_node_data.h"
#include "operator/lenient_number.h"
#include "operator/measure_nodes.h"
#include "operator/node_line.h"
#include "operator/sys_params_edit.h"
#include "operator/sys_params_transfer.h"
#include "support/test_support.h"

#include <chrono>
#include <cstring>

using namespace selvane;
using namespace selvane::test;

namespace {

class OperatorTest : public VirtualTimeTest {
  protected:
    OperatorTest() { bk_bustarn_reset(); }
    ~OperatorTest() override { bk_bustarn_reset(); }

    NodeRecord& add(int adr, int typ = -1) {
        NodeRecord& n = bk_bustarn.knoten[bk_bustarn.anz_knoten++];
        n.adr = adr;
        n.typ = typ;
        n.typ_index = typ < 0 ? 0 : find_type_index(typ);
        return n;
    }

    std::vector<std::string> report_texts() {
        std::vector<std::string> texts;
        for (auto& r : reports.reports()) texts.push_back(r.text);
        return texts;
    }
};

// Answers jobs without a bus: records which node each command was for and
// fills in what a successful read would.
class FakeRunner : public JobRunner {
  public:
    std::vector<std::pair<int, int>> calls;
    int fail_cmd = 0;
    int fail_adr = -1;

  protected:
    int wait_job(int cmd, int node) override {
        calls.push_back({cmd, node});
        if (cmd == BK_CMD_MEASURE) return cmd == fail_cmd ? BK_RC_ERROR : BK_RC_OK;
        NodeRecord& n = bk_bustarn.knoten[node];
        if (cmd == fail_cmd && n.adr == fail_adr) return BK_RC_ERROR;
        if (cmd == BK_CMD_READ_TYPE) n.typ = 0x0100;
        if (cmd == BK_CMD_READ_COEFF) n.coeff_rd_flag = 2;
        if (cmd == BK_CMD_READ_USER) n.user_rd_flag = 1;
        return BK_RC_OK;
    }
};

TEST_F(OperatorTest, CompleteReadsWhatIsMissingInOrder) {
    add(0x10);
    NodeRecord& counter = add(0x20, 0x0300);
    counter.user_rd_flag = 1; // a type without coefficients has nothing more to read
    add(0x30, 0x0100).coeff_rd_flag = 2;
    NodeRecord& level = add(0x40, 0x0200);
    level.user_rd_flag = 1; // its coefficients are missing
    bk_bustarn.sel_index = 1;
    FakeRunner runner;
    EXPECT_EQ(CompleteNodeData(runner, 7, -1), BK_RC_OK);
    using C = std::pair<int, int>;
    EXPECT_EQ(runner.calls, (std::vector<C>{{4, 0}, {8, 0}, {5, 0}, {5, 2}, {8, 3}}));
    EXPECT_EQ(bk_bustarn.sel_index, 1);

    runner.calls.clear();
    bk_bustarn.knoten[2].user_rd_flag = 0;
    EXPECT_EQ(CompleteNodeData(runner, 7, 2), BK_RC_OK);
    EXPECT_EQ(runner.calls, (std::vector<C>{{5, 2}}));
}

TEST_F(OperatorTest, CompleteStopsAtTheFirstFailure) {
    add(0x10);
    add(0x20);
    bk_bustarn.sel_index = -1;
    FakeRunner runner;
    runner.fail_cmd = BK_CMD_READ_COEFF;
    runner.fail_adr = 0x10;
    EXPECT_EQ(CompleteNodeData(runner, 7, -1), BK_RC_ERROR);
    EXPECT_EQ(runner.calls, (std::vector<std::pair<int, int>>{{4, 0}, {8, 0}}));
    EXPECT_EQ(bk_bustarn.sel_index, -1);
}

TEST_F(OperatorTest, MeasureNodesCompletesFirstAndRestoresTheSelection) {
    using C = std::pair<int, int>;
    add(0x10, 0x0100).coeff_rd_flag = 2;
    add(0x20);
    bk_bustarn.knoten[0].user_rd_flag = 1;
    bk_bustarn.sel_index = 0;
    FakeRunner runner;
    EXPECT_EQ(MeasureNodes(runner, 1), BK_RC_OK);
    EXPECT_EQ(runner.calls, (std::vector<C>{{4, 1}, {8, 1}, {5, 1}, {10, 1}}));
    EXPECT_EQ(bk_bustarn.sel_index, 0);

    runner.calls.clear();
    EXPECT_EQ(MeasureNodes(runner, -1), BK_RC_OK);
    EXPECT_EQ(runner.calls, (std::vector<C>{{10, -1}}));

    // Without complete data nothing is measured.
    runner.calls.clear();
    bk_bustarn.knoten[1].user_rd_flag = 0;
    runner.fail_cmd = BK_CMD_READ_USER;
    runner.fail_adr = 0x20;
    EXPECT_EQ(MeasureNodes(runner, -1), BK_RC_ERROR);
    EXPECT_EQ(runner.calls, (std::vector<C>{{5, 1}}));
    EXPECT_EQ(bk_bustarn.sel_index, 0);
}

// After the address and type are written the node is measured; a type that
// keeps another number of coefficient bytes has them read first, so the
// measurement never converts with the old type's coefficients.
TEST_F(OperatorTest, SysParamsTransferMeasuresTheNodeAfterwards) {
    using C = std::pair<int, int>;
    struct Case {
        int new_typ;
        int coeff_rd_flag;
        std::vector<C> calls;
    };
    const Case cases[] = {
        {0x0100, 2, {{7, 0}, {10, 0}}},         // coefficients complete for the type
        {0x0100, 0, {{7, 0}, {8, 0}, {10, 0}}}, // only the type was read
        {0x0200, 2, {{7, 0}, {8, 0}, {10, 0}}}, // changed to a type with 17 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.new_typ);
        bk_bustarn_reset();
        NodeRecord& n = add(0x10, 0x0100);
        n.coeff_rd_flag = c.coeff_rd_flag;
        n.typ = c.new_typ; // as the address and type dialog stored it
        bk_bustarn.sel_index = 0;
        FakeRunner runner;
        EXPECT_EQ(transfer_sys_params(runner), BK_RC_OK);
        EXPECT_EQ(runner.calls, c.calls);
        EXPECT_EQ(n.typ_index, find_type_index(c.new_typ));
    }
}

TEST_F(OperatorTest, SysParamsTransferStopsAtTheFailedWrite) {
    add(0x10, 0x0100);
    bk_bustarn.sel_index = 0;
    FakeRunner runner;
    runner.fail_cmd = BK_CMD_WRITE_SYS;
    runner.fail_adr = 0x10;
    EXPECT_EQ(transfer_sys_params(runner), BK_RC_ERROR);
    EXPECT_EQ(runner.calls.size(), 1u);
}

TEST_F(OperatorTest, NodeListLines) {
    NodeRecord unknown_type = {};
    unknown_type.adr = 0x12AB;
    unknown_type.typ = -1;
    EXPECT_EQ(node_list_line(unknown_type), "[12AB] (Type: ??\?)");

    NodeRecord uncatalogued = unknown_type;
    uncatalogued.typ = 7;
    uncatalogued.user_rd_flag = 1;
    uncatalogued.user_pos = 5;
    EXPECT_EQ(node_list_line(uncatalogued), "[12AB] (Type: 7 ??\?) P:5");

    NodeRecord full = uncatalogued;
    full.typ = 0x0400;
    full.typ_index = 5;
    full.user_pos = -3;
    std::strcpy(full.user_descr, "K\xFChlhaus"); // Windows-1252
    static const ReadingForms forms = {2, "oC,%rH", "%.02f, %.01f", "", "", {}};
    full.reading.forms = &forms;
    full.reading.n_values = 2;
    full.reading.value[0] = 21.5f;
    full.reading.value[1] = 45.25f;
    EXPECT_EQ(node_list_line(full), "[12AB] HYDRIX_NODE SHT P:-3 'K\xFChlhaus' 21.50, 45.2 oC,%rH");
}

// A humidity node answering FFFF: the value shows "Error", marked for the
// window's red; when the node stops answering it keeps its last values,
// marked with their time.
TEST_F(OperatorTest, NodeListMarksSensorErrorsAndNodesThatStoppedAnswering) {
    NodeRecord& n = add(0x0788, 0x0400);
    const uint8_t raw[BK_RAW_LEN] = {0x90, 0x65, 0xFF, 0xFF};
    n.reading = convert_measurement({n.typ, n.adr, 0, raw, n.coeff, 0});
    const auto marked = [](const NodeListLine& line) {
        std::vector<std::string> texts;
        for (const TextSpan& s : line.errors) texts.push_back(line.text.substr(s.begin, s.length));
        return texts;
    };
    NodeListLine line = node_list_entry(n);
    EXPECT_EQ(line.text, "[0788] HYDRIX_NODE SHT 22.8631,Error oC,rH");
    EXPECT_EQ(marked(line), std::vector<std::string>{"Error"});

    n.stale = 1;
    n.reading_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       local_time(2026, 12, 7, 21, 5, 0).time_since_epoch())
                       .count();
    line = node_list_entry(n);
    EXPECT_EQ(line.text, "[0788] HYDRIX_NODE SHT 22.8631,Error oC,rH Error: no answer since "
                         "07.12.2026 21:05:00");
    EXPECT_EQ(marked(line),
              (std::vector<std::string>{"Error", "Error: no answer since 07.12.2026 21:05:00"}));

    NodeRecord& never = add(0x0102, 0x0100);
    never.stale = 1;
    EXPECT_EQ(node_list_line(never), "[0102] CaloraEX (old) V1.0 Error: no answer");
}

TEST_F(OperatorTest, TooManyValuesEndTheProgram) {
    NodeRecord n = {};
    n.reading.n_values = 5;
    EXPECT_DEATH(node_list_line(n), "!\"Too many Values\"");
}

// The serial-number file, written by hand too, is read leniently.
TEST(LenientNumberTest, ReadsTheLeadingNumber) {
    EXPECT_EQ(lenient_hex("12G4"), 0x12);
    EXPECT_EQ(lenient_hex(" 0xff;x"), 0xFF);
    EXPECT_EQ(lenient_hex(""), 0);
}

struct SysCase {
    const char* name;
    long adr, typ;
    EditOutcome outcome;
    std::vector<std::string> reports;
};

class SysParamsTest : public OperatorTest, public ::testing::WithParamInterface<SysCase> {};

// The node at 0x0033 changes; others sit at 0x0050 and 0xFF05.
TEST_P(SysParamsTest, ChecksRangeReservedAddressAndConflicts) {
    add(0x0050, 0x0100);
    add(0x0033, 0x0100);
    add(0xFF05, 0x0100);
    bk_bustarn.sel_index = 1;
    NodeRecord copy = bk_selected();
    sys_params_begin(copy);
    bool changed = false;
    EXPECT_EQ(sys_params_check(copy, changed, GetParam().adr, GetParam().typ), GetParam().outcome);
    EXPECT_EQ(report_texts(), GetParam().reports);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SysParamsTest,
    ::testing::Values(SysCase{"Reserved",
                              0xFFFF,
                              256,
                              EditOutcome::StayOpen,
                              {"Adr. FFFF (hex) reserved for non-initialised Devices "}},
                      SysCase{"Zero",
                              0,
                              256,
                              EditOutcome::StayOpen,
                              {"Value out of Range:\nAdr.: 0001..FFFE(FFFF) (hex)"}},
                      SysCase{"TooLarge",
                              0x10000,
                              256,
                              EditOutcome::StayOpen,
                              {"Value out of Range:\nAdr.: 0001..FFFE(FFFF) (hex)"}},
                      SysCase{"TypeRange",
                              0x0040,
                              65536,
                              EditOutcome::StayOpen,
                              {"Value out of Range:\ntype: 0..65535 (dec)"}},
                      SysCase{"Unchanged", 0x0033, 256, EditOutcome::Unchanged, {}},
                      SysCase{"OwnAddressNewType", 0x0033, 0x0400, EditOutcome::Stored, {}},
                      SysCase{"NewAddressInUse",
                              0x0050,
                              256,
                              EditOutcome::Conflict,
                              {"New Adr. 0050, already in use!"}},
                      SysCase{"TemporaryInUse",
                              0x0105,
                              256,
                              EditOutcome::Conflict,
                              {"Adr. FF05, required as temporary Adr. in use!"}},
                      SysCase{"Free", 0x0106, 65535, EditOutcome::Stored, {}}),
    [](const auto& test) { return test.param.name; });

TEST_F(OperatorTest, NodeAtItsTemporaryAddressSkipsThatCheck) {
    add(0xFF05, 0x0100);
    add(0x0105 + 0x100, 0x0100);
    bk_bustarn.sel_index = 0;
    NodeRecord copy = bk_selected();
    sys_params_begin(copy);
    bool changed = false;
    EXPECT_EQ(sys_params_check(copy, changed, 0x0105, 256), EditOutcome::Stored);
    EXPECT_EQ(sys_params_question(copy),
              "Change Adr.: FF05 / Type: 256\nto Adr.: 0105 / Type: 256 ?");
    sys_params_store(copy);
    EXPECT_EQ(bk_bustarn.knoten[0].adr, 0x0105);
    EXPECT_EQ(bk_bustarn.knoten[0].adr_old, 0xFF05);
}

// A refused type takes the address with it: the copy keeps the node's
// present values, and going back to them is no change.
TEST_F(OperatorTest, ARefusedTypeTakesNothingIntoTheCopy) {
    add(0x0033, 0x0100);
    bk_bustarn.sel_index = 0;
    NodeRecord copy = bk_selected();
    sys_params_begin(copy);
    bool changed = false;
    EXPECT_EQ(sys_params_check(copy, changed, 0x0040, -1), EditOutcome::StayOpen);
    EXPECT_EQ(copy.adr, 0x0033);
    EXPECT_EQ(sys_params_check(copy, changed, 0x0040, 256), EditOutcome::Stored);
    EXPECT_EQ(sys_params_check(copy, changed, 0x0033, 256), EditOutcome::Unchanged);
    EXPECT_FALSE(changed);
}

TEST_F(OperatorTest, UserParamsTransferMarksWhatChanged) {
    NodeRecord& n = add(0x0010, 0x0100);
    n.user_pos = 4;
    std::strcpy(n.user_descr, "Tank");
    bk_bustarn.sel_index = 0;

    NodeRecord copy = n;
    EXPECT_EQ(user_params_transfer(copy, 32768, "Tank"), EditOutcome::StayOpen);
    EXPECT_EQ(report_texts(),
              std::vector<std::string>{"Value out of Range:\nPosition: -32768..32767"});
    EXPECT_EQ(user_params_transfer(copy, 4, "Tank"), EditOutcome::Unchanged);

    EXPECT_EQ(user_params_transfer(copy, 4, "Tank 2 is the long one"), EditOutcome::Stored);
    EXPECT_EQ(std::string(n.user_descr), "Tank 2 is the lo");
    EXPECT_EQ(n.descr_changed, 1);
    EXPECT_EQ(n.pos_changed, 0);

    copy = n;
    EXPECT_EQ(user_params_transfer(copy, -32768, "Tank 2 is the lo"), EditOutcome::Stored);
    EXPECT_EQ(n.user_pos, -32768);
    EXPECT_EQ(n.pos_changed, 1);
}

} // namespace
