#include "diag/report.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace selvane;

namespace {

struct CaptionCase {
    int level;
    const char* word;
    ErrIcon icon;
};

class ReportTest : public ::testing::TestWithParam<CaptionCase> {
  protected:
    ReportTest() { set_report_sink(&sink); }
    ~ReportTest() override { set_report_sink(nullptr); }
    test::RecordingReportSink sink;
};

TEST_P(ReportTest, CaptionWordAndIconFollowTheLevel) {
    auto c = GetParam();
    sink.active_window = true;
    err_report(c.level, "%s %d", "value", 7);
    ASSERT_EQ(sink.reports().size(), 1u);
    EXPECT_EQ(sink.reports()[0].caption, c.word);
    EXPECT_EQ(sink.reports()[0].text, "value 7");
    EXPECT_EQ(err_level_icon(c.level), c.icon);
}

INSTANTIATE_TEST_SUITE_P(Levels, ReportTest,
                         ::testing::Values(CaptionCase{1, "Info", ErrIcon::Information},
                                           CaptionCase{2, "Warning", ErrIcon::Exclamation},
                                           CaptionCase{3, "Error", ErrIcon::Stop},
                                           CaptionCase{0, "Info", ErrIcon::Information},
                                           CaptionCase{7, "Info", ErrIcon::Information}));

TEST_F(ReportTest, WithoutActiveWindowTheCaptionStartsWithTheProgramPath) {
    std::thread worker([] { err_report(ERR_WARNING, "from the worker"); });
    worker.join();
    ASSERT_EQ(sink.reports().size(), 1u);
    std::string path = program_path().substr(0, ERR_CAPTION_PATH_MAX);
    EXPECT_EQ(sink.reports()[0].caption, path + " - Warning");
    EXPECT_NE(path.find("test_diag"), std::string::npos);
}

TEST_F(ReportTest, OverlongTextIsCutNotOverrun) {
    err_report(ERR_INFO, "%s", std::string(1000, 'z').c_str());
    EXPECT_EQ(sink.reports()[0].text, std::string(ERR_FORMAT_SIZE - 1, 'z'));
}

// On stderr a text that names its level itself gets the word once, and the
// line end a box text carries makes no blank line.
TEST(StderrReportTest, OneLevelWordAndNoBlankLine) {
    StderrReportSink sink;
    testing::internal::CaptureStderr();
    sink.show(ERR_ERROR, "", "Error: unable to open 'ro.sno': Permission denied\n");
    sink.show(ERR_ERROR, "", "Value out of Range:\nOffset -32768..32767 (dec)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: unable to open 'ro.sno': Permission denied\n"
              "Error: Value out of Range:\nOffset -32768..32767 (dec)\n");
}

TEST(ReportDeathTest, FatalReportEndsTheProgramWithMinusOne) {
    EXPECT_EXIT(err_report(ERR_FATAL, "the end %d", 1), ::testing::ExitedWithCode(255),
                "FATAL: the end 1");
}

TEST(ReportDeathTest, AssertionQuotesConditionLineAndFile) {
    EXPECT_EXIT(
        err_assert("bk_init == 0", "bk.cpp", 1551), ::testing::ExitedWithCode(255),
        "FATAL: Fatal Error: ASSERTION FAILED:\n'bk_init == 0'\n\nLine: 1551, File: 'bk.cpp'!");
}

TEST(ReportDeathTest, AssertMacroQuotesTheExpressionAndThisFile) {
    int ftdi_init = 1;
    EXPECT_EXIT(ERR_ASSERT(ftdi_init == 0), ::testing::ExitedWithCode(255),
                "'ftdi_init == 0'\n\nLine: [0-9]+, File: 'test_report.cpp'!");
}

} // namespace
