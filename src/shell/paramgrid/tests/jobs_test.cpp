// Upload and download jobs: which codes go into a job, the written marks,
// the write exclusion and what the worker is asked.
#include <gtest/gtest.h>

#include "fakeworker.h"
#include "funclistrw.h"
#include "testcodes.h"

using paramtest::CodeStore;
using paramtest::ScopedFakeTransfer;

namespace {

std::vector<QString> Numbers(const std::vector<CFunCode*>& codes) {
  std::vector<QString> out;
  for (CFunCode* c : codes) out.push_back(c->number);
  return out;
}

class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = store_.Add("H00-00", 1);
    b_ = store_.Add("H01-00", 2, 2);  // read only
    c_ = store_.Add("H01-01", 3, 1);  // at stop
    d_ = store_.Add("H02-00", 4);
    b_->SetAmendValue(20);
    d_->SetAmendValue(40);
    model_.LoadCodesForTest("Rack", 1, {{a_, b_, c_, d_}, {store_.Add("P0-00")}}, 0);
    marks_ = model_.Marks(0);
    (*marks_)[1].ticked = 1;
    (*marks_)[2].ticked = 1;
    (*marks_)[1].written = 1;
  }
  CodeStore store_;
  CFunCode *a_, *b_, *c_, *d_;
  CParamListModel model_;
  std::vector<tagRowMark>* marks_ = nullptr;
};

