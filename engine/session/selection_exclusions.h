// The exclusions a session's selection reads: the special strings "variable~value~value..." whose clause the
// kind's settings switch on.
#pragma once

#include <cstdint>

class TSession;

// Whether the session's selection reads the exclusion of special string index. Tumor Behavior Var: the
// malignant-behaviour switch of the kind (rate and frequency kStdSelectionMalignant, case-listing and MP-SIR
// kMalignantOnly, kMalignantBit of survival's kSurvivalSelections and of prevalence's kGeneralStandardSelections).
// Age, Sex and Public Cases Selection Var: kKnownAgeBit, kSexBit and kLimitedUseBit of kGeneralStandardSelections.
// Report Source Var: the exclusion of death-certificate and autopsy-only cases (MP-SIR and prevalence
// kExcludeDeathCertificates, kReportingSourceBit of survival's kSurvivalSelections). First Malignant Var and Record
// Sequence Var: a prevalence session's multiple-primary selection (kMultiplePrimaryType: 0 first malignant, 3 first
// primary only), an MP-SIR session's index tumour rule (kIndexTumorRule: 2 first malignant, 0 record sequence), and
// survival's exclusion of later or of multiple primaries (record sequence). Microscopic Confirmation Var and Active
// Follow-up Var: survival's kMicroscopicBit and kActiveFollowBit. Any other: false.
bool ReadsExclusion(const TSession& session, int32_t index);
