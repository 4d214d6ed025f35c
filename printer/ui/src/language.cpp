#include "keld/ui/language.h"
