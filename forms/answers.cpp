#include "forms/answers.h"

FormAnswersRecord FormAnswers;
ApplicationFileRecord ApplicationFile;
