#include "apps/make_database/person_generator.h"

#include <algorithm>
#include <cmath>

#include "apps/make_database/registry_model.h"

namespace synthetic_registry {

namespace {

constexpr int32_t kMonthsPerYear = 12;
constexpr int32_t kLastDiagnosisMonth = kLastDiagnosisYear * kMonthsPerYear + kMonthsPerYear - 1;
constexpr int32_t kCutoffMonth = kStudyCutoffYear * kMonthsPerYear + kStudyCutoffMonth - 1;
// Patients followed to the end are last seen in the ten months up to the cut-off.
constexpr int32_t kContactBeforeCutoff = 9;
constexpr int32_t kContactSpread = 10;
// Shares of the parts that the registry does not know.
constexpr double kUnknownAgeShare = 0.001;
constexpr double kUnknownBirthYearShare = 0.005;
constexpr double kUnknownBirthMonthShare = 0.02;
constexpr double kUnknownMonthShare = 0.01;
constexpr double kUnknownCauseShare = 0.04;
constexpr double kHeartDiseaseShare = 0.45;
// Cases first known from a death certificate or an autopsy.
constexpr double kDeathCertificateOnlyShare = 0.008;
constexpr double kAutopsyOnlyShare = 0.002;
// Later primaries arise at this yearly rate while the patient lives, from two months after the last one.
constexpr double kNextPrimaryRate = 0.012;
constexpr int32_t kMonthsBetweenPrimaries = 2;
constexpr double kLimitedUseShare = 0.97;

int32_t YearCode(int32_t month) noexcept {
  return month / kMonthsPerYear - kYearBase;
}
int32_t MonthCode(int32_t month) noexcept {
  return month % kMonthsPerYear + 1;
}

}  // namespace

int32_t Person::Registry() const noexcept {
  return RegistryOfCounty(county);
}

void Person::CaseRecord(int32_t i, std::span<int32_t, kCaseFieldCount> values) const noexcept {
  const Tumour& tumour = tumours[i];
  int32_t firstMalignant = -1;
  for (int32_t k = tumourCount - 1; k >= 0; --k) {
    firstMalignant = tumours[k].behavior == kMalignant ? k : firstMalignant;
  }
  int32_t cause = kCauseAlive;
  if (dead) {
    cause = fatalTumour < 0 ? deathCause : (i == fatalTumour ? kCauseThisCancer : kCauseOtherCancer);
  }
  values[kPatientId] = id;
  values[kRecordNumber] = i + 1;
  values[kNumberOfRecords] = tumourCount;
  values[kSequenceNumber] = tumourCount == 1 ? 0 : i + 1;
  values[kSex] = sex;
  values[kRace] = race;
  values[kRegistry] = Registry();
  values[kCounty] = county;
  values[kAgeAtDiagnosis] = ageKnown ? tumour.age : kUnknownAge;
  values[kMonthOfBirth] = birthMonthKnown ? MonthCode(birth) : kUnknownMonth;
  values[kYearOfBirth] = birthYearKnown ? YearCode(birth) : kUnknownBirthYear;
  values[kMonthOfDiagnosis] = tumour.diagnosisMonthKnown ? MonthCode(tumour.diagnosis) : kUnknownMonth;
  values[kYearOfDiagnosis] = YearCode(tumour.diagnosis);
  values[kMonthOfLastContact] = lastContactMonthKnown ? MonthCode(lastContact) : kUnknownMonth;
  values[kYearOfLastContact] = YearCode(lastContact);
  values[kVitalStatus] = dead ? kDead : kAlive;
  values[kCauseOfDeath] = cause;
  values[kPrimarySite] = tumour.site;
  values[kHistology] = tumour.histology;
  values[kBehavior] = tumour.behavior;
  values[kStage] = tumour.stage;
  values[kReportingSource] = tumour.reportingSource;
  values[kDiagnosticConfirmation] = tumour.confirmation;
  values[kActiveFollowUp] = activeFollowUp;
  values[kFirstMalignantPrimary] = i == firstMalignant ? 1 : 0;
  values[kLimitedUseCase] = limitedUse;
}

void Person::PatientRecord(std::span<int32_t, kPatientFieldCount> values) const noexcept {
  values[kPatientPatientId] = id;
  values[kPatientMaritalStatus] = maritalStatus;
  values[kPatientRuralUrban] = ruralUrban;
}

PersonGenerator::PersonGenerator(const PopulationTable& populations, uint64_t seed)
    : sampler_(populations), random_(seed) {
  for (int32_t s = 0; s < 2; ++s) {
    for (int32_t age = kTopPopulationAge; age <= kMaxAge; ++age) {
      topAgeWeights_[s][age - kTopPopulationAge] = TopAgeShare(s == 0 ? kMale : kFemale, age);
    }
  }
}

int32_t PersonGenerator::DrawTopAge(int32_t sex) {
  return kTopPopulationAge + random_.Pick(topAgeWeights_[sex == kMale ? 0 : 1]);
}

Tumour& PersonGenerator::AddTumour(Person& person, int32_t diagnosis) {
  Tumour& tumour = person.tumours[person.tumourCount++];
  tumour.diagnosis = diagnosis;
  tumour.age = (diagnosis - person.birth) / kMonthsPerYear;
  tumour.diagnosisMonthKnown = !random_.Chance(kUnknownMonthShare);
  tumour.site = DrawSite(random_, person.sex, tumour.age);
  tumour.histology = DrawHistology(random_, tumour.site);
  tumour.behavior = DrawBehavior(random_, tumour.site);
  tumour.stage = DrawStage(random_, tumour.site, tumour.behavior);
  tumour.reportingSource = DrawReportingSource(random_);
  tumour.confirmation = DrawConfirmation(random_, tumour.site, tumour.reportingSource);
  return tumour;
}

void PersonGenerator::Next(Person& person, int32_t maxPrimaries) {
  const PopulationCell cell = sampler_.Draw(random_);
  person = Person{};
  person.id = nextId_++;
  person.sex = cell.sex;
  person.race = cell.race;
  person.county = cell.county;
  person.activeFollowUp = person.Registry() == kRegistryWithoutActiveFollowUp ? 0 : 1;
  person.limitedUse = random_.Chance(kLimitedUseShare) ? 1 : 0;
  person.ruralUrban = DrawRuralUrban(random_, person.county);

  // Birth from the age at the first diagnosis: the birthday of the diagnosis year falls after the diagnosis month
  // for a birth month after it.
  const int32_t year = kFirstDiagnosisYear + cell.yearIndex;
  const int32_t month = random_.Below(kMonthsPerYear);
  const int32_t age = cell.age < kTopPopulationAge ? cell.age : DrawTopAge(person.sex);
  const int32_t birthMonth = random_.Below(kMonthsPerYear);
  person.birth = (year - age - (birthMonth > month ? 1 : 0)) * kMonthsPerYear + birthMonth;
  const double unknown = random_.Uniform();
  person.ageKnown = unknown >= kUnknownAgeShare;
  person.birthYearKnown = unknown >= kUnknownBirthYearShare;
  person.birthMonthKnown = unknown >= kUnknownBirthMonthShare;
  person.maritalStatus = DrawMaritalStatus(random_, age);

  Tumour& first = AddTumour(person, year * kMonthsPerYear + month);
  const double source = random_.Uniform();
  if (source < kDeathCertificateOnlyShare + kAutopsyOnlyShare) {
    // Known only at death: a malignant tumour of unknown stage, diagnosed in the month of death.
    first.reportingSource = source < kDeathCertificateOnlyShare ? kDeathCertificateOnly : kAutopsyOnly;
    first.behavior = kMalignant;
    first.stage = kStageUnknown;
    first.confirmation = DrawConfirmation(random_, first.site, first.reportingSource);
    person.dead = true;
    person.lastContact = first.diagnosis;
    person.lastContactMonthKnown = !random_.Chance(kUnknownMonthShare);
    person.fatalTumour = 0;
    if (random_.Chance(kUnknownCauseShare)) {
      person.fatalTumour = -1;
      person.deathCause = kCauseUnknown;
    }
    return;
  }

  double death = DrawDeath(person);
  const int32_t most = std::min(maxPrimaries, kMaxPrimaries);
  while (person.tumourCount < most) {
    const int32_t earliest = person.tumours[person.tumourCount - 1].diagnosis + kMonthsBetweenPrimaries;
    const int32_t latest =
        death <= kLastDiagnosisMonth ? static_cast<int32_t>(std::floor(death)) - 1 : kLastDiagnosisMonth;
    if (latest < earliest ||
        !random_.Chance(-std::expm1(-kNextPrimaryRate * (latest - earliest + 1) / kMonthsPerYear))) {
      break;
    }
    const int32_t diagnosis = earliest + random_.Below(latest - earliest + 1);
    if ((diagnosis - person.birth) / kMonthsPerYear > kMaxAge) {
      break;
    }
    const Tumour& next = AddTumour(person, diagnosis);
    const double cancerDeath = diagnosis + kMonthsPerYear * CancerDeathYears(random_, next.site, next.stage, next.age);
    if (cancerDeath < death) {
      death = cancerDeath;
      person.fatalTumour = person.tumourCount - 1;
    }
  }
  FollowUp(person, death);
}

double PersonGenerator::DrawDeath(Person& person) {
  const Tumour& first = person.tumours[0];
  const double exactAge = (first.diagnosis - person.birth + 0.5) / kMonthsPerYear;
  double death = first.diagnosis + kMonthsPerYear * OtherCauseDeathYears(random_, exactAge, person.sex, person.race,
                                                                         first.diagnosis / kMonthsPerYear);
  const double cancerDeath =
      first.diagnosis + kMonthsPerYear * CancerDeathYears(random_, first.site, first.stage, first.age);
  person.fatalTumour = -1;
  if (cancerDeath < death) {
    death = cancerDeath;
    person.fatalTumour = 0;
  }
  return death;
}

void PersonGenerator::FollowUp(Person& person, double death) {
  const int32_t lastDiagnosis = person.tumours[person.tumourCount - 1].diagnosis;
  // A death after this is never seen.
  constexpr int32_t kBeyond = kCutoffMonth + 2 * kMonthsPerYear;
  const int32_t deathMonth = death < kBeyond ? static_cast<int32_t>(std::floor(death)) : kBeyond;
  const int32_t lossHorizon = std::min(deathMonth, kCutoffMonth);
  if (random_.Chance(LostToFollowUpShare(person.Registry())) && lossHorizon > lastDiagnosis) {
    person.dead = false;
    person.lastContact = lastDiagnosis + random_.Below(lossHorizon - lastDiagnosis);
  } else {
    const int32_t contact =
        std::max(lastDiagnosis, kCutoffMonth - kContactBeforeCutoff + random_.Below(kContactSpread));
    person.dead = deathMonth <= contact;
    person.lastContact = person.dead ? deathMonth : contact;
  }
  person.lastContactMonthKnown = !random_.Chance(kUnknownMonthShare);
  if (!person.dead) {
    person.fatalTumour = -1;
    person.deathCause = kCauseAlive;
  } else if (random_.Chance(kUnknownCauseShare)) {
    person.fatalTumour = -1;
    person.deathCause = kCauseUnknown;
  } else if (person.fatalTumour < 0) {
    person.deathCause = random_.Chance(kHeartDiseaseShare) ? kCauseHeartDisease : kCauseOtherCauses;
  }
}

}  // namespace synthetic_registry
