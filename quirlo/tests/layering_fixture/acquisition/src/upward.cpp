// A deliberate upward include: the layering check must refuse this folder.
#include "quirlo/presentation/readout_rules.h"
