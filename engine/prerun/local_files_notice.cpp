/*
 * Lets a run pass at once or puts one cancellable warning before it, whose answer is the result.
 */
#include "engine/prerun/local_files_notice.h"

#include <string>
#include <utility>

#include "engine/catalog/ob_database.h"

bool ConfirmUploadLocalFiles(TObDatabase& database, const char* kindText, uint32_t flag, TPreRunAnswers& answers,
                             std::vector<TSessionPlace> places) {
  // The flag is tested as a bit mask, so other location flags of the database don't raise the
  // warning.
  if (database.IsLocal() || (database.GetLocationFlags() & flag) == 0) {
    return true;
  }
  TPreRunBox box;
  box.form = TPreRunBox::TForm::kRepeatWarning;
  box.caption = "Uploading Local Files";
  box.text = std::string("Your ") + kindText + " will be sent to the server to be used for calculations." +
             "\nYour data will be deleted from the server after calculations are completed.";
  // The name is the same whatever kindText says.
  box.warningName = "UploadLocalFiles";
  box.cancel = true;
  box.places = std::move(places);
  return answers.Ask(box);
}
