#include "platform/ui/picture_validator.h"

#include <string>
#include <vector>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"

// The picture is parsed into a tree and compiled into a nondeterministic automaton (one state per character class
// or literal, split states for choices, options and repetition). A text is run through it keeping every live
// path in order of preference (earlier choices, and repeating before stopping, first), so each keystroke costs time
// in proportion to the text's length and the picture's size, never more, and the case changes and fill of the most
// preferred path are the ones applied.

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct TNode {
  enum class TKind { kClass, kLiteral, kSequence, kChoice, kOption, kRepeat, kStar };
  TKind kind = TKind::kSequence;
  char symbol = 0;  // the class character (# ? & @ !) or the literal
  int count = 0;    // kRepeat
  std::vector<TNode> children;
};

class TParser {
 public:
  explicit TParser(const std::string& picture) : picture_(picture) {}

  TNode Parse() {
    TNode root = Choice();
    if (at_ != picture_.size()) {
      Fail("an unmatched \"%\"", picture_[at_]);
    }
    return root;
  }

 private:
  // what: the problem, with "%" standing for the character concerned.
  [[noreturn]] void Fail(std::string what, char c) const {
    what.replace(what.find('%'), 1, 1, c);
    QmException::ThrowFormatted("The picture \"%s\" has %s.", "TPXPictureValidator", picture_.c_str(), what.c_str());
  }

  bool AtEndOfSequence() const {
    return at_ == picture_.size() || picture_[at_] == ',' || picture_[at_] == '}' || picture_[at_] == ']';
  }

  TNode Choice() {
    TNode choice{TNode::TKind::kChoice, 0, 0, {Sequence()}};
    while (at_ < picture_.size() && picture_[at_] == ',') {
      ++at_;
      choice.children.push_back(Sequence());
    }
    return choice;
  }

  TNode Sequence() {
    TNode sequence{TNode::TKind::kSequence, 0, 0, {}};
    while (!AtEndOfSequence()) {
      sequence.children.push_back(Item());
    }
    return sequence;
  }

  TNode Closed(TNode::TKind kind, char close) {
    TNode group{kind, 0, 0, {Choice()}};
    if (at_ == picture_.size() || picture_[at_] != close) {
      Fail("no closing \"%\"", close);
    }
    ++at_;
    return group;
  }

  TNode Item() {
    const char c = picture_[at_++];
    switch (c) {
      case '*': {
        int count = 0;
        bool counted = false;
        while (at_ < picture_.size() && IsDigit(picture_[at_])) {
          count = count * 10 + (picture_[at_++] - '0');
          counted = true;
        }
        if (AtEndOfSequence()) {
          Fail("nothing after \"%\"", '*');
        }
        return {counted ? TNode::TKind::kRepeat : TNode::TKind::kStar, 0, count, {Item()}};
      }
      case '{':
        return Closed(TNode::TKind::kSequence, '}');
      case '[':
        return Closed(TNode::TKind::kOption, ']');
      case ';':
        if (at_ == picture_.size()) {
          Fail("nothing after \"%\"", ';');
        }
        return {TNode::TKind::kLiteral, picture_[at_++], 0, {}};
      case '#':
      case '?':
      case '&':
      case '@':
      case '!':
        return {TNode::TKind::kClass, c, 0, {}};
      default:
        return {TNode::TKind::kLiteral, c, 0, {}};
    }
  }

  const std::string& picture_;
  size_t at_ = 0;
};

}  // namespace

struct TPXPictureValidator::TMachine {
  struct TState {
    enum class TKind { kClass, kLiteral, kSplit, kMatch };
    TKind kind = TKind::kMatch;
    char symbol = 0;
    int out = -1;
    int alternative = -1;  // a split's second (less preferred) way
  };

  // A path's output, kept as a chain of characters shared between paths.
  struct TOutput {
    char c;
    int previous;
  };
  struct TThread {
    int state;
    int output;
  };

  std::vector<TState> states;
  int start = 0;

  int Add(TState state) {
    states.push_back(state);
    return static_cast<int>(states.size()) - 1;
  }

