// The module overview page (page kind 122): the names of the second, third
// and fourth modules of the selected cascade device (in the device's module
// order, GetModuleIdByIndex 1 to 3) side by side (a note names the modules
// without a column: the first, and any past the fourth), each above three
// command buttons; a button writes its command value (1, 2 or 3) to the module's
// command register 0x7001 once and says how it went. The buttons of a module
// the device does not have fail without a write.
//
// A button is named by what its value means to its module: the module's
// definitions list its commands (H70-01: 1 call, 2 reset, 3 stop, 5 run), so
// a value they list is shown as that command; a value the command list does
// not name is shown as the write it is, "0x7001 = 1", its tip saying that
// the module does not name it. Only a module whose definitions hold the
// register as a code that may be written is sent a command: one without it
// (an I/O module, a Kelq module with its run and reset elsewhere, a module
// without definitions) or whose register is one it only reports is sent
// nothing: its buttons are disabled and say so, and a sentence under the
// buttons says why.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "formview.h"

class CZelkButton;
class CZelkStatic;

class CPage_21 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 122;
  static constexpr int kFirstButtonId = 0x2100;  // button j = 3g + k: module 2 + g, command k + 1
  static constexpr int kButtons = 9;
  static constexpr int kFirstModuleIndex = 1;  // group g serves the module at index 1 + g
  static constexpr int kGroups = 3;
  static constexpr int kTitleId = 0x3000;
  static constexpr int kModuleLabelBase = 0x2FFF;  // label of module i: kModuleLabelBase + i
  static constexpr unsigned kCommandRegister = 0x7001;
  static constexpr unsigned kWriteTimeoutMs = 1000;
  // Texts (TextBank): the three commands, the results, the title.
  static constexpr int kTextFirstCommand = 1163;
  static constexpr int kTextWritten = 1166;
  static constexpr int kTextNotWritten = 1167;
  static constexpr int kTextTitle = 1252;
  static constexpr int kTextCall = 46500;  // 46500 + value - 1: call, reset, stop
  static constexpr int kTextUnnamed = 46503;
  static constexpr int kTextNamedTip = 46504;
  static constexpr int kTextUnnamedTip = 46505;
  static constexpr int kTextNoCommand = 46506;  // the button of a module that takes no command there
  static constexpr int kTextNoCommandTip = 46507;
  static constexpr int kTextFirstLeftOut = 46508;  // the note naming the first module, which has no column
  static constexpr int kTextLeftOut = 47701;       // the note naming several modules without a column
  static constexpr int kTextNoCommandWhy = 47702;  // why a module's buttons read "No command"
  static constexpr int kNoteId = 0x3010;
  static constexpr int kReasonId = 0x3011;

  CPage_21();
  ~CPage_21() override;
  void CreatePageCtrls() override;
  void InitPageData() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const std::vector<CZelkButton*>& Buttons() const { return buttons_; }
  const std::vector<CZelkStatic*>& Labels() const { return labels_; }
  // The note that names the first module, which the page does not serve
  // (null for a device without modules).
  CZelkStatic* Note() const { return note_; }
  // The sentence under the buttons that tells why some read "No command"
  // (null when every module shown takes the page's commands).
  CZelkStatic* Reason() const { return reason_; }
  // One click of button j: the write and its box; the write's result (-1
  // without a write).
  int Command(int j);
  // The module id group g serves (-1 when the device has no such module).
  int GroupModule(int g) const;
  // The button text and tip of command value `value` for the module `id`
  // (-1: no module), from the module's command definitions.
  std::pair<QString, QString> CommandLabel(int id, int value) const;
  // Whether module `id` takes the page's command at register 0x7001: its
  // definitions hold the register, writable (true for no module: its
  // buttons fail as before, without a write).
  bool TakesCommand(int id) const;

 private:
  CZelkStatic* MakeLabel(int id, const QString& text);
  CZelkStatic* MakeNote(int id, const QString& text);

  std::vector<CZelkButton*> buttons_;
  std::vector<CZelkStatic*> labels_;  // the title first, then one per module served
  std::vector<int> modules_;          // the module id of each group, -1: none
  CZelkStatic* note_ = nullptr;
  CZelkStatic* reason_ = nullptr;
};
