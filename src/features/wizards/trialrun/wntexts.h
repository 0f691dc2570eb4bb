// The language texts of the WN commissioning wizard, by number.
#pragma once

namespace trialrun {

constexpr int kTextWnModuleQuestion = 570;  // + module (1..4): 571 .. 574, the module's name
constexpr int kTextWnAiQuestion = 575;      // ... the frequency is not given by the AI
constexpr int kTextWnParity = 576;          // 576 .. 578 the data formats
constexpr int kTextWnSaved = 579;
constexpr int kTextWnCheckStart = 580;  // circuit check: 580 .. 587
constexpr int kTextWnCheckLines = 581;
constexpr int kTextWnCheckNotStopped = 586;
constexpr int kTextWnCheckNotStarted = 587;
constexpr int kTextWnStopFailed = 588;
constexpr int kTextWnStopSent = 589;
constexpr int kTextWnNotPoweredDown = 590;
constexpr int kTextWnConvertMsg = 591;
constexpr int kTextWnNoDeviceInfo = 592;
constexpr int kTextWnDiQuestion = 597;
constexpr int kTextWnValidHigh = 598;
constexpr int kTextWnValidLow = 599;
constexpr int kTextWnChooseCode = 600;
constexpr int kTextWnFvcNotStarted = 601;
constexpr int kTextWnFvcNotStopped = 602;
constexpr int kTextWnPowerOn = 603;  // 603 .. 608 input power-on
constexpr int kTextWnTuningQuestion = 609;
constexpr int kTextWnTuningMsg = 610;
constexpr int kTextWnTuningNotStarted = 611;
constexpr int kTextWnTuningNotStopped = 612;
constexpr int kTextWnLoadBusy = 613;
constexpr int kTextWnNothingLoaded = 614;
constexpr int kTextWnOtherSource = 615;
constexpr int kTextWnNoSource = 616;
constexpr int kTextWnNotReady = 617;
constexpr int kTextWnNoPath = 618;
constexpr int kTextWnOpenTitle = 619;
constexpr int kTextWnLoaded = 620;
constexpr int kTextWnRun = 621;
constexpr int kTextWnStop = 622;
constexpr int kTextWnRunFailed = 623;
constexpr int kTextWnStopRunFailed = 624;
constexpr int kTextWnVoidRun = 625;
constexpr int kTextWnVoidTest = 626;  // 626 .. 631 no-load test
constexpr int kTextWnRectNotStarted = 632;
constexpr int kTextWnRectNotStopped = 633;
constexpr int kTextWnRectLow = 634;
constexpr int kTextWnVoidMsg = 635;
constexpr int kTextWnBindFailed = 649;
constexpr int kTextWnStepFirst = 650;  // 650 .. 661 the step captions
constexpr int kTextWnNoPage = 662;
constexpr int kTextWnModuleButton = 55412;  // 55412 .. 55415 modules 1 .. 4 when the project names none
constexpr int kTextWnModuleRuns = 43013;    // "Module: %1" (the module a motor step runs)
constexpr int kTextWnWrite = 38;
constexpr int kTextWnSaveTitle = 253;
constexpr int kTextWnPzdColumn = 334;
constexpr int kTextWnStopCaption = 419;

// Texts of the wizard's own (43000 ..).
constexpr int kTextWnNotWritten = 43000;      // these parameters could not be written (list follows)
constexpr int kTextWnNoValue = 43011;         // "%1: "%2" is no value of %3; ..." (label, text, code, range)
constexpr int kTextWnRange = 43012;           // "%1 to %2"
constexpr int kTextWnNotRead = 43001;         // these parameters could not be read (list follows)
constexpr int kTextWnLinkLost = 43002;        // the link was lost: the run is stopped
constexpr int kTextWnRunRefused = 43003;      // not started: these parameters could not be written
constexpr int kTextWnDataNotWritten = 43004;  // the commissioning data could not be written
constexpr int kTextWnDataNotRead = 43005;     // the commissioning data could not be read
constexpr int kTextWnWizardTitle = 43006;     // the host page's title
constexpr int kTextWnDataFilter = 43007;      // "Commissioning data (*.xlsx *.xls)"
constexpr int kTextWnDataMixed = 43008;       // the module workbooks are not of one save
constexpr int kTextWnDataOutOfRange = 43009;  // values outside their codes' ranges (list follows)
constexpr int kTextWnStopRefused = 43010;     // module %1 refused the stop %2 times

}  // namespace trialrun
