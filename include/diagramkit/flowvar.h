// Page variables of a flow page. A variable names one function code by its
// number text and one part of the code's value (the whole value, or one
// decimal digit, hexadecimal digit or bit). The page that loaded them owns
// every variable and group; the maps here only refer to them. The host binds
// each variable to its CFunCode (SetFunCodePtr) after the page is loaded.
#pragma once

#include <QString>
#include <map>

class CFunVar {
 public:
  CFunVar() = default;
  CFunVar(const CFunVar&) = default;
  CFunVar& operator=(const CFunVar&) = default;
  ~CFunVar() = default;

  void SetFunCodeVarID(const unsigned& id) { FunCodeVarID = id; }
  unsigned GetFunCodeVarID() const { return FunCodeVarID; }
  void SetFunCodeAddr(const QString& addr) { FunCodeAddr = addr; }
  QString GetFunCodeAddr() const { return FunCodeAddr; }
  void SetDataType(const unsigned& type) { DataType = type; }
  unsigned GetDataType() const { return DataType; }
  void SetValuePlace(const unsigned& place) { ValuePlace = place; }
  unsigned GetValuePlace() const { return ValuePlace; }
  void SetAutoRead(bool on) { AutoRead = on; }
  bool GetAutoRead() const { return AutoRead; }
  // The bound CFunCode (borrowed from the device's parameter set); null: unbound.
  void SetFunCodePtr(void* code) { FunCodePtr = code; }
  void* GetFunCodePtr() const { return FunCodePtr; }

 private:
  unsigned FunCodeVarID = 0;
  QString FunCodeAddr;
  unsigned DataType = 0;    // 0 decimal digit, 1 hexadecimal digit, 2 bit
  unsigned ValuePlace = 0;  // 0 the whole value, else the position
  bool AutoRead = false;
  void* FunCodePtr = nullptr;
};

using FunVarMap = std::map<unsigned, CFunVar*>;

class CFunGroupVar {
 public:
  void SetGroupFunCodeID(const unsigned& id) { GroupFunCodeID = id; }
  unsigned GetGroupFunCodeID() const { return GroupFunCodeID; }
  void SetGroupVarTp(const unsigned& type) { GroupVarTp = type; }
  unsigned GetGroupVarTp() const { return GroupVarTp; }
  // Stores the variable under its id (an earlier entry is replaced, not deleted).
  void AddFunVar(CFunVar* var);
  CFunVar* GetFunVar(unsigned id) const;
  FunVarMap* GetFunVarMap() { return &vars_; }

 private:
  unsigned GroupFunCodeID = 0;
  unsigned GroupVarTp = 0;
  FunVarMap vars_;
};

using FunGroupMap = std::map<unsigned, CFunGroupVar*>;

class CFlowVar {
 public:
  void AddFunVar(CFunVar* var);
  CFunVar* GetFunVar(unsigned id) const;
  FunVarMap* GetFunVarMap() { return &vars_; }
  void AddFunGroupVar(CFunGroupVar* group);
  CFunGroupVar* GetFunGroupVar(unsigned id) const;
  FunGroupMap* GetFunGroupMap() { return &groups_; }

 private:
  FunVarMap vars_;
  FunGroupMap groups_;
};
