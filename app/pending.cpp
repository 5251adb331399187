// Screens and effects still to come; each is removed from here as it is built.
#include "forms/form_entry.h"

