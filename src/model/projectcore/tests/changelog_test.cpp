// The project change log and drive-state observers.
#include <gtest/gtest.h>

#include <QStringList>

#include "changelog.h"
#include "projectcore/driverobserver.h"
#include "projectcore/subjectprjstate.h"

namespace {

// The device ids equal their positions, so in the tests below Devices()[0] is device 0 and
// Devices()[1] is device 1.
std::vector<CChangeLog::LoadedDevice> LoadedProject() {
  return {{0, {}}, {1, {0, 1, 2}}};  // an integration device and a cascade device with three modules
}

TEST(ChangeLog, ALoadedProjectHasNoUnsavedChange) {
  CChangeLog log;
  log.BuildAtLoad(LoadedProject());
  ASSERT_EQ(log.Devices().size(), 2u);
  EXPECT_EQ(log.Devices()[1].modules.size(), 3u);
  // The load itself sets this flag, yet it must not count as a change, or every project would ask
  // to be saved right after opening.
  EXPECT_EQ(log.Devices()[1].flags[kAmendInLoadedProject], 1);
  EXPECT_FALSE(log.HasUnsavedChanges());
  EXPECT_TRUE(log.Record(kCodeModuleDeleted, 1, 1));
  EXPECT_TRUE(log.HasUnsavedChanges());
  // Deleting module 1 marks both levels: the module's own record and the record of the device that
  // holds it.
  EXPECT_EQ(log.Devices()[1].flags[kAmendDeleted], 1);
  EXPECT_EQ(log.Devices()[1].modules[1].flags[kAmendDeleted], 1);
  log.ClearFlags();
  EXPECT_FALSE(log.HasUnsavedChanges());
  EXPECT_EQ(log.Devices().size(), 2u);  // the records stay
  // ClearFlags also resets the mark set at load, so after it no flag tells loaded devices from
  // others.
  EXPECT_EQ(log.Devices()[1].flags[kAmendInLoadedProject], 0);
}

TEST(ChangeLog, CodesSetTheirFlagBytes) {
  const struct {
    int code;
    int flag;
  } cases[] = {{kCodeRenamed, 4},    {kCodeKind4, 5},        {kCodeKind5, 6},  {kCodeMonitorList, 7},
               {kCodeCustomList, 8}, {kCodeVersion, 9},      {kCodeKind6, 10}, {kCodeModuleGroups, 11},
               {kCodeUnused14, 12},  {kCodeModuleDeleted, 2}};
  // Each code gets a new log, so a flag left by an earlier case can neither satisfy the check nor
  // make HasUnsavedChanges true.
  for (const auto& c : cases) {
    CChangeLog log;
    log.BuildAtLoad(LoadedProject());
    // The module id -1 addresses the device alone, so this works on device 0, which has no module
    // records.
    ASSERT_TRUE(log.Record(c.code, 0, -1)) << c.code;
    EXPECT_EQ(log.Devices()[0].flags[static_cast<size_t>(c.flag)], 1) << c.code;
    EXPECT_TRUE(log.HasUnsavedChanges()) << c.code;
  }
  CChangeLog log;
  log.BuildAtLoad(LoadedProject());
  EXPECT_FALSE(log.Record(3, 0, -1));  // no such code
  EXPECT_FALSE(log.Record(15, 0, -1));
  EXPECT_FALSE(log.Record(kCodeRenamed, -1, -1));  // no device
  EXPECT_FALSE(log.Record(kCodeRenamed, 7, -1));   // a device without a record
  // The four refused calls above must leave no trace: a false from Record for a bad code or device
  // means that nothing was marked.
  EXPECT_FALSE(log.HasUnsavedChanges());
}

TEST(ChangeLog, AModuleChangeWithoutItsRecordIsPassedOver) {
  CChangeLog log;
  log.BuildAtLoad(LoadedProject());
  // Here false does not mean that nothing happened: the device is marked although the module's
  // record is not found, so callers cannot treat the result as all or nothing.
  EXPECT_FALSE(log.Record(kCodeRenamed, 0, 0));         // the integration device has no module records
  EXPECT_EQ(log.Devices()[0].flags[kAmendRenamed], 1);  // the device's own part is kept
  EXPECT_FALSE(log.Record(kCodeRenamed, 1, 9));
}

TEST(ChangeLog, ModuleAddsAppendDeviceRecords) {
  CChangeLog log;
  log.BuildAtLoad(LoadedProject());
  ASSERT_TRUE(log.Record(kCodeModuleAdded, 1, 3));
  ASSERT_TRUE(log.Record(kCodeModuleAdded, 1, 4));
  // Two loaded records plus one for each added module make four, so a device id may occur more
  // than once in Devices() and the position no longer equals the id.
  ASSERT_EQ(log.Devices().size(), 4u);  // two further records of device 1
  EXPECT_EQ(log.Devices()[2].nDeviceId, 1);
  EXPECT_EQ(log.Devices()[2].flags[kAmendAdded], 1);
  EXPECT_TRUE(log.Devices()[2].modules.empty());
  // The new module records stand under the device's first record, which later codes mark.
  ASSERT_EQ(log.Devices()[1].modules.size(), 5u);
  EXPECT_EQ(log.Devices()[1].modules[4].nModuleId, 4);
  ASSERT_TRUE(log.Record(kCodeRenamed, 1, 4));
  // Modules 0 to 2 came from the load and 3 and 4 were appended, so module 4 is at index 4. The
  // rename marks the first record of device 1 and leaves its later one, at index 3, untouched.
  EXPECT_EQ(log.Devices()[1].modules[4].flags[kAmendRenamed], 1);
  EXPECT_EQ(log.Devices()[3].flags[kAmendRenamed], 0);
  // A device added to the project is a change too.
  CChangeLog fresh;
  // An add needs no earlier record, unlike the rename of device 7 above, which is refused: the log
  // is empty here and the call still succeeds.
  ASSERT_TRUE(fresh.Record(kCodeModuleAdded, 5, -1));
  EXPECT_TRUE(fresh.HasUnsavedChanges());
}

TEST(ChangeLog, ProjectFlags) {
  CChangeLog log;
  log.SetProjectFlag(CChangeLog::kFlagNewProject);
  log.SetProjectFlag(CChangeLog::kFlagIndustryName);
  EXPECT_FALSE(log.HasUnsavedChanges());  // [0] and [2] do not count
  log.SetProjectFlag(CChangeLog::kFlagIndustryComm);
  EXPECT_TRUE(log.HasUnsavedChanges());
  // Clears the project flags together with the device flags, including those that do not count as
  // a change.
  log.ClearFlags();
  EXPECT_FALSE(log.ProjectFlag(CChangeLog::kFlagNewProject));
  EXPECT_FALSE(log.HasUnsavedChanges());
}

// Writes each call down as one line of text, so a comparison of the lists checks the kind of
// event, the argument order and the sequence at once.
class Recorder : public IDriverObserver {
 public:
  void DriveRename(QString n, QString o, QString d) override { calls << "rename " + n + " " + o + " " + d; }
  void DriveAdd(QString a, QString b) override { calls << "add " + a + " " + b; }
  void DriveDel(QString a, QString b) override { calls << "del " + a + " " + b; }
  QStringList calls;
};

TEST(DriveObservers, RegisteredObserversHearEveryRenameInOrder) {
  ISubjectPrjState subject;
  Recorder a, b;
  subject.NotifyDriveRename("x", "y", "z");  // nobody registered
  subject.RegisterSubscriberForDriveState(&a);
  subject.RegisterSubscriberForDriveState(&b);
  // A second registration is kept as a second entry. The list is a, b, a, so three events give a
  // six calls and b three.
  subject.RegisterSubscriberForDriveState(&a);
  subject.NotifyDriveRename("M_7", "M_old", "Dev");
  subject.NotifyDriveAdd("p", "q");
  subject.NotifyDriveDel("r", "s");
  EXPECT_EQ(a.calls,
            QStringList({"rename M_7 M_old Dev", "rename M_7 M_old Dev", "add p q", "add p q", "del r s", "del r s"}));
  EXPECT_EQ(b.calls.size(), 3);
  subject.RemoveSubScriberForDriveState(&a);  // both entries go
  Recorder never;
  subject.RemoveSubScriberForDriveState(&never);
  a.calls.clear();
  b.calls.clear();
  subject.NotifyDriveRename("1", "2", "3");
  EXPECT_TRUE(a.calls.isEmpty());
  EXPECT_EQ(b.calls, QStringList({"rename 1 2 3"}));
}

// An observer that removes itself while it is told: the walk goes on safely.
class SelfRemover : public Recorder {
 public:
  explicit SelfRemover(ISubjectPrjState& s) : subject(s) {}
  void DriveRename(QString n, QString o, QString d) override {
    Recorder::DriveRename(n, o, d);
    // Runs inside the notification, while the subject's mutex is held by this same thread; with a
    // mutex that is not recursive this call would block forever.
    subject.RemoveSubScriberForDriveState(this);
  }
  ISubjectPrjState& subject;
};

TEST(DriveObservers, AnObserverMayChangeTheListWhileTold) {
  ISubjectPrjState subject;
  SelfRemover first(subject);
  Recorder second;
  subject.RegisterSubscriberForDriveState(&first);
  subject.RegisterSubscriberForDriveState(&second);
  subject.NotifyDriveRename("a", "b", "c");
  subject.NotifyDriveRename("d", "e", "f");
  // The removal during the first rename moves second to the front of the live list, but the walk
  // goes over its copy and still reaches it. The second rename finds only second.
  EXPECT_EQ(first.calls.size(), 1);
  EXPECT_EQ(second.calls, QStringList({"rename a b c", "rename d e f"}));
  // The copy takes over the registered pointers, not the observers, so second is told through
  // either subject.
  ISubjectPrjState copy(subject);
  copy.NotifyDriveAdd("x", "y");
  EXPECT_EQ(second.calls.last(), "add x y");
}

}  // namespace