  // The states of node, leading on to next; answers the first.
  int Build(const TNode& node, int next) {
    switch (node.kind) {
      case TNode::TKind::kClass:
        return Add({TState::TKind::kClass, node.symbol, next, -1});
      case TNode::TKind::kLiteral:
        return Add({TState::TKind::kLiteral, node.symbol, next, -1});
      case TNode::TKind::kSequence:
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
          next = Build(*it, next);
        }
        return next;
      case TNode::TKind::kChoice: {
        int first = Build(node.children.back(), next);
        for (auto it = node.children.rbegin() + 1; it != node.children.rend(); ++it) {
          const int way = Build(*it, next);
          first = Add({TState::TKind::kSplit, 0, way, first});
        }
        return first;
      }
      case TNode::TKind::kOption:
        return Add({TState::TKind::kSplit, 0, Build(node.children.front(), next), next});
      case TNode::TKind::kRepeat:
        for (int i = 0; i < node.count; ++i) {
          next = Build(node.children.front(), next);
        }
        return next;
      case TNode::TKind::kStar: {
        const int loop = Add({TState::TKind::kSplit, 0, -1, next});
        const int body = Build(node.children.front(), loop);
        states[static_cast<size_t>(loop)].out = body;
        return loop;
      }
    }
    return next;
  }

  // The character a state takes c as, or 0 when it does not take c.
  char Takes(const TState& state, char c) const {
    if (state.kind == TState::TKind::kLiteral) {
      return c == state.symbol || (IsLetter(c) && AsciiUpper(c) == AsciiUpper(state.symbol)) ? state.symbol : 0;
    }
    switch (state.symbol) {
      case '#':
        return IsDigit(c) ? c : 0;
      case '?':
        return IsLetter(c) ? c : 0;
      case '&':
        return IsLetter(c) ? AsciiUpper(c) : 0;
      case '@':
        return c;
      case '!':
        return AsciiUpper(c);
      default:
        return 0;
    }
  }

  void AddThread(std::vector<TThread>& list, std::vector<bool>& seen, int state, int output) const {
    if (seen[static_cast<size_t>(state)]) {
      return;
    }
    seen[static_cast<size_t>(state)] = true;
    const TState& s = states[static_cast<size_t>(state)];
    if (s.kind == TState::TKind::kSplit) {
      AddThread(list, seen, s.out, output);
      AddThread(list, seen, s.alternative, output);
    } else {
      list.push_back({state, output});
    }
  }

  std::vector<TThread> Step(const std::vector<TThread>& threads, char c, std::vector<TOutput>& outputs) const {
    std::vector<TThread> next;
    std::vector<bool> seen(states.size(), false);
    for (const TThread& thread : threads) {
      const TState& state = states[static_cast<size_t>(thread.state)];
      if (state.kind == TState::TKind::kMatch) {
        continue;
      }
      if (const char taken = Takes(state, c); taken != 0) {
        outputs.push_back({taken, thread.output});
        AddThread(next, seen, state.out, static_cast<int>(outputs.size()) - 1);
      }
    }
    return next;
  }

  // The one literal every live path takes next, when no path may stop here; 0 otherwise.
  char RequiredLiteral(const std::vector<TThread>& threads) const {
    char literal = 0;
    for (const TThread& thread : threads) {
      const TState& state = states[static_cast<size_t>(thread.state)];
      if (state.kind != TState::TKind::kLiteral || (literal != 0 && literal != state.symbol)) {
        return 0;
      }
      literal = state.symbol;
    }
    return literal;
  }

  TPicResult Run(std::string& input, bool autoFill) const {
    if (input.empty()) {
      return TPicResult::prEmpty;
    }
    std::vector<TOutput> outputs;
    std::vector<TThread> threads;
    std::vector<bool> seen(states.size(), false);
    AddThread(threads, seen, start, -1);
    for (char c : input) {
      threads = Step(threads, c, outputs);
      if (threads.empty()) {
        return TPicResult::prError;
      }
    }
    for (size_t filled = 0; autoFill && filled < states.size(); ++filled) {
      const char literal = RequiredLiteral(threads);
      if (literal == 0) {
        break;
      }
      threads = Step(threads, literal, outputs);
    }
    const TThread* chosen = &threads.front();
    for (const TThread& thread : threads) {
      if (states[static_cast<size_t>(thread.state)].kind == TState::TKind::kMatch) {
        chosen = &thread;
        break;
      }
    }
    std::string text;
    for (int at = chosen->output; at >= 0; at = outputs[static_cast<size_t>(at)].previous) {
      text.push_back(outputs[static_cast<size_t>(at)].c);
    }
    input.assign(text.rbegin(), text.rend());
    return states[static_cast<size_t>(chosen->state)].kind == TState::TKind::kMatch ? TPicResult::prComplete
                                                                                    : TPicResult::prIncomplete;
  }
};

TPXPictureValidator::TPXPictureValidator(const std::string& picture, bool autoFill)
    : picture_(picture), autoFill_(autoFill) {
  const TNode root = TParser(picture).Parse();
  auto machine = std::make_unique<TMachine>();
  const int match = machine->Add({});
  machine->start = machine->Build(root, match);
  machine_ = std::move(machine);
}

TPXPictureValidator::~TPXPictureValidator() = default;

TPicResult TPXPictureValidator::Picture(std::string& input, bool autoFill) const {
  return machine_->Run(input, autoFill);
}

bool TPXPictureValidator::IsValidInput(std::string& input, bool suppressFill) const {
  std::string text = input;
  if (Picture(text, autoFill_ && !suppressFill) == TPicResult::prError) {
    return false;
  }
  input = text;
  return true;
}

bool TPXPictureValidator::IsValid(const std::string& input) const {
  std::string text = input;
  const TPicResult result = Picture(text, false);
  return result == TPicResult::prComplete || result == TPicResult::prEmpty;
}
