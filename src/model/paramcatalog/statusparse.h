// The drive families' terminal-state parsing: classes derived from the
// parameter set that decode the terminal status codes into the terminal codes'
// state fields, and the choice of class by family key.
#pragma once

#include <QString>
#include <memory>

#include "funcodemanage.h"

// TQ170, Kelq, WN and every family without a parser of its own: each status
// entry spreads its value over the terminal list, setting the terminal state
// and the terminal function state alike.
class CTStateParseTQ170 : public CFunCodeManage {
 public:
  void ParseDITermsState() override;
  void ParseDOTermsState() override;

 protected:
  void Parse(int kind, std::vector<CFunCode*>& terms);
};

// RZ210: parses as TQ170.
class CTStateParseRZ210 : public CTStateParseTQ170 {};

// PX60: terminal states and the states of the functions assigned to the
// terminals come from separate status codes.
class CTStateParsePX60 : public CFunCodeManage {
 public:
  void ParseDITermsState() override;
  void ParseDOTermsState() override;

 private:
  void Parse(int stateKind, int secondKind, int funKind, std::vector<CFunCode*>& terms,
             std::vector<CFunCode*>& secondTerms);
};

// The parameter set of a family key ("TQ", "RZ", "PX", "Kelq", "WN"; exact,
// case-sensitive); any other key gets the TQ170 parser.
std::unique_ptr<CFunCodeManage> CreateFamilyManage(const QString& familyKey);