TEST_F(Jobs, EachKindTakesItsCodes) {
  struct Case {
    int kind;
    std::vector<QString> job;
    std::vector<BYTE> written;
  } cases[] = {
      {CFuncListRW::kUploadTicked, {"H01-00", "H01-01"}, {0, 1, 0, 0}},
      {CFuncListRW::kUploadExport, {"H00-00", "H01-00", "H01-01", "H02-00"}, {0, 1, 0, 0}},
      {CFuncListRW::kUploadModule, {"H00-00", "H01-00", "H01-01", "H02-00"}, {0, 1, 0, 0}},
      // read-only codes are never written and keep their mark
      {CFuncListRW::kDownloadModule, {"H00-00", "H01-01", "H02-00"}, {0, 1, 0, 1}},
      // ticked and writable: written 1; every other code 0
      {CFuncListRW::kTickedDownload, {"H01-01"}, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    CFuncListRW rw(&model_);
    rw.BuildJob(c.kind, 0);
    EXPECT_EQ(Numbers(*model_.Job(0)), c.job) << "kind " << c.kind;
    std::vector<BYTE> written;
    for (const tagRowMark& m : *marks_) written.push_back(m.written);
    EXPECT_EQ(written, c.written) << "kind " << c.kind;
  }
}

// A command register (a run command, a strobe) is never downloaded, ticked or
// not, and is not marked written; an upload still reads it.
TEST_F(Jobs, CommandRegistersAreNeverDownloaded) {
  struct Case {
    int kind;
    std::vector<QString> job;
  } cases[] = {
      {CFuncListRW::kDownloadModule, {"H01-01", "H02-00"}},
      {CFuncListRW::kTickedDownload, {"H01-01"}},
      {CFuncListRW::kUploadModule, {"H00-00", "H01-00", "H01-01", "H02-00"}},
  };
  for (const Case& c : cases) {
    SetUp();
    a_->commandRegister = 1;
    a_->SetAmendValue(1);
    (*marks_)[0].ticked = 1;
    CFuncListRW rw(&model_);
    rw.BuildJob(c.kind, 0);
    EXPECT_EQ(Numbers(*model_.Job(0)), c.job) << "kind " << c.kind;
    if (c.kind != CFuncListRW::kUploadModule) EXPECT_EQ((*marks_)[0].written, 0) << "kind " << c.kind;
  }
}

TEST(JobExclusion, OptionsSplitIntoGroupNumbers) {
  struct Case {
    QString option;
    QStringList groups;
  } cases[] = {
      {"H02", {"H02"}},
      {"H02 H03 H05", {"H02", "H03", "H05"}},
      {"H03  H04", {"H03", " H04"}},  // two blanks: the rest starts with a blank and matches nothing
      {"", {}},
      {"H02 ", {"H02"}},  // a blank at the end leaves nothing after it
      {" H02 H03", {"", "H02", "H03"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CFuncListRW::SplitGroupNumbers(c.option), c.groups) << c.option.toStdString();
}

TEST_F(Jobs, TheChosenWriteOptionExcludesGroupsFromDownloads) {
  CParamListModel& m = model_;
  m.SetSettingsFile(0, QString());
  m.LoadExcludeGroups();
  tagCExplanFunction* write = (*m.ExplanFunctions(0))[1];
  write->options = QStringList({"", "H01", "H00 H02", "H00  H02", "H00 H01 H02"});
  ScopedFakeTransfer fake;
  CFuncListRW rw(&m);
  struct Case {
    int chosen;
    std::vector<QString> job;  // empty: no transfer
  } cases[] = {
      {0, {"H00-00", "H01-01", "H02-00"}},
      {19, {"H00-00", "H01-01", "H02-00"}},  // an option that does not exist excludes nothing
      {1, {"H00-00", "H02-00"}},
      {2, {"H01-01"}},
      {3, {"H01-01", "H02-00"}},
      {4, {}},  // every group excluded: nothing is started
  };
  for (const Case& c : cases) {
    fake.calls.clear();
    write->chosen = c.chosen;
    rw.DownloadModule(CFuncListRW::kDownloadModule, 0, 0);
    if (c.job.empty()) {
      EXPECT_TRUE(fake.calls.empty()) << "option " << c.chosen;
      continue;
    }
    ASSERT_EQ(fake.calls.size(), 1u) << "option " << c.chosen;
    EXPECT_FALSE(fake.calls[0].upload);
    EXPECT_EQ(Numbers(fake.calls[0].jobs[0]), c.job) << "option " << c.chosen;
  }
  // Uploads are never filtered by the exclusion.
  write->chosen = 4;
  fake.calls.clear();
  rw.UploadModule(CFuncListRW::kUploadModule, 0, 0);
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0].jobs[0].size(), 4u);
}

TEST(JobTransfers, WhatTheWorkerIsAsked) {
  CodeStore store;
  ScopedFakeTransfer fake;
  // An integration device is one module: its per-module operations transfer it.
  CParamListModel drive;
  drive.LoadCodesForTest("QS7_1", 0, {{store.Add("H00-00"), store.Add("H00-01")}}, 0);
  CFuncListRW rw(&drive);
  EXPECT_EQ(rw.UploadModule(CFuncListRW::kUploadModule, 0, 0), 1);
  EXPECT_EQ(rw.UploadAll(CFuncListRW::kUploadExport, CFuncListRW::kTagUploadExportAll), 1);
  EXPECT_EQ(rw.DownloadTicked(0, 0, 0), 0) << "nothing ticked: nothing started";
  EXPECT_EQ(rw.UploadModule(CFuncListRW::kUploadModule, 1, 0), 0) << "no such module";
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_TRUE(fake.calls[0].upload);
  EXPECT_EQ(fake.calls[0].module, 0);
  EXPECT_EQ(fake.calls[0].device, "QS7_1");
  EXPECT_EQ(fake.calls[1].module, -1);
  EXPECT_EQ(fake.calls[1].tag, CFuncListRW::kTagUploadExportAll);

  // A cascade device uploads every module whose job is not empty.
  fake.calls.clear();
  CParamListModel rack;
  rack.LoadCodesForTest("Rack", 1, {{store.Add("P0-00")}, {}, {store.Add("P0-00"), store.Add("P0-01")}}, 0);
  CFuncListRW rackRw(&rack);
  EXPECT_EQ(rackRw.UploadAll(CFuncListRW::kUploadExport, 0), 1);
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0].jobs.size(), 3u);
  EXPECT_EQ(fake.calls[0].jobs[1].size(), 0u);
  EXPECT_EQ(fake.calls[0].jobs[2].size(), 2u);
  EXPECT_EQ(rackRw.DownloadModule(CFuncListRW::kDownloadModule, 1, 0), 0) << "an empty module starts nothing";
}

TEST(JobTransfers, WithoutADataServiceNothingStarts) {
  CodeStore store;
  CParamListModel drive;
  drive.LoadCodesForTest("QS7_1", 0, {{store.Add("H00-00")}}, 0);
  CFuncListRW rw(&drive);
  EXPECT_EQ(rw.UploadModule(CFuncListRW::kUploadModule, 0, 0), 0) << "the workbench's worker refuses";
}

}  // namespace
