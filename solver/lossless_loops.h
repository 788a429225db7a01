// Pipes that lose no head at any flow (zero length, no minor loss, no
// pump) are solved like any other as long as each has some loss in series
// with it around every loop. A loop made of them alone, or a path of them
// between two fixed grade nodes, has no flow solution.
#pragma once

#include "network/model.h"

namespace hydran {

// The open pipe that closes such a loop or path, or 0.
int pipe_closing_lossless_loop(const Model& m);

}  // namespace hydran
