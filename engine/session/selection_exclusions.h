// The exclusions a session's selection reads: the special strings "variable~value~value..." whose clause the
// kind's settings switch on.
#pragma once

#include <cstdint>

class TSession;

// Whether the session's selection reads the exclusion of special string index. Tumor Behavior Var: the
// malignant-behaviour switch of the kind (rate and frequency parameter 40, case-listing 24, MP-SIR 22, survival bit
// 0x4 of parameter 21, prevalence bit 0x4 of parameter 16). Age, Sex and Public Cases Selection Var: bits 0x40,
// 0x400 and 0x800 of parameter 16. Report Source Var: the exclusion of death-certificate and autopsy-only cases
// (MP-SIR parameter 36, prevalence 30). First Malignant Var and Record Sequence Var: a prevalence session's
// multiple-primary selection (parameter 20: 0 first malignant, 3 first primary only). Any other: false.
bool ReadsExclusion(const TSession& session, int32_t index);
