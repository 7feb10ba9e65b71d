// Validators of an edit's text (TEdit::SetValidator). TPXPictureValidator checks a text against a picture:
//
//   #  a digit           ?  a letter           &  a letter, shown in upper case
//   @  any character     !  any character, shown in upper case
//   ;c the character c itself (";," a comma)   other characters stand for themselves (letters in either case)
//   *  repeats what follows any number of times; *n exactly n times
//   {} groups;  [] what it holds may be left out;  , separates choices (tried in order)
//
// so "*#" takes digits only, "*{####[-####][;,]}" four-digit years each optionally followed by "-" and a second
// year, separated by commas. While the user types, a key that would make the text no beginning of a text of the
// picture is refused; case changes apply at once, and with automatic fill the characters the picture then requires
// (and can only be) are added. Deleting is never refused. The validator shows no message of its own.
#pragma once

#include <memory>
#include <string>

class TValidator {
 public:
  virtual ~TValidator() = default;
  // Whether input may stand while it is being typed; input may change (case, automatic fill unless suppressFill).
  virtual bool IsValidInput(std::string& input, bool suppressFill) const = 0;
  // Whether input is a finished value.
  virtual bool IsValid(const std::string& input) const = 0;
};

enum class TPicResult { prComplete, prIncomplete, prEmpty, prError };

class TPXPictureValidator : public TValidator {
 public:
  // Raises QmException when the picture is malformed (an unbalanced bracket, a ";" at its end, "*" with nothing
  // after it).
  explicit TPXPictureValidator(const std::string& picture, bool autoFill = false);
  ~TPXPictureValidator() override;

  // prEmpty for an empty input; prComplete when the input is a text of the picture; prIncomplete when it is the
  // beginning of one; prError otherwise. input takes the picture's case changes and, with autoFill, its fill.
  TPicResult Picture(std::string& input, bool autoFill) const;
  bool IsValidInput(std::string& input, bool suppressFill) const override;
  // An empty text or a complete one.
  bool IsValid(const std::string& input) const override;
  const std::string& GetPicture() const { return picture_; }

 private:
  struct TMachine;
  std::string picture_;
  bool autoFill_;
  std::unique_ptr<const TMachine> machine_;
};
