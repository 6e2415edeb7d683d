#include "engine/sensor_types.h"
#include "operator/adr_type_edit.h"
#include "operator/sno_file.h"
#include "support/test_support.h"

#include <ctime>
#include <fstream>
#include <sstream>

using namespace selvane;
using namespace selvane::test;

namespace {

class AdrTypeEditTest : public VirtualTimeTest {
  protected:
    AdrTypeEditTest() {
        bk_bustarn_reset();
        sno_file.clear();
        add(0x0050, 0x0100);
        add(0x0012, 0x0100);
        bk_bustarn.sel_index = 1;
    }
    ~AdrTypeEditTest() override {
        bk_bustarn_reset();
        sno_file.clear();
    }

    NodeRecord& add(int adr, int typ) {
        NodeRecord& n = bk_bustarn.knoten[bk_bustarn.anz_knoten++];
        n.adr = adr;
        n.typ = typ;
        n.typ_index = find_type_index(typ);
        return n;
    }

    std::vector<std::string> report_texts() {
        std::vector<std::string> texts;
        for (auto& r : reports.reports()) texts.push_back(r.text);
        reports.clear();
        return texts;
    }

    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }

    // 7 December 2026 21:30:05 on the local clock.
    void set_clock() { clock.set_wall_time(local_time(2026, 12, 7, 21, 30, 5)); }

    // Shows the dialog, presses "Auto SNO" on file and "Transfer..." with
    // the typed texts, confirms, and logs as once the node confirmed its new
    // address: whether the node was stored.
    bool change(const std::string& file, const std::string& adr, const std::string& type) {
        AdrTypeEdit edit;
        edit.show("System Parameter");
        if (!file.empty() && !auto_sno(file)) return false;
        if (edit.check(adr, type) != TransferStep::Ask) return false;
        return edit.confirm(type) && edit.log_sno();
    }

    // "Auto SNO" on file, "Transfer..." of adr and the operator's OK.
    void confirm_after_auto_sno(AdrTypeEdit& edit, const std::string& file, const char* adr) {
        edit.show("System Parameter");
        ASSERT_TRUE(auto_sno(file));
        ASSERT_EQ(edit.check(adr, "256"), TransferStep::Ask);
        ASSERT_TRUE(edit.confirm("256"));
    }

    TempDir dir;
};

TEST_F(AdrTypeEditTest, ShowingFillsTheControlsFromTheSelectedNode) {
    AdrTypeEdit edit;
    AdrTypeView view = edit.show("System Parameter");
    EXPECT_EQ(view.caption, "System - Adr.: 0012, Type: 256");
    // The caption shown last is cut at its first blank again.
    EXPECT_EQ(edit.show(view.caption).caption, "System - Adr.: 0012, Type: 256");
    EXPECT_EQ(edit.show("Caption").caption, "Caption - Adr.: 0012, Type: 256");
    EXPECT_EQ(view.adr.hex, "0012");
    EXPECT_EQ(view.adr.dec, "18");
    ASSERT_EQ(view.types.size(), 14u);
    EXPECT_EQ(view.types[0], "256  'CaloraEX (old) V1.0'");
    EXPECT_EQ(view.types[13], "65535  '<NEW>'");
    EXPECT_EQ(view.type_entry, 0);
    EXPECT_EQ(view.type_text, view.types[0]);
    EXPECT_EQ(view.details, sensor_types[1].descr);
    EXPECT_EQ(edit.node.adr_old, 0x0012);
    EXPECT_EQ(edit.node.typ_old, 0x0100);

    bk_selected().typ = 7;
    view = edit.show("System Parameter");
    EXPECT_EQ(view.type_entry, -1);
    EXPECT_EQ(view.type_text, "7  '?\?\?'");
    EXPECT_EQ(view.details, "Unknown Type");

    EXPECT_EQ(type_details("65535  '<NEW>'"), "Uninitialised new sensor");
    EXPECT_EQ(type_details("65535"), "Unknown Type");
    EXPECT_EQ(type_text_for(0x0400), "1024  'HYDRIX_NODE SHT'");
    EXPECT_EQ(type_text_for(7), "7");
}

