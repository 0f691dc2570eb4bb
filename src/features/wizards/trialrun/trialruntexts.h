// The language texts the trial-run wizards show, by number.
#pragma once

namespace trialrun {

constexpr int kTextImportNotice = 145;   // an imported code asks for a notice
constexpr int kTextImportTitle = 183;    // title of the import file dialog
constexpr int kTextDefaultPage = 233;    // the function entry the wizard's end opens
constexpr int kTextPrevious = 246;       // page button 8548
constexpr int kTextNext = 247;           // page button 8549
constexpr int kTextOffline = 350;        // the device is offline
constexpr int kTextBaseStepFirst = 636;  // the base frame's step captions 636 .. 646
constexpr int kTextNextStep = 647;       // switch button 8550
constexpr int kTextSkipStep = 648;       // switch button 8551
constexpr int kTextServoStep1 = 650;     // the servo wizard's step captions
constexpr int kTextUnknownCode = 663;    // after a code number: not in the parameter set
constexpr int kTextBitClear = 664;
constexpr int kTextBitSet = 665;
constexpr int kTextBadValue = 666;  // after a code's label: the typed value is refused
constexpr int kTextServoStep2 = 667;
constexpr int kTextServoStep3 = 668;
constexpr int kTextServoStep4 = 669;
constexpr int kTextServoStep5 = 670;
constexpr int kTextServoStep6 = 671;
constexpr int kTextSourceNote = 672;  // step 1's note
constexpr int kTextGearNone = 675;    // the gear choice's entries
constexpr int kTextGearRatio = 676;
constexpr int kTextPosTabs = 677;     // 677 .. 680 the position tables' tabs
constexpr int kTextSpeedTabs = 681;   // 681 .. 683 the multi-speed tables' tabs
constexpr int kTextStep4Group = 684;  // 684 .. 688 step 4
constexpr int kTextStep5Title = 691;  // 691 .. 701 step 5
constexpr int kTextDiFunctions = 692;
constexpr int kTextDiModes = 693;
constexpr int kTextDoFunctions = 694;
constexpr int kTextDoModes = 695;
constexpr int kTextRepeatedFunction = 696;
constexpr int kTextRepeatedCaption = 697;
constexpr int kTextDiagramTitle = 698;
constexpr int kTextDiagramDrive = 699;
constexpr int kTextDiagramInput = 700;
constexpr int kTextDiagramOutput = 701;
constexpr int kTextHiddenButton = 704;  // step 6's hidden button 8553
constexpr int kTextSummaryQuestion = 705;
constexpr int kTextSummaryCaption = 706;
constexpr int kTextFinishQuestion = 707;
constexpr int kTextStep6Labels = 709;  // 709 .. 718 the labels before binding
constexpr int kTextStep6Picture = 719;
constexpr int kTextStep6Groups = 720;  // 720, 721
constexpr int kTextFontFace = 817;
constexpr int kTextSourceGroup = 5001;  // 5001 .. 5004 step 1
constexpr int kTextFromDrive = 5002;
constexpr int kTextFromDefaults = 5003;
constexpr int kTextFromFile = 5004;
constexpr int kTextHostPrevious = 5006;  // the mode pages' previous and next buttons
constexpr int kTextHostNext = 5007;
constexpr int kTextGearChoice = 5009;
constexpr int kTextPulseGroup = 5013;
constexpr int kTextAi1Group = 5014;
constexpr int kTextAi2Group = 5015;

// Texts of this library's own (41800 ..).
constexpr int kTextSummaryButton = 41800;  // step 6's summary button 8552
constexpr int kTextImportRefused = 41801;  // imported values that did not become pending, a line each
constexpr int kTextSummarySaved = 41802;   // the summary was saved to (the file follows)
constexpr int kTextSummaryNotSaved = 41803;
constexpr int kTextSummarySheet = 41804;  // the summary workbook's sheet and columns 41804 .. 41808
constexpr int kTextSummaryNumber = 41805;
constexpr int kTextSummaryName = 41806;
constexpr int kTextSummaryPending = 41807;
constexpr int kTextSummaryCurrent = 41808;
constexpr int kTextSummaryFileTitle = 41809;  // title of the summary's save dialog
constexpr int kTextSummarySave = 41817;       // the summary window's save button
constexpr int kTextSummaryClose = 41818;      // the summary window's close button
constexpr int kTextFinish = 41810;            // the host page's finish button
constexpr int kTextImportNotRead = 41811;     // the chosen file gave no values
constexpr int kTextUploadFailed = 41812;      // codes the upload could not read keep their values
constexpr int kTextWizardEntry = 41813;       // the wizard's page title (host)
constexpr int kTextGearGroup = 41814;         // template captions of group boxes the pages keep
constexpr int kTextMultiSpeedGroup = 41815;
constexpr int kTextAssignTitle = 41816;  // the step pages' own headings

}  // namespace trialrun
