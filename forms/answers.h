// The answers typed on the forms, and the one application file a form writes.
#pragma once

#include <string>

// One record for all three forms; what a member holds depends on the form.
struct FormAnswersRecord {
  std::string alias;
  std::string realName;
  std::string detail1;
  std::string detail2;
  std::string detail3;
  std::string detail4;
  std::string detail5;
  std::string homeDetail;  // kept from one form to the next
  std::string reason1;
  std::string reason2;
};
extern FormAnswersRecord FormAnswers;

// The application file being written.
struct ApplicationFileRecord {
  int descriptor = -1;  // -1 while closed
  std::string name;
};
extern ApplicationFileRecord ApplicationFile;