TEST_F(AdrTypeEditTest, DecimalAddressConversion) {
    const std::string range = "Value out of Range:\nAdr.: 0001..FFFE(FFFF) (hex)";
    struct Case {
        const char* text;
        const char* hex; // nullptr: refused with report
        const char* dec;
        std::string report;
    };
    const Case cases[] = {
        {" 42 ", "002A", "42", ""},
        {"65535", "FFFF", "65535", ""},
        {"0", nullptr, nullptr, range},
        {"70000", nullptr, nullptr, range},
        {"-5", nullptr, nullptr, range},
        {"abc", nullptr, nullptr, "Not a number:\nAdr. (dec.): 'abc'"},
        {"42x", nullptr, nullptr, "Not a number:\nAdr. (dec.): '42x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto adr = decimal_address(c.text);
        ASSERT_EQ(adr.has_value(), c.hex != nullptr);
        if (adr) {
            EXPECT_EQ(adr->hex, c.hex);
            EXPECT_EQ(adr->dec, c.dec);
            EXPECT_TRUE(report_texts().empty());
        } else {
            EXPECT_EQ(report_texts(), std::vector<std::string>{c.report});
        }
    }
}

// The typed texts must be wholly numbers (a type may also be a catalogue
// entry); a refusal takes nothing into the copy. What the numbers then go
// through is the same check the command line uses.
TEST_F(AdrTypeEditTest, TransferReadsTheTypedTextsExactly) {
    const char* entry = "256  'CaloraEX (old) V1.0'";
    struct Case {
        const char* adr;
        const char* type;
        TransferStep step;
        int new_adr, new_typ;
        std::string report;
    };
    const Case cases[] = {
        {"0012", entry, TransferStep::Close, 0x12, 256, ""},
        {" 0x13 ", entry, TransferStep::Ask, 0x13, 256, ""},
        {"12", " 1024 ", TransferStep::Ask, 0x12, 1024, ""},
        {"1Z3", entry, TransferStep::StayOpen, 0x12, 256, "Not a number:\nAdr. (hex.): '1Z3'"},
        {"", entry, TransferStep::StayOpen, 0x12, 256, "Not a number:\nAdr. (hex.): ''"},
        {"12", "25x6", TransferStep::StayOpen, 0x12, 256, "Not a number:\nType (dec.): '25x6'"},
        {"12", "1024  'other'", TransferStep::StayOpen, 0x12, 256,
         "Not a number:\nType (dec.): '1024  'other''"},
        {"FFFF", "x", TransferStep::StayOpen, 0x12, 256,
         "Adr. FFFF (hex) reserved for non-initialised Devices "},
        {"13", "65536", TransferStep::StayOpen, 0x12, 256,
         "Value out of Range:\ntype: 0..65535 (dec)"},
        {"50", entry, TransferStep::Conflict, 0x50, 256, "New Adr. 0050, already in use!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adr) + "/" + c.type);
        AdrTypeEdit edit;
        edit.show("System Parameter");
        EXPECT_EQ(edit.check(c.adr, c.type), c.step);
        EXPECT_EQ(edit.node.adr, c.new_adr);
        EXPECT_EQ(edit.node.typ, c.new_typ);
        EXPECT_EQ(report_texts(), c.report.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.report});
    }
    // An uncatalogued type's text, as shown and unedited, stands for the type.
    bk_selected().typ = 7;
    AdrTypeEdit edit;
    const std::string shown = edit.show("System Parameter").type_text;
    EXPECT_EQ(edit.check("0012", shown), TransferStep::Close);
}

TEST_F(AdrTypeEditTest, ConfirmStoresTheCopyOverTheSelectedNode) {
    AdrTypeEdit edit;
    edit.show("System Parameter");
    ASSERT_EQ(edit.check("0105", "65535  '<NEW>'"), TransferStep::Ask);
    EXPECT_EQ(edit.question(), "Change Adr.: 0012 / Type: 256\nto Adr.: 0105 / Type: 65535 ?");
    EXPECT_EQ(bk_selected().adr, 0x0012); // nothing stored before the operator's OK
    EXPECT_TRUE(edit.confirm("65535  '<NEW>'"));
    EXPECT_TRUE(edit.transfer);
    EXPECT_EQ(bk_selected().adr, 0x0105);
    EXPECT_EQ(bk_selected().typ, 0xFFFF);
    EXPECT_EQ(bk_selected().adr_old, 0x0012);
    EXPECT_EQ(bk_selected().typ_old, 0x0100);
}

TEST(SnoFileTest, LastLineAddress) {
    const std::string tail = ";07.12.2026 21:30:05;256  'CaloraEX (old) V1.0'";
    struct Case {
        std::string text;
        long adr;
    };
    const Case cases[] = {
        {"0001" + tail + "\r\n00FE" + tail + "\r\n", 0xFE},
        {"0001" + tail + "\r\n00FE" + tail, 0xFE}, // no line end after the last line
        {"", 0},
        {"\r\n \r\n", 0},
        {"12G4;x\n", 0x12},
        // A long last line is one line: its end does not read as an address.
        {"0010;07.12.2026 21:30:05;" + std::string(300, 'B') + "\r\n", 0x10},
        // Lines end at CR alone too; blank lines, a byte order mark and a
        // trailing Ctrl-Z are skipped.
        {"0014" + tail + "\r0020" + tail + "\r", 0x20},
        {"00FE" + tail + "\r\n\r\n", 0xFE},
        {"\xEF\xBB\xBF"
         "0020" +
             tail + "\r\n",
         0x20},
        {"0020" + tail + "\r\n\x1A", 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(sno_last_address(c.text), c.adr);
    }
}

TEST_F(AdrTypeEditTest, AutoSnoProposesTheNextAddressOrDisarms) {
    struct Case {
        const char* last_line; // nullptr: no file
        const char* hex;       // nullptr: refused with report
        const char* dec;
        const char* report;
    };
    const Case cases[] = {
        {"00FE;07.12.2026 21:30:05;256  'CaloraEX (old) V1.0'\r\n", "00FF", "255", nullptr},
        {"FFFE;x\r\n", "FFFF", "65535", nullptr},
        {"FFFF;x\r\n", nullptr, nullptr, "No SNO found"},
        {"0000;x\r\n", nullptr, nullptr, "No SNO found"},
        {"-D;x\r\n", nullptr, nullptr, "No SNO found"}, // a sign is read, a negative refused
        {"", nullptr, nullptr, "No SNO found"},
        {nullptr, nullptr, nullptr, "File invalid!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_line ? c.last_line : "(missing)");
        const std::string file = c.last_line ? write("sno.txt", c.last_line) : "missing.txt";
        sno_file = "armed before";
        auto adr = auto_sno(file);
        ASSERT_EQ(adr.has_value(), c.hex != nullptr);
        if (adr) {
            EXPECT_EQ(adr->hex, c.hex);
            EXPECT_EQ(adr->dec, c.dec);
            EXPECT_EQ(sno_file, file);
            EXPECT_TRUE(report_texts().empty());
        } else {
            EXPECT_FALSE(sno_file_armed());
            EXPECT_EQ(report_texts(), std::vector<std::string>{c.report});
        }
    }
    // Only a file is a serial-number file: a folder or a device (which would
    // be read for ever) is refused like a file that cannot be opened.
    for (const std::string& file : {dir.path().string(), std::string("/dev/full")}) {
        EXPECT_FALSE(auto_sno(file));
        EXPECT_EQ(report_texts(), std::vector<std::string>{"File invalid!"});
    }
    // The proposal after FFFE is the reserved address, which Transfer refuses.
    EXPECT_FALSE(change(write("sno.txt", "FFFE;x\r\n"), "FFFF", "256"));
    EXPECT_EQ(report_texts(),
              std::vector<std::string>{"Adr. FFFF (hex) reserved for non-initialised Devices "});
}

TEST_F(AdrTypeEditTest, ConfirmedChangeAppendsOneLineWhileArmed) {
    set_clock();
    const std::string file = write("sno.txt", "0012;01.01.2026 00:00:00;256\r\n");
    ASSERT_TRUE(change(file, "13", "1024  'HYDRIX_NODE SHT'"));
    const std::string first = "0012;01.01.2026 00:00:00;256\r\n"
                              "0013;07.12.2026 21:30:05;1024  'HYDRIX_NODE SHT'\r\n";
    EXPECT_EQ(file_content(file), first);
    // The next showing disarms the file: the second change is not logged.
    ASSERT_TRUE(change("", "14", "256"));
    EXPECT_EQ(bk_selected().adr, 0x14);
    EXPECT_EQ(file_content(file), first);
    // A name beginning with "0" is a file like any other.
    const std::string zero = write("0100.txt", "00FF;x\r\n");
    ASSERT_TRUE(change(zero, "0100", "7"));
    EXPECT_EQ(file_content(zero), "00FF;x\r\n0100;07.12.2026 21:30:05;7\r\n");
}

TEST_F(AdrTypeEditTest, AppendStartsOnALineOfItsOwn) {
    set_clock();
    for (const std::string old : {"0012;edited by hand", "0012;x\r\n\x1A"}) {
        bk_selected().adr = 0x12;
        const std::string file = write("sno.txt", old);
        ASSERT_TRUE(change(file, "13", "256"));
        EXPECT_EQ(file_content(file), old + "\r\n0013;07.12.2026 21:30:05;256\r\n");
        EXPECT_EQ(sno_last_address(file_content(file)), 0x13);
    }
}

// The line is logged only once the node has its new address: a transfer
// that fails leaves the file as it was. Until then the file stays locked,
// so no other program can hand out the same address meanwhile.
TEST_F(AdrTypeEditTest, LineIsLoggedOnlyAfterTheNodeConfirmed) {
    set_clock();
    const std::string old = "0012;01.01.2026 00:00:00;256\r\n";
    const std::string file = write("sno.txt", old);
    AdrTypeEdit edit;
    confirm_after_auto_sno(edit, file, "0013");
    EXPECT_EQ(file_content(file), old);
    SnoFile other;
    EXPECT_EQ(other.open(file, false), SnoOpen::Busy);
    EXPECT_FALSE(auto_sno(file));
    EXPECT_EQ(report_texts(),
              std::vector<std::string>{"SNO file '" + file +
                                       "' is in use by another program, try again"});
    edit.drop_sno(); // the write failed and the operator gave up
    EXPECT_EQ(file_content(file), old);
    EXPECT_EQ(other.open(file, true), SnoOpen::Ok);
}

// Another program that logged an address between "Auto SNO" and the
// confirmation took the proposal: the Transfer is refused.
TEST_F(AdrTypeEditTest, ProposalTakenMeanwhileIsRefused) {
    const std::string file = write("sno.txt", "0012;x\r\n");
    AdrTypeEdit edit;
    edit.show("System Parameter");
    ASSERT_TRUE(auto_sno(file));
    std::ofstream(file, std::ios::app | std::ios::binary) << "0013;y\r\n";
    ASSERT_EQ(edit.check("0013", "256"), TransferStep::Ask);
    EXPECT_FALSE(edit.confirm("256"));
    EXPECT_EQ(bk_selected().adr, 0x12);
    EXPECT_EQ(report_texts(),
              std::vector<std::string>{"SNO file '" + file +
                                       "' changed since Auto SNO: its last SNO is now 0013"});
    // An address typed over the proposal is the operator's own choice.
    ASSERT_EQ(edit.check("0020", "256"), TransferStep::Ask);
    EXPECT_TRUE(edit.confirm("256"));
}

// A line that does not fit on the disk is cut back off: the next "Auto SNO"
// must not read half a line as the last address logged.
TEST_F(AdrTypeEditTest, FailedLogWriteLeavesTheFileAsItWas) {
    const std::string old = "0012;01.01.2026 00:00:00;256\r\n";
    const std::string file = write("sno.txt", old);
    AdrTypeEdit edit;
    confirm_after_auto_sno(edit, file, "0013");
    bool logged = true;
    {
        FileSizeLimit full(old.size() + 3);
        logged = edit.log_sno();
    }
    EXPECT_FALSE(logged);
    EXPECT_EQ(file_content(file), old);
    EXPECT_EQ(report_texts(),
              std::vector<std::string>{"Error: unable to write '" + file + "': File too large\n"});
}

// A file that cannot take the line stores nothing in the table.
TEST_F(AdrTypeEditTest, FailedAppendStoresNothing) {
    struct Case {
        std::string file;
        std::string report;
    };
    const Case cases[] = {
        {(dir / "no-such-folder" / "sno.txt").string(),
         "Error: unable to open '" + (dir / "no-such-folder" / "sno.txt").string() +
             "': No such file or directory\n"},
        {dir.path().string(),
         "Error: unable to open '" + dir.path().string() + "': Is a directory\n"},
        {"/dev/full", "Error: unable to open '/dev/full': not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AdrTypeEdit edit;
        edit.show("System Parameter");
        sno_file = c.file; // armed as by a successful "Auto SNO"
        ASSERT_EQ(edit.check("13", "256"), TransferStep::Ask);
        EXPECT_FALSE(edit.confirm("256"));
        EXPECT_FALSE(edit.transfer);
        EXPECT_EQ(bk_selected().adr, 0x12);
        EXPECT_EQ(report_texts(), std::vector<std::string>{c.report});
    }
}

} // namespace
