// Placeholder until the title screen is built.
#include "title/title.h"

namespace hydran {
void titl10(Units&) {}
}  // namespace hydran
